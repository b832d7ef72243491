#pragma once

#include "bookmarks/bookmark_ops.h"
#include "bookmarks/podborka_maker.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolBar;
class QToolButton;

namespace velmar {
struct TSession;
class TPodborka;
}  // namespace velmar

namespace velmar::ui {

class TfmEditBookmark;
class TfmPodborkaParams;

// The collection panel under the bookmark tree: the check list of the
// session's collection, its toolbar and the exports. Questions, file names
// and the outside world go through the replaceable hooks below (tests
// replace them).
class TPodborkaPanel : public QWidget {
    Q_OBJECT
public:
    explicit TPodborkaPanel(velmar::TSession& session, QWidget* parent = nullptr);
    ~TPodborkaPanel() override;

    velmar::TPodborka& podborka() const;

    // --- hooks ---
    std::function<void(const QString&)> ShowMessage;
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    // A file name from a dialog (suffix: the default extension); empty when cancelled.
    std::function<QString(const QString& caption, const QString& filter, const QString& suffix, bool save)> AskFileName;
    // An input box; false when cancelled.
    std::function<bool(const QString& caption, const QString& prompt, QString& value)> AskText;
    // "Добавить в существующую подборку или очистить?": 1 add, 2 clear, 0 cancel.
    std::function<int()> AskAddOrClear;
    std::function<bool(TfmEditBookmark&)> ExecEditor;
    std::function<bool(velmar::TPodborkaChoices&)> ParamsDialog;
    // The article of the current tab (id < 1: none) and its selected text.
    std::function<int(QString& selection)> CurrentArticle;
    // The search text of the current tab (highlighted in exports).
    std::function<QString()> CurrentSearchText;
    // The selected nodes of the bookmark tree, in tree order (drops from it).
    std::function<std::vector<velmar::TBookmarkNode*>()> SelectedBookmarkNodes;
    // A new bookmark folder from the folder dialog; null when cancelled.
    std::function<velmar::TBookmarkNode*()> NewBookmarkFolder;
    // Opens a file in LibreOffice Writer; false when it could not start.
    std::function<bool(const QString& program, const QString& file)> OpenInWriter;

    // Shows the collection's current state (check marks, order, names).
    void Refresh();
    // The row of an item; selects it and makes it current.
    void SelectItem(velmar::TBookmarkItem* item);

    // --- filling ---
    // acAddToPodborka: the open article with its selection as cite.
    velmar::TBookmarkItem* AddOpenArticle();
    // One article with a cite proposal; with edit (editpodborka) the item
    // added or found is selected and its editor opens.
    velmar::TBookmarkItem* AddArticle(int articleId, int idbook, const QString& name, const QString& selection,
                                      bool edit);
    // Articles of a list (index tab, a group of results): name = caption.
    int AddArticles(const std::vector<velmar::TArticleRef>& refs);
    // "Скопировать результаты поиска в подборку": asks add or clear when
    // the collection is not empty; names are the captions.
    int CopyResults(const std::vector<velmar::TArticleRef>& refs);
    // "Добавить закладки из данной ветки в подборку" for each node.
    int AddBookmarkBranches(const std::vector<velmar::TBookmarkNode*>& nodes);
    // The contents tree's "Добавить в подборку" for a branch.
    int AddContentsBranch(const velmar::TContentsNode* node);
    // "Выгрузить все комментарии в подборку".
    int AddAllSelfComments();

    // --- list commands ---
    bool EditItem(int index);
    void DeleteSelected();
    void DeleteCurrentByKey();
    void Clear();
    void CopyToBookmarks();
    void OpenItem(int index);

    // --- outputs ---
    // The document of the checked items after the parameter dialog; empty
    // when nothing is checked or the dialog was cancelled. A note on what
    // was left out is shown.
    QString MakeDocument(bool askParams = true);
    void ShowInTab();      // "В окно системы"
    bool SaveHtml();       // "В формате HTML"
    bool SaveWriter();     // "В формате Word" (LibreOffice Writer)
    bool SaveXml();        // "В формате XML"
    bool SaveFirefox();    // "В формате закладок Firefox"
    bool SaveText();       // "В формате TXT"
    bool SaveCsv();        // "В формате CSV"
    bool LoadXml();        // "Загрузить подборку из XML"
    // The citation page of a bookmark branch: titles as links, cites only.
    void ShowCitationPage(const std::vector<velmar::TBookmarkItem*>& bookmarks, bool wiki);

    QToolBar* tbPodborka;
    QListWidget* lbPodborka;
    QToolButton* btSavePodborka;
    QAction* acSavePodborka;
    QAction* acMakePodborka;
    QAction* acSavePodborkaWord;
    QAction* acSavePodborkaHTML;
    QAction* acSavePodborkaXML;
    QAction* acSavePodborkaFirefox;
    QAction* acSavePodborkaTxt;
    QAction* acSavePodborkaCsv;
    QAction* acOpenPodborkaXML;
    QAction* acClearPodborka;
    QAction* acCopyPodborkaToZakladki;
    QAction* acAddToPodborka;
    QAction* acDeletePodborka;
    QAction* acEditPodborkaElement;
    bool cancelsingleclick = false;  // the last click hit a check box

Q_SIGNALS:
    void openArticle(int articleId);
    // A document to show in a new tab captioned "Подборка".
    void showPodborka(const QString& html, const QString& searchText);
    // The collection items of an article changed: its pages show them.
    void articleChanged(int articleId);
    // Items were added from elsewhere: the panel is to be switched on.
    void switchOn();
    // Bookmarks were added to the tree.
    void bookmarksChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildUi();
    void updateActions();
    void tell(const QString& text);
    QString fileName(const QString& caption, const QString& filter, const QString& suffix, bool save);
    std::vector<int> selectedRows() const;
    void onItemChanged(QListWidgetItem* item);

    velmar::TSession& m_session;
    TfmEditBookmark* m_editor = nullptr;
    TfmPodborkaParams* m_params = nullptr;  // kept: its choices stay
    bool m_filling = false;
};

class TZvMainForm;

// Connects the panel to the main window: its hooks ask the current tab and
// the bookmark panel, its signals open articles and tabs and switch the
// panel on in the view menu.
void WirePodborkaPanel(TZvMainForm& w, TPodborkaPanel& p);

}  // namespace velmar::ui
