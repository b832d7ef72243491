// Presentation of a search: duplicates, sorting, the list and tree rows, the
// description and the visible-result accessors.
#include "search/local_data.h"

#include "common/errors.h"
#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "settings/parameters.h"

#include <QHash>

#include <algorithm>
#include <optional>

namespace velmar {

// A result is visible when its article id indexes ArticleIsUsed and that flag is set. Negative or
// too large ids count as invisible rather than being read out of bounds.
bool TLocalData::IsVisible(const TZvSearchResult& r) const {
    return r.art_id >= 0 && r.art_id < ArticleIsUsed.size() && ArticleIsUsed[r.art_id];
}

namespace {

// Trims and parses a duplicate percentage. A conversion error yields 0, so such a pair counts only
// through its "1" mark or when minpercent is 0 or less.
double percentOf(const QString& s) {
    try {
        return MyStrToFloat(s.trimmed());
    } catch (const EConvertError&) {
        return 0;  // an unreadable percentage does not count
    }
}

}  // namespace

// For each visible result, walks its article's duplicate list. A listed duplicate counts when its
// percentage reaches minpercent or its mark is "1", and only the first visible result of that
// duplicate article is compared. It is hidden when its book's publisher rank is not below the
// original's. Example: original rank 2 and duplicate rank 3 hide the duplicate; equal ranks hide
// it too; original 3 and duplicate 2 leave both shown.
void TLocalData::HideDuplicates() {
    // Publisher ranks are refreshed from the current izdorder before any comparison. A book that
    // is not found ranks 0.
    m_corpus.ApplyPublisherOrder(m_params.izdorder);
    auto rankOf = [&](qint32 bookId) {
        const TZvSearchBook* b = m_corpus.book(bookId);
        return b ? b->PublishOrderID : 0;
    };
    // Maps each article id to its results in list order, so a duplicate id is looked up directly
    // instead of by scanning all results.
    QHash<qint32, QList<TZvSearchResult*>> byArticle;  // results in list order
    for (const auto& r : searchresults) byArticle[r->art_id].append(r.get());
    for (const auto& r : searchresults) {
        // A result hidden earlier in this same loop no longer hides its own duplicates.
        if (!IsVisible(*r)) continue;
        const TZvSearchArticle* a = articleOf(*r);
        if (!a) continue;
        for (qsizetype j = 0; j < a->duplicateIDs.size(); ++j) {
            const bool counts = percentOf(a->duplicatePercs.value(j)) >= m_params.minpercent ||
                                a->duplicateMarks.value(j).trimmed() == u"1";
            if (!counts) continue;
            bool ok = false;
            const qint32 dupId = a->duplicateIDs[j].trimmed().toInt(&ok);
            if (!ok) continue;
            // The break ends the search after the first visible result of the duplicate article,
            // whether or not that result was hidden.
            for (TZvSearchResult* d : byArticle.value(dupId)) {
                if (d == r.get() || !IsVisible(*d)) continue;
                const TZvSearchArticle* da = articleOf(*d);
                if (rankOf(da ? da->id_book : d->book_id) >= rankOf(a->id_book)) {
                    // Clearing the article's flag hides every result of that article.
                    // hidden_as_duplicate lets ShowDuplicates undo only these.
                    setArticleUsed(d->art_id, false);
                    d->hidden_as_duplicate = true;
                }
                break;
            }
        }
    }
}

// Restores only the results that HideDuplicates hid, marking their articles used again.
void TLocalData::ShowDuplicates() {
    for (const auto& r : searchresults) {
        if (!r->hidden_as_duplicate) continue;
        r->hidden_as_duplicate = false;
        setArticleUsed(r->art_id, true);
    }
}

// needtosorttype 1 selects date order; every other value selects book order.
void TLocalData::SortBy() {
    if (needtosorttype == 1)
        SortLettersByDate();
    else
        SortLettersByIDBookIDOrder();
}

namespace {

// Sorts the results by their keys, computed once each rather than twice per
// comparison; stable, and a list already in order is left as it is (found
// out on the way, without keeping the keys).
template <class KeyOf, class Less>
void sortByKeys(TRecordList<TZvSearchResult>& results, KeyOf keyOf, Less less) {
    using Key = decltype(keyOf(*results.front()));
    // Fewer than two results need no sorting.
    if (results.size() < 2) return;
    // The keys come from the articles' records, which lie apart in memory:
    // the results and then the records are asked for ahead of their turn.
    constexpr size_t kAhead = 8;
    const size_t n = results.size();
    auto keyAt = [&](size_t i) {
        // Prefetches the result two windows ahead and the article record of the result one window
        // ahead, so both are cached by the time their keys are computed.
        if (i + 2 * kAhead < n) __builtin_prefetch(results[i + 2 * kAhead].get());
        if (i + kAhead < n)
            if (const TZvSearchArticle* later = results[i + kAhead]->Fay) __builtin_prefetch(&later->id_book);
        return keyOf(*results[i]);
    };
    // First pass: finds how far the list is already in order. If that covers every result, the
    // list is left untouched and no key vector is allocated; otherwise the keys are computed again
    // below.
    size_t inOrder = 1;
    Key last = keyAt(0);
    for (; inOrder < n; ++inOrder) {
        Key next = keyAt(inOrder);
        if (less(next, last)) break;
        last = next;
    }
    if (inOrder == n) return;
    // Each key is paired with its original index, so the stable sort moves only pairs, and every
    // result is then moved once into the new list.
    std::vector<std::pair<Key, size_t>> keys;
    keys.reserve(n);
    for (size_t i = 0; i < n; ++i) keys.emplace_back(keyAt(i), i);
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& x, const auto& y) { return less(x.first, y.first); });
    TRecordList<TZvSearchResult> sorted;
    sorted.reserve(n);
    for (const auto& k : keys) sorted.push_back(std::move(results[k.second]));
    results = std::move(sorted);
}

}  // namespace

