#pragma once

#include <QList>
#include <QString>

namespace velmar {

// One entry of an article view's back/forward history: an article id, or a
// value below 1 for other pages, which are shown again from their file.
struct THistoryItem {
    int id = 0;
    QString url;
};

// The back/forward history of one article view.
class TViewHistory {
public:
    // Appends an entry after the current one, dropping the forward entries,
    // unless the current entry already is this page (same id; for ids below 1
    // also the same file). True when an entry was added.
    bool AddToHistory(int art_id, const QString& flink);
    // Move by one, never past the ends; false when there was nowhere to go.
    bool Back();
    bool Forward();

    bool CanGoBack() const { return cur_history_id > 0; }
    bool CanGoForward() const { return cur_history_id >= 0 && cur_history_id < m_items.size() - 1; }
    const THistoryItem* current() const;
    const QList<THistoryItem>& items() const { return m_items; }

    int cur_history_id = -1;  // index of the current entry, -1 when empty

private:
    QList<THistoryItem> m_items;
};

// Search-hit numbers run from 1 to max_srch_idx. The next after the last is
// the first again; the previous before the first is the last. 0 when the
// page has no hits.
int NextHitNumber(int srch_idx, int max_srch_idx);
int PrevHitNumber(int srch_idx, int max_srch_idx);
// The counter beside the hit buttons: "N из M" for the current hit N of M;
// "0 из M" before the first jump (or when N is no hit of the page); "" when
// the page has no hits.
QString HitPositionText(int srch_idx, int max_srch_idx);

}  // namespace velmar
