#pragma once

#include "bookmarks/drag_formats.h"

#include "search/search_panel_model.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAbstractItemView;
class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmar::ui {

class TSearchUi;
class TShlokaFrame;
class TLinkLabel;

// A search panel: the search box with its group switches, the result list
// or tree with the switches over it, and the spelling variants. The main
// window holds one; every search window holds another. The panel keeps its
// search in a TSearchPanelModel and shows what the model holds.
class TfrSearchFrame : public QWidget {
    Q_OBJECT
public:
    TfrSearchFrame(TSearchUi& ui, bool inSearchWindow, QWidget* parent = nullptr);
    ~TfrSearchFrame() override;

    velmar::TSearchPanelModel& model() { return *m_model; }
    bool inSearchWindow() const { return m_inSearchWindow; }

    // Enter or "Поиск".
    void SimpleSearch();
    // The link "Расширенный поиск".
    void AdvancedSearch();
    // "Открыть результаты в новом окне".
    void OpenResultsInNewWindow();
    // "Показать результаты поиска с вхождениями текста": the tab it opened.
    TShlokaFrame* OpenHTMLView();
    // The image beside the heading: the tab it opened.
    TShlokaFrame* OpenHelpPage();
    // "Скопировать результаты поиска в закладки": a folder named by the
    // query with one bookmark per shown result.
    void CopyResultsToBookmarks();
    // "Добавить в закладки" (Ctrl+B): the selected result (a group: each of
    // its results) into the bookmark folder of the panel's node.
    void AddResultToBookmarks();
    // "Скопировать результаты поиска в подборку": the visible results.
    void CopyResultsToPodborka();
    // "Добавить в подборку" (Ctrl+D in the results): the selected result
    // with the current tab's selection as cite; a group adds its results.
    void AddResultToPodborka();
    // The article ids of the shown results, in the order shown.
    std::vector<int> resultArticles() const;
    // Opens a result's article in the current tab.
    void OpenResult(velmar::TZvSearchResult* r);

    // The saved search of the main panel.
    void SaveSearch(const QString& fileName);
    void LoadSearch(const QString& fileName);  // throws like the model

    // What the model holds onto the controls, and the controls' switches
    // into the model.
    void ShowModel();
    void ReadSwitches();
    // A finished search: open what it asks for.
    void ApplyOutcome(const velmar::TSearchOutcome& outcome);

    // --- controls ---
    QLabel* lbHeading = nullptr;
    QToolButton* imgHelp = nullptr;
    QToolButton* imgClose = nullptr;  // main panel only
    QLineEdit* edSimpleSearch = nullptr;
    QPushButton* btSearch = nullptr;
    QPushButton* btNewWindow = nullptr;
    TLinkLabel* lbAdvancedSearch = nullptr;
    std::vector<QCheckBox*> groupBoxes;  // in the model's order
    QCheckBox* cbMorphology = nullptr;
    QToolButton* btGrouping = nullptr;
    QToolButton* btSortByDate = nullptr;
    QToolButton* btHideDuplicates = nullptr;
    QToolButton* btExcerpts = nullptr;
    QToolButton* btCopyToPodborka = nullptr;
    QToolButton* btCopyToZakl = nullptr;
    QToolButton* btVariants = nullptr;
    QLabel* lbCount = nullptr;
    QLabel* lbDescription = nullptr;
    QWidget* pnProgress = nullptr;
    QProgressBar* pbProgress = nullptr;
    QLabel* lbProgress = nullptr;
    QListWidget* lbResults = nullptr;
    QTreeWidget* tvResults = nullptr;
    QAction* acAddToPodborka = nullptr;  // context menu; Ctrl+D in the result views
    QAction* acAddToZakl = nullptr;      // context menu, Ctrl+B
    QWidget* pnVariants = nullptr;
    QListWidget* lbVariants = nullptr;
    QToolButton* imgCloseVariants = nullptr;

    // What a drag of the selected results carries: from the list its
    // selected row, from the tree each selected result or group.
    velmar::TResultDrag ResultDrag(bool fromTree) const;

    // Messages to the user (a message box unless replaced).
    std::function<void(const QString&)> ShowMessage;

Q_SIGNALS:
    // A search ran (its criteria were not all empty).
    void searched();
    // A search window's caption and menu entry follow its last search.
    void windowCaptionChanged(const QString& caption);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildUi();
    void fillList();
    void fillTree();
    void fillVariants();
    void showCount();
    void setViewVisibility();
    void progress(const QString& text, int value);
    void endProgress();
    void runSearch(const std::function<velmar::TSearchOutcome()>& search);
    void onGroupingToggled(bool down);
    void onVariantSelection();
    void markDisplayedVariants();
    QList<int> treePath(QTreeWidgetItem* item) const;
    void removeTreeItem(QTreeWidgetItem* item);
    void removeListRow(int row);
    velmar::TZvSearchResult* resultOf(QTreeWidgetItem* item) const;
    // The results under item (itself when it is one), named as in the tree.
    std::vector<velmar::TArticleRef> resultsUnder(QTreeWidgetItem* item) const;
    // Drags start after the button moved a few pixels from where it went
    // down: in the tree with the left button, in the list with Alt held too.
    bool startResultDrag(QAbstractItemView* view, QEvent* e);
    QPoint m_pressAt;
    QAbstractItemView* m_pressedView = nullptr;

    TSearchUi& m_ui;
    bool m_inSearchWindow;
    std::unique_ptr<velmar::TSearchPanelModel> m_model;
    QWidget* m_top = nullptr;
    bool m_filling = false;
};

}  // namespace velmar::ui