// Stable sorts: results of equal keys keep the order the search found them
// in, which is the order of the books.
void TLocalData::SortLettersByIDBookIDOrder() {
    // Ordered by the book's book_order, then by book id, then by the article's position. Without
    // an article record, the result's own book_id and order_id are used; an unknown book has
    // book_order 0.
    struct Key {
        qint32 book_order, book, order;
    };
    auto keyOf = [&](TZvSearchResult& r) {
        const TZvSearchArticle* a = articleOf(r);
        const qint32 bookId = a ? a->id_book : r.book_id;
        const TZvSearchBook* b = m_corpus.book(bookId);
        return Key{b ? b->book_order : 0, bookId, a ? a->id_order : r.order_id};
    };
    sortByKeys(searchresults, keyOf, [](const Key& a, const Key& b) {
        return std::tie(a.book_order, a.book, a.order) < std::tie(b.book_order, b.book, b.order);
    });
    // sortedtype records the order now in effect. FillTreeViewBySearchResults reads 1 as date
    // order.
    sortedtype = 0;
}

void TLocalData::SortLettersByDate() {
    struct Key {
        bool letter;
        TDateTime date;
        qint32 book;
    };
    auto keyOf = [&](TZvSearchResult& r) {
        const TZvSearchArticle* a = articleOf(r);
        const qint32 bookId = a ? a->id_book : r.book_id;
        const TZvSearchBook* b = m_corpus.book(bookId);
        // A date of 0 means the article has no date; a missing book or article gives a non-letter
        // or an undated key.
        return Key{b && b->IsLetter(), a ? a->dtletter : 0, bookId};
    };
    // Letters come before all other books. Non-letters are ordered by book id only. Among letters,
    // dated ones come first by date, then undated ones by book id. Example: a dated letter
    // precedes an undated one, and two non-letters of books 5 and 3 put book 3 first.
    auto less = [](const Key& a, const Key& b) {
        if (a.letter != b.letter) return a.letter;
        if (!a.letter) return a.book < b.book;
        const bool da = a.date != 0, db = b.date != 0;
        if (da && db) return a.date < b.date;
        if (da != db) return da;
        return a.book < b.book;
    };
    sortByKeys(searchresults, keyOf, less);
    sortedtype = 1;
}

// Sorts first, so the rows follow needtosorttype. Invisible results get no row.
QList<TSearchListRow> TLocalData::PutSearchInListBox() {
    SortBy();
    QList<TSearchListRow> rows;
    for (const auto& r : searchresults)
        if (IsVisible(*r)) rows.append({r.get()});
    return rows;
}

QStringList TLocalData::CopySearchToStringList() {
    QStringList captions;
    for (const TSearchListRow& row : PutSearchInListBox()) captions << row.caption();
    return captions;
}

namespace {

const QString kNoDate = QStringLiteral("без даты");

// Moves the letters group's results under year nodes: "без даты" first,
// then the years in ascending order.
void groupLettersByYear(TSearchTreeNode& letters, const TCorpus& corpus) {
    // Year nodes are kept in order while they are built: "без даты" (year 0) at the front, then
    // ascending years.
    std::vector<TSearchTreeNode> years;
    for (TSearchTreeNode& child : letters.children) {
        const TZvSearchArticle* a = child.result ? child.result->article(corpus) : nullptr;
        bool ok = false;
        // The year is read from linktoscan1. A value that does not parse, or a missing article,
        // puts the letter under year 0.
        qint32 year = a ? a->linktoscan1.trimmed().toInt(&ok) : 0;
        if (!ok) year = 0;
        auto at = std::find_if(years.begin(), years.end(), [&](const auto& y) { return y.year == year; });
        if (at == years.end()) {
            TSearchTreeNode node;
            node.year = year;
            node.caption = year == 0 ? kNoDate : QString::number(year);
            // Year 0 goes to the front. Any other year is inserted before the first larger year,
            // which keeps the years ascending.
            if (year == 0)
                at = years.insert(years.begin(), std::move(node));
            else
                at = years.insert(std::find_if(years.begin(), years.end(),
                                               [&](const auto& y) { return y.year > year; }),
                                  std::move(node));
        }
        // The child is moved, so letters.children holds moved-from nodes until it is replaced just
        // below.
        at->children.push_back(std::move(child));
    }
    letters.children = std::move(years);
    // After regrouping, the letters group starts collapsed.
    letters.expanded = false;
}

}  // namespace

