/*
 * Keeps one article view's back/forward list as a QList with a cursor index, and provides helpers
 * that cycle through search-hit numbers. AddToHistory cuts the list after the cursor before
 * appending, so going back and then opening a page discards the forward entries. Back and Forward
 * only move the cursor.
 */
#include "reading/view_history.h"

namespace velmar {

bool TViewHistory::AddToHistory(int art_id, const QString& flink) {
    if (const THistoryItem* cur = current()) {
        // For article ids of 1 or more the id alone identifies the page; for lower ids the file
        // must match as well.
        if (cur->id == art_id && (art_id >= 1 || cur->url == flink)) return false;
    }
    // With an empty history the cursor is -1, so this resizes to 0.
    m_items.resize(cur_history_id + 1);
    m_items.append(THistoryItem{art_id, flink});
    cur_history_id = int(m_items.size()) - 1;
    return true;
}

bool TViewHistory::Back() {
    if (!CanGoBack()) return false;
    --cur_history_id;
    return true;
}

bool TViewHistory::Forward() {
    if (!CanGoForward()) return false;
    ++cur_history_id;
    return true;
}

const THistoryItem* TViewHistory::current() const {
    if (cur_history_id < 0 || cur_history_id >= m_items.size()) return nullptr;
    return &m_items[cur_history_id];
}

int NextHitNumber(int srch_idx, int max_srch_idx) {
    if (max_srch_idx <= 0) return 0;
    const int n = srch_idx + 1;
    // With 5 hits, the next after 5 is 1, and from 0 (no jump yet) it is also 1.
    return n > max_srch_idx || n < 1 ? 1 : n;
}

int PrevHitNumber(int srch_idx, int max_srch_idx) {
    if (max_srch_idx <= 0) return 0;
    const int n = srch_idx - 1;
    // With 5 hits, the previous before 1 is 5, and from 0 it is also 5.
    return n <= 0 || n > max_srch_idx ? max_srch_idx : n;
}

QString HitPositionText(int srch_idx, int max_srch_idx) {
    if (max_srch_idx <= 0) return QString();
    // A current hit outside 1..max is shown as 0.
    const int n = srch_idx >= 1 && srch_idx <= max_srch_idx ? srch_idx : 0;
    return QStringLiteral("%1 из %2").arg(n).arg(max_srch_idx);
}

}  // namespace velmar
