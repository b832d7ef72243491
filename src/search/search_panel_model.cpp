/*
 * Holds the state of one search panel and carries out its actions. SimpleSearch logs the query,
 * copies the box text and the checked groups into the advanced-search state, and calls DoSearch.
 * DoSearch fills locdata from that state, runs the search, rebuilds the view, widens the highlight
 * list and, when the panel is open, the variants. It returns a TSearchOutcome. Only one of
 * listRows and tree is filled, according to the grouping. Removals, switches, variant selection
 * and loading all go through rebuildView and updateCount.
 */
#include "search/search_panel_model.h"

#include "common/ole_date.h"
#include "corpus/corpus.h"
#include "search/tokenizer.h"
#include "settings/parameters.h"

#include <QSet>

#include <algorithm>

namespace velmar {

// The panel's saved-search version has to equal the file version of TLocalData.
static_assert(TSearchPanelModel::version == TLocalData::kFileVersion);

QString SearchHistoryLine(const QDateTime& when, const QString& query) {
    // The query is the reader's own text inside a page: escaped, so that a
    // quotation mark or "<" cannot break the link or add markup. The browser
    // gives the link back unescaped.
    const QString q = query.toHtmlEscaped();
    return QStringLiteral("<b>") + DateTimeToStr(QDateTimeToDateTime(when)) + QStringLiteral("</b> <a href=\"[srchtxt:") +
           q + QStringLiteral("]\">") + q + QStringLiteral("</a>");
}

TSearchPanelModel::TSearchPanelModel(TCorpus& corpus, TZvParameters& params, TAdvancedSearchState& dialog,
                                     QStringList& srch_history, const TWordsIndex* WordIndex, const TphpMorphy* phm,
                                     bool inSearchWindow)
    : groupBoxes(MakeSearchGroupBoxes(corpus, inSearchWindow)),
      locdata(corpus, params, WordIndex, phm),
      m_params(params),
      m_dialog(dialog),
      m_history(srch_history),
      m_inSearchWindow(inSearchWindow) {
    updateCount();
}

void TSearchPanelModel::setGroupChecked(int group, bool on) {
    for (TSearchGroupBox& box : groupBoxes)
        if (box.group == group) box.checked = on;
}

bool TSearchPanelModel::groupedView() const { return m_params.usetview4search; }

// --- searching ---

TSearchOutcome TSearchPanelModel::SimpleSearch() {
    // The history line is added before the emptiness check, so even a query without words is
    // logged.
    m_history << SearchHistoryLine(now(), edSimpleSearch.trimmed());
    // A box without words gives a default outcome, in which nothing was searched and nothing is
    // opened.
    if (GetWords(edSimpleSearch, {.dup = false, .ignore_braces = true}).isEmpty()) return {};

    // The dialog is cleared first, so that fields from an earlier advanced search do not join this
    // query. Only the checked groups are pressed again.
    m_dialog.ClearAll();
    for (const TSearchGroupBox& box : groupBoxes)
        if (box.checked) m_dialog.setGroupPressed(box.group, true);
    m_dialog.Edit1 = edSimpleSearch;

    TSearchOutcome outcome = DoSearch();
    if (hideSimilarLetters) {
        locdata.HideDuplicates();
        // The rows and the count must not show what is now hidden, and the
        // result opened first must be one the list shows.
        rebuildView();
        updateCount();
        // The first result is picked again from the rebuilt view, because the earlier choice may
        // now be hidden.
        if (outcome.openFirst) outcome.openFirst = firstShownResult();
    }
    outcome.openExcerptPage = outcome.searched && m_params.ShowHTMLView;
    return outcome;
}

TSearchOutcome TSearchPanelModel::DoSearch() {
    locdata.PreSearchInit();
    locdata.ClearSearchResults();
    locdata.MorphSearch = morphology;
    clearViews();
    variantRows.clear();
    locdata.idwords.clear();
    locdata.wordvarlist.clear();
    locdata.wordvarlistVars.clear();
    // 1 means sorted by date. SetSortByDate writes the same value, and LoadSearch reads it back.
    locdata.needtosorttype = sortLettersByDate ? 1 : 0;

    locdata.RegExpSearchString = m_dialog.Edit5.trimmed();
    locdata.InitialSrchString = m_dialog.Edit1;
    locdata.SetAllWordsSrch(m_dialog.Edit1);
    locdata.SetExactPhrase(m_dialog.Edit2);
    locdata.SetAnyWords(m_dialog.Edit3);
    locdata.SetExceptWords(m_dialog.Edit4);
    locdata.ReadBookIDInformation(m_dialog.checkedBookIds());

    // Book choices alone do not count as a query; at least one word field or the regular
    // expression has to be set.
    const bool nothingAsked = locdata.SearchAllWordsList.isEmpty() && locdata.SearchExceptWordsList.isEmpty() &&
                              locdata.SearchAnyWordsList.isEmpty() && locdata.FSearchExactPhrase.isEmpty() &&
                              locdata.RegExpSearchString.isEmpty();
    if (nothingAsked) {
        // The old results are gone already; the count says so.
        copyButtonsEnabled = false;
        updateCount();
        return {};
    }

    // Old results and views were cleared above, so if this throws, the panel is left empty rather
    // than stale.
    locdata.ExecuteSearchOverContent();
    rebuildView();
    if (onProgress) onProgress(50);

    // Article views highlight the any-words and the phrase too.
    locdata.SearchAllWordsList += locdata.SearchAnyWordsList;
    if (!locdata.FSearchExactPhrase.isEmpty()) locdata.SearchAllWordsList << locdata.FSearchExactPhrase;
    // The merged list may hold repeats, so it is sorted and made unique before the variants are
    // looked up from it.
    sortUniqueWords(locdata.SearchAllWordsList);

    if (variantsPanelVisible) {
        // Variants are built only while the panel is visible. Otherwise SetVariantsPanelVisible
        // builds them later.
        locdata.GetIDWords(locdata.SearchAllWordsList);
        locdata.ConstructWordVarList();
        rebuildVariantRows();
        if (onProgress) onProgress(70);
    }

    briefInfo = locdata.GetBriefInformationAboutSearch();
    if (m_inSearchWindow) windowCaption = SearchWindowCaption(m_dialog);

    updateCount();
    copyButtonsEnabled = !locdata.searchresults.empty();
    TSearchOutcome outcome;
    outcome.searched = true;
    if (!locdata.searchresults.empty()) {
        // newTab and openFirst are set only when something was found. An empty search opens
        // nothing.
        outcome.newTab = m_params.NewTabForSearch;
        outcome.openFirst = firstShownResult();
    }
    return outcome;
}

void TSearchPanelModel::PrepareAdvancedSearch() { m_dialog.Edit1 = edSimpleSearch; }

TSearchOutcome TSearchPanelModel::SearchInNewWindow(TSearchPanelModel& window) {
    window.edSimpleSearch = edSimpleSearch;
    // The box of this panel is emptied, so the query moves to the other window rather than being
    // copied.
    edSimpleSearch.clear();
    window.morphology = morphology;
    // Groups are matched by number. A group that the new window has no box for is ignored.
    for (const TSearchGroupBox& box : groupBoxes) window.setGroupChecked(box.group, box.checked);
    return window.SimpleSearch();
}

// --- removing results ---

namespace {

void collectResults(const TSearchTreeNode& node, QSet<const TZvSearchResult*>& out) {
    if (node.result) out.insert(node.result);
    for (const TSearchTreeNode& child : node.children) collectResults(child, out);
}

}  // namespace

bool TSearchPanelModel::RemoveListRow(int row) {
    // An out-of-range row is refused before listRows or the results are touched.
    if (row < 0 || row >= listRows.size()) return false;
    const TZvSearchResult* r = listRows[row].result;
    listRows.removeAt(row);
    // Results are matched by address against the pointer taken from the row.
    std::erase_if(locdata.searchresults, [r](const auto& p) { return p.get() == r; });
    // The tree, when it is shown next, is built anew without this result.
    tree.clear();
    updateCount();
    return true;
}

bool TSearchPanelModel::RemoveTreeNode(const QList<int>& path) {
    if (path.isEmpty()) return false;
    std::vector<TSearchTreeNode>* siblings = &tree;
    // Steps through every index but the last. With the path {2, 0, 1}, it goes to top node 2, then
    // to its child 0, and removes that node's child 1.
    for (qsizetype k = 0; k + 1 < path.size(); ++k) {
        const int i = path[k];
        if (i < 0 || size_t(i) >= siblings->size()) return false;
        siblings = &(*siblings)[size_t(i)].children;
    }
    const int last = path.back();
    if (last < 0 || size_t(last) >= siblings->size()) return false;

    QSet<const TZvSearchResult*> gone;
    // The addresses are collected before the node is erased. The results are then erased by
    // address.
    collectResults((*siblings)[size_t(last)], gone);
    siblings->erase(siblings->begin() + last);
    std::erase_if(locdata.searchresults, [&gone](const auto& p) { return gone.contains(p.get()); });
    // The list is cleared, so it is built again without the removed results when the grouping
    // switch shows it.
    listRows.clear();
    needtorefresh = true;
    updateCount();
    return true;
}

// --- switches over the results ---

void TSearchPanelModel::SetGrouping(bool byBook) {
    // Stored in the shared parameters, which groupedView reads, so the rebuild below follows the
    // new choice.
    m_params.usetview4search = byBook;
    rebuildView();
    // The view was just rebuilt, so no refresh is pending.
    needtorefresh = false;
    copyButtonsEnabled = !locdata.searchresults.empty();
}

void TSearchPanelModel::SetSortByDate(bool down) {
    sortLettersByDate = down;
    locdata.needtosorttype = down ? 1 : 0;
    rebuildView();
}

void TSearchPanelModel::SetHideDuplicates(bool down) {
    hideSimilarLetters = down;
    if (down)
        locdata.HideDuplicates();
    else
        locdata.ShowDuplicates();
    rebuildView();
    updateCount();
    needtorefresh = true;
}

void TSearchPanelModel::SetVariantsPanelVisible(bool visible) {
    variantsPanelVisible = visible;
    // A panel opened after the search still shows that search's variants.
    if (visible && variantRows.empty() && !locdata.searchresults.empty()) {
        locdata.GetIDWords(locdata.SearchAllWordsList);
        locdata.ConstructWordVarList();
        rebuildVariantRows();
    }
}

// --- variants ---

void TSearchPanelModel::VariantRowsDisplayed(int first, int last) {
    first = std::max(first, 0);
    // Bounds are clamped to the rows. With no rows, last becomes -1 and the loop does nothing.
    last = std::min(last, int(variantRows.size()) - 1);
    for (int i = first; i <= last; ++i) {
        TVariantRow& row = variantRows[size_t(i)];
        if (row.displayed) continue;
        row.displayed = true;
        // A row that is shown for the first time takes inistate. Right after a new list this is
        // true, so rows scrolled into view come up selected until a plain click clears it.
        row.selected = inistate;
    }
}

void TSearchPanelModel::VariantSelectionChanged(const QList<int>& selectedRows, bool ctrlHeld) {
    // A click without Ctrl ends the starting all-selected state. With Ctrl held, the state is
    // kept.
    if (!ctrlHeld) inistate = false;
    for (TVariantRow& row : variantRows) row.selected = false;
    for (int i : selectedRows) {
        if (i < 0 || size_t(i) >= variantRows.size()) continue;
        variantRows[size_t(i)].selected = true;
        variantRows[size_t(i)].displayed = true;  // the reader picked it, so it is on screen
    }
    for (TSearchVar& v : locdata.idwords) v.checked = false;
    auto check = [&](int variant) {
        if (variant >= 0 && size_t(variant) < locdata.idwords.size()) locdata.idwords[size_t(variant)].checked = true;
    };
    for (const TVariantRow& row : variantRows)
        if (row.selected || (inistate && !row.displayed)) check(row.variant);
    locdata.SetResultVisibilityByVariants();
    rebuildView();
    updateCount();
    needtorefresh = true;
}

// --- saved search ---

void TSearchPanelModel::SaveSearch(const QString& fileName) { locdata.SaveToFile(fileName); }

void TSearchPanelModel::LoadSearch(const QString& fileName) {
    locdata.LoadFromFile(fileName);
    // The date switch is restored from the sort type saved in the file.
    sortLettersByDate = locdata.needtosorttype == 1;
    rebuildView();
    // This also sets inistate back to true, so every loaded variant starts selected.
    rebuildVariantRows();
    edSimpleSearch = locdata.InitialSrchString;
    briefInfo = locdata.GetBriefInformationAboutSearch();
    copyButtonsEnabled = !locdata.searchresults.empty();
    needtorefresh = false;
    updateCount();
}

// --- views ---

void TSearchPanelModel::clearViews() {
    listRows.clear();
    tree.clear();
}

// Only the view on screen is filled; the other is built when the grouping
// switch shows it, so it never holds results that were removed meanwhile.
void TSearchPanelModel::rebuildView() {
    clearViews();
    if (groupedView())
        tree = locdata.FillTreeViewBySearchResults();
    else
        listRows = locdata.PutSearchInListBox();
}

void TSearchPanelModel::rebuildVariantRows() {
    variantRows.clear();
    for (qsizetype i = 0; i < locdata.wordvarlist.size(); ++i)
        variantRows.push_back(TVariantRow{locdata.wordvarlist[i], int(locdata.wordvarlistVars.value(i, -1)), false, false});
    // A new list of variants starts with every row selected.
    inistate = true;
}

void TSearchPanelModel::updateCount() {
    // Example: 15 results with 3 of them hidden as duplicates give "Найдено (12/15)".
    countLabel = QStringLiteral("Найдено (") + QString::number(locdata.VisibleCount()) + u'/' +
                 QString::number(locdata.searchresults.size()) + u')';
}

TZvSearchResult* TSearchPanelModel::firstShownResult() const {
    // In the flat list, the result to open is the top row, or none when the list is empty.
    if (!groupedView()) return listRows.isEmpty() ? nullptr : listRows.front().result;
    // Depth first: under a letters group sorted by year the first child is a
    // year node, and the result to open is the first one below it.
    std::function<TZvSearchResult*(const TSearchTreeNode&)> first = [&](const TSearchTreeNode& n) -> TZvSearchResult* {
        if (n.result) return n.result;
        for (const TSearchTreeNode& c : n.children)
            if (TZvSearchResult* r = first(c)) return r;
        return nullptr;
    };
    for (const TSearchTreeNode& top : tree)
        if (TZvSearchResult* r = first(top)) return r;
    return nullptr;
}

}  // namespace velmar