// Opens a new group for each run of consecutive visible results from one book. In date order,
// consecutive letters from different letter books share one group with a fixed caption.
// lettersGroup remembers the last group opened for a letter, and only that group is split by year.
TSearchTree TLocalData::FillTreeViewBySearchResults() {
    SortBy();
    TSearchTree tree;
    const bool byDate = sortedtype == 1;
    qint32 groupBook = -1;
    std::optional<size_t> lettersGroup;
    bool madeNode = false;
    QHash<qint32, QList<TZvSearchResult*>> byArticle;  // results in list order
    for (const auto& r : searchresults) byArticle[r->art_id].append(r.get());
    for (const auto& r : searchresults) {
        if (!IsVisible(*r)) continue;
        const TZvSearchArticle* a = articleOf(*r);
        const qint32 bookId = a ? a->id_book : r->book_id;
        const TZvSearchBook* book = m_corpus.book(bookId);
        const bool letter = book && book->IsLetter();
        const TZvSearchBook* current = m_corpus.book(groupBook);
        // For the first visible result the tree is empty, so a group is always opened.
        const bool sameGroup = !tree.empty() && (bookId == groupBook || (byDate && letter && current && current->IsLetter()));
        if (!sameGroup) {
            TSearchTreeNode group;
            group.caption = letter && byDate ? QStringLiteral("Письма семьи Тарвен (по дате)")
                                             : (book ? book->bookname : QString());
            tree.push_back(std::move(group));
            groupBook = bookId;
            // When letters fall into several groups, as in book order, only the last of them is
            // remembered.
            if (letter) lettersGroup = tree.size() - 1;
        }
        TSearchTreeNode node;
        node.caption = r->caption();
        // For books 42, 43 and 44, the text made of the book name followed by ", " is removed from
        // the node caption.
        if ((bookId == 42 || bookId == 43 || bookId == 44) && book)
            node.caption.remove(book->bookname + QStringLiteral(", "));
        node.result = r.get();
        tree.back().children.push_back(std::move(node));
        madeNode = true;
    }
    // Year grouping needs the groupbyyear parameter, a letters group and at least one node.
    if (m_params.groupbyyear && lettersGroup && madeNode) groupLettersByYear(tree[*lettersGroup], m_corpus);
    return tree;
}

// Lists each non-empty criterion behind a fixed label. The exact phrase is shown as typed
// (FSearchExactPhraseOriginal), not as compared.
QString TLocalData::GetBriefInformationAboutSearch() const {
    QString s;
    if (!FSearchAllWords.trimmed().isEmpty())
        s += QStringLiteral("со всеми словами: ") + FSearchAllWords.trimmed() + QStringLiteral("; ");
    if (!FSearchExactPhraseOriginal.trimmed().isEmpty())
        s += QStringLiteral(" с точной фразой: ") + FSearchExactPhraseOriginal.trimmed() + QStringLiteral("; ");
    if (!FSearchAnyWords.trimmed().isEmpty())
        s += QStringLiteral(" с любым из слов:") + FSearchAnyWords.trimmed() + QStringLiteral("; ");
    if (!FSearchExceptWords.trimmed().isEmpty())
        s += QStringLiteral(" без каждого из слов:") + FSearchExceptWords.trimmed() + QStringLiteral("; ");
    if (!RegExpSearchString.trimmed().isEmpty())
        s += QStringLiteral("рег.выражение: \"") + RegExpSearchString.trimmed() + u'"';
    return s;
}

int TLocalData::VisibleCount() const {
    int n = 0;
    for (const auto& r : searchresults) n += IsVisible(*r);
    return n;
}

// n is 1-based: 1 gives the first visible result. For 0 or less, --n never reaches 0, so the
// result is null.
TZvSearchResult* TLocalData::GetItemByVisibilityOrder(int n) const {
    for (const auto& r : searchresults)
        if (IsVisible(*r) && --n == 0) return r.get();
    return nullptr;
}

// Searches from the end, so when an article has several results, the last one in list order is
// returned.
TZvSearchResult* TLocalData::GetItemById(qint32 artId) const {
    for (auto it = searchresults.rbegin(); it != searchresults.rend(); ++it)
        if ((*it)->art_id == artId) return it->get();
    return nullptr;
}

// Removes only the first result of the article in list order; with several results for one
// article, this is the opposite end from the one GetItemById returns.
void TLocalData::RemoveByid(qint32 artId) {
    const auto it = std::find_if(searchresults.begin(), searchresults.end(),
                                 [&](const auto& r) { return r->art_id == artId; });
    if (it != searchresults.end()) searchresults.erase(it);
}

}  // namespace velmar
