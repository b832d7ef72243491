#pragma once

#include "search/local_data.h"
#include "search/search_panel_state.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace velmar {

class TCorpus;
class TZvParameters;
class TWordsIndex;
class TphpMorphy;

// What a finished search asks of the windows around the panel.
struct TSearchOutcome {
    bool searched = false;               // the search ran (its fields were not all empty)
    TZvSearchResult* openFirst = nullptr;  // the result to open in the current tab, if any
    bool newTab = false;                 // open a new tab first (NewTabForSearch)
    bool openExcerptPage = false;        // show the results page with excerpts (ShowHTMLView)
};

// One row of the variants panel "Варианты написания".
struct TVariantRow {
    QString text;
    int variant = -1;  // index in locdata.idwords
    bool displayed = false;
    bool selected = false;
};

// A search panel without its widgets: the search box, the switches over the
// results, the result list or tree and the variants, kept as data. The panel
// in the main window and every search window each own one; the widgets show
// what it holds and pass the user's actions to it.
class TSearchPanelModel {
public:
    TSearchPanelModel(TCorpus& corpus, TZvParameters& params, TAdvancedSearchState& dialog,
                      QStringList& srch_history, const TWordsIndex* WordIndex = nullptr,
                      const TphpMorphy* phm = nullptr, bool inSearchWindow = false);

    // The clock of the history lines; tests fix it.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Told how far a search has got (50 after the results, 70 after the
    // variants), so that a progress bar can show it.
    std::function<void(int percent)> onProgress;

    // --- controls ---
    QString edSimpleSearch;
    bool morphology = false;          // "учитывать морфологию при поиске"
    bool sortLettersByDate = false;   // "Упорядочить письма по дате"
    bool hideSimilarLetters = false;  // "Не показывать похожие письма"
    bool variantsPanelVisible = false;
    std::vector<TSearchGroupBox> groupBoxes;
    void setGroupChecked(int group, bool on);

    // --- actions ---
    // Enter or "Поиск" in the search box.
    TSearchOutcome SimpleSearch();
    // Runs the search that the advanced-search dialog describes. Throws
    // EVelmarError for an invalid regular expression.
    TSearchOutcome DoSearch();
    // The link "Расширенный поиск": the box text goes into the dialog's
    // all-words field before the dialog opens; "Найти" then calls DoSearch.
    void PrepareAdvancedSearch();
    // "Открыть результаты в новом окне": the query moves from this panel's
    // box to the new window's panel, with the morphology box and the group
    // boxes, and is searched there.
    TSearchOutcome SearchInNewWindow(TSearchPanelModel& window);

    // Delete on a list row; false for a row that does not exist.
    bool RemoveListRow(int row);
    // "." on a tree node, given by its child indexes from the top: a result
    // node removes its result, a book or year node every result under it.
    bool RemoveTreeNode(const QList<int>& path);

    // "Отображать результат одним списком либо группировать по книгам".
    void SetGrouping(bool byBook);
    // "Упорядочить письма по дате": the lists are rebuilt at once.
    void SetSortByDate(bool down);
    // "Не показывать похожие письма".
    void SetHideDuplicates(bool down);
    // "Показать/скрыть панель вариантов написания".
    void SetVariantsPanelVisible(bool visible);

    // The variants panel: rows first shown on screen (0-based, inclusive),
    // then a click or key that leaves the given rows selected.
    void VariantRowsDisplayed(int first, int last);
    void VariantSelectionChanged(const QList<int>& selectedRows, bool ctrlHeld);

    // --- saved search (the main panel's, selfdata/searchres.dat) ---
    static constexpr qint32 version = 1;
    void SaveSearch(const QString& fileName);
    // Throws like TLocalData::LoadFromFile, leaving the panel as it was.
    void LoadSearch(const QString& fileName);

    // --- what the widgets show ---
    bool groupedView() const;
    QList<TSearchListRow> listRows;  // the plain list, when not grouped
    TSearchTree tree;                // the tree, when grouped
    std::vector<TVariantRow> variantRows;
    QString countLabel;      // "Найдено (visible/total)"
    QString briefInfo;       // the search description under the box
    QString windowCaption;   // search windows: the caption and menu entry
    bool copyButtonsEnabled = false;
    bool needtorefresh = false;
    bool inistate = true;

    // The words that article views and the excerpt page highlight.
    const QStringList& highlightList() const { return locdata.SearchAllWordsList; }

    TLocalData locdata;

private:
    void clearViews();
    void rebuildView();
    void rebuildVariantRows();
    void updateCount();
    TZvSearchResult* firstShownResult() const;

    TZvParameters& m_params;
    TAdvancedSearchState& m_dialog;
    QStringList& m_history;
    bool m_inSearchWindow;
};

// The search-history line of one query.
QString SearchHistoryLine(const QDateTime& when, const QString& query);

}  // namespace velmar
