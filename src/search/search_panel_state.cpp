/*
 * Keeps the advanced-search dialog's fields, book check marks and group buttons as plain data over
 * a corpus, and works out the panel's group check boxes, the search-window captions and placement,
 * and the help and result-range texts. Rows map to book ids through combo2idbook, and the check
 * marks are stored by id. A pressed group button checks every book of that group, and ClearAll
 * releases all six buttons. The corpus is held by reference, so it must outlive the state.
 */
#include "search/search_panel_state.h"

#include "corpus/corpus.h"
#include "corpus/home_folders.h"

#include <algorithm>

namespace velmar {

namespace {

// A linear search of the catalogue's groups; null when no group has that id, which callers take as
// the group being absent.
const TGroupItem* groupOf(const TCorpus& corpus, int group) {
    for (const TGroupItem& g : corpus.groups)
        if (g.id == group) return &g;
    return nullptr;
}

}  // namespace

// --- the advanced-search dialog ---

TAdvancedSearchState::TAdvancedSearchState(const TCorpus& corpus) : m_corpus(corpus) {}

int TAdvancedSearchState::bookCount() const { return int(m_corpus.combo2idbook.size()); }

qint32 TAdvancedSearchState::bookIdAt(int row) const {
    return row >= 0 && row < bookCount() ? m_corpus.combo2idbook[row] : 0;
}

void TAdvancedSearchState::setBookChecked(int row, bool on) {
    if (row < 0 || row >= bookCount()) return;
    if (on)
        m_checked.insert(bookIdAt(row));
    else
        m_checked.remove(bookIdAt(row));
}

void TAdvancedSearchState::CheckBooksOtherThan(const QSet<qint32>& used) {
    for (int row = 0; row < bookCount(); ++row) setBookChecked(row, !used.contains(bookIdAt(row)));
}

QList<qint32> TAdvancedSearchState::checkedBookIds() const {
    QList<qint32> ids;
    // Walks the catalogue rather than the set, so the ids come in row order and not in hash order.
    for (qint32 id : m_corpus.combo2idbook)
        if (m_checked.contains(id)) ids << id;
    return ids;
}

bool TAdvancedSearchState::hasGroupButton(int group) const {
    // Only groups 1..6 that the corpus also lists have a button, and this also keeps the index
    // within m_pressed's seven slots.
    return group >= 1 && group <= 6 && groupOf(m_corpus, group) != nullptr;
}

bool TAdvancedSearchState::groupPressed(int group) const { return hasGroupButton(group) && m_pressed[size_t(group)]; }

void TAdvancedSearchState::setGroupPressed(int group, bool down) {
    if (!hasGroupButton(group)) return;
    m_pressed[size_t(group)] = down;
    for (int row = 0; row < bookCount(); ++row) {
        const TZvSearchBook* b = m_corpus.book(bookIdAt(row));
        if (b && b->id_group == group) setBookChecked(row, down);
    }
}

void TAdvancedSearchState::ClearAll() {
    Edit1.clear();
    Edit2.clear();
    Edit3.clear();
    Edit4.clear();
    Edit5.clear();
    // Releasing goes through setGroupPressed, so books of groups without a button keep their check
    // marks.
    for (int g = 1; g <= 6; ++g) setGroupPressed(g, false);
}

// --- the panel's group check boxes ---

std::vector<TSearchGroupBox> MakeSearchGroupBoxes(const TCorpus& corpus, bool inSearchWindow, int left) {
    // The row stops at the first group in this order that the catalogue lacks, so a missing group
    // 4 also drops groups 3, 5 and 6.
    static constexpr int kOrder[] = {1, 2, 4, 3, 5, 6};
    std::vector<TSearchGroupBox> boxes;
    int x = left;
    for (int group : kOrder) {
        const TGroupItem* g = groupOf(corpus, group);
        if (!g) break;
        // The step depends on the previous caption's length: with left 8 and captions of 2, 3 and
        // 2 characters, the boxes sit at 8, 48 and 98.
        if (!boxes.empty()) x += boxes.back().caption.size() == 3 ? 50 : 40;
        boxes.push_back(TSearchGroupBox{group, g->short_, g->name, x, inSearchWindow ? 40 : 50, true});
    }
    return boxes;
}

// --- search windows ---

QString SearchWindowCaption(const TAdvancedSearchState& dialog) {
    const QString expression = dialog.Edit5.trimmed();
    if (!expression.isEmpty()) return QStringLiteral("рег.выражение: \"") + expression + u'"';
    return QStringLiteral("Поиск: ") + dialog.Edit1 + u' ' + dialog.Edit2 + u' ' + dialog.Edit3 + u' ' +
           dialog.Edit4 + u' ' + dialog.Edit5;
}

QString SearchWindowMenuCaption(int n) { return QStringLiteral("Поиск ") + QString::number(n); }

QPoint PlaceSearchWindow(const QRect& screen, const QList<QRect>& windows, QSize size, QPoint mouse,
                         bool fromResults) {
    const int w = size.width(), h = size.height();
    auto fits = [&](int left) { return left >= screen.left() && left + w <= screen.left() + screen.width(); };
    int left = 0, top = 0;
    if (windows.isEmpty()) {
        if (fromResults) {
            // The first window opened from the results goes up and left of the pointer: mouse
            // (500, 300) and width 400 give (70, 270).
            left = mouse.x() - 30 - w;
            top = mouse.y() - 30;
        } else {
            left = 20;
            top = 120;
        }
    } else {
        QList<QRect> byLeft = windows;
        std::stable_sort(byLeft.begin(), byLeft.end(), [](const QRect& a, const QRect& b) { return a.left() < b.left(); });
        const QRect& rightmost = byLeft.back();
        left = rightmost.left() + 20;
        top = rightmost.top() + 20;
        if (!fits(left)) {
            left = byLeft.front().left() - 20;
            top = 100;
        }
        if (!fits(left)) {
            // Between the first two windows that stand apart; with none, the
            // screen's left edge.
            left = screen.left();
            for (qsizetype i = 0; i + 1 < byLeft.size(); ++i) {
                const QRect &a = byLeft[i], &b = byLeft[i + 1];
                // Left edges 30 or fewer pixels apart count as stacked; the first wider gap
                // centres the window between the pair, so lefts 100 and 200 give 150.
                if (b.left() - a.left() > 30) {
                    left = (a.left() + b.left()) / 2;
                    top = (a.top() + b.top()) / 2;
                    break;
                }
            }
        }
    }
    // Without a 50-pixel margin at the bottom, the window restarts at 100. The max below keeps the
    // clamp valid when the window is larger than the screen, which pins it to the top-left corner.
    if (top + h > screen.top() + screen.height() - 50) top = 100;
    // A window outside the screen could not be reached at all.
    left = std::clamp(left, screen.left(), std::max(screen.left(), screen.left() + screen.width() - w));
    top = std::clamp(top, screen.top(), std::max(screen.top(), screen.top() + screen.height() - h));
    return {left, top};
}

// --- help ---

QString SearchHelpFile(const THomeFolders& folders) { return folders.data() + QStringLiteral("aboutsrch.htm"); }

QString SearchHelpCaption() { return QStringLiteral("О поиске"); }

QString ShownResultsText(const QString& label, int firstIndex, int lastIndex) {
    // Indices become 1-based, so 0 and 19 read as label followed by "1 по 20".
    if (firstIndex < 0 || lastIndex < firstIndex) return QString();
    return label + QString::number(firstIndex + 1) + QStringLiteral(" по ") + QString::number(lastIndex + 1);
}

}  // namespace velmar
