#pragma once

#include "bookmarks/bookmark_ops.h"
#include "bookmarks/deferred_save.h"
#include "bookmarks/drag_formats.h"
#include "sync/task_info.h"

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QDialog;
class QLineEdit;
class QMimeData;
class QMenu;
class QTimer;
class QToolBar;
class QTreeView;

namespace velmar {
struct TSession;
class TZvParameters;
}  // namespace velmar

namespace velmar::ui {

class TfmEditBookmark;
class TfmiLinkEdit;
class TfmEditLink;

// The bookmark tree as an item model: one column, the node's name, its
// priority colour and image; the opened bookmark in bold, a cut node in
// italics. With a filter only the matching nodes and their folders show.
// The tree changes behind the model's back; Reset shows its new state.
class TBookmarkModel : public QAbstractItemModel {
    Q_OBJECT
public:
    TBookmarkModel(velmar::TBookmarkTree& tree, const velmar::TZvParameters& params, QObject* parent = nullptr);

    void Reset();
    // Shows nothing until the next Reset: the tree is about to lose nodes,
    // and no index into it may outlive them.
    void Freeze();
    // The nodes shown while filtering (empty text: the whole tree).
    void SetFilter(const QString& text);
    const QString& filterText() const { return m_filterText; }
    bool IsMatch(const velmar::TBookmarkNode* n) const { return m_matches.contains(n); }

    velmar::TBookmarkNode* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const velmar::TBookmarkNode* node) const;

    const velmar::TBookmarkItem* openedBookmark = nullptr;  // OpenedBookmark: drawn in bold

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& = {}) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Drags inside the tree carry only this format: the drop takes the
    // tree's selection.
    static inline const QString kNodesFormat = QStringLiteral("application/x-velmar-bookmark-nodes");
    QStringList mimeTypes() const override { return {kNodesFormat}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }

private:
    const std::vector<velmar::TBookmarkNode*>& shownChildren(const velmar::TBookmarkNode* parent) const;
    void rebuildFilter();
    velmar::TBookmarkTree& m_tree;
    const velmar::TZvParameters& m_params;
    QString m_filterText;
    bool m_frozen = false;
    QSet<const velmar::TBookmarkNode*> m_matches;
    // parent (null: top level) -> shown children, while filtering
    QHash<const velmar::TBookmarkNode*, std::vector<velmar::TBookmarkNode*>> m_shown;
    mutable std::vector<velmar::TBookmarkNode*> m_scratch;
};

// The bookmark panel: the toolbar, the filter box and the tree with its
// context menu and keys. It works on the session's tree and file; questions,
// messages and file names go through the replaceable hooks below.
class TBookmarkPanel : public QWidget {
    Q_OBJECT
public:
    explicit TBookmarkPanel(velmar::TSession& session, QWidget* parent = nullptr);
    ~TBookmarkPanel() override;

    // --- hooks (tests replace them) ---
    std::function<void(const QString&)> ShowMessage;
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    std::function<velmar::TDuplicateAnswer(velmar::TBookmarkItem& existing)> AskDuplicate;
    std::function<bool(TfmEditBookmark&)> ExecEditor;
    // A file name from a dialog; empty when cancelled.
    std::function<QString(const QString& caption, const QString& filter, const QString& dir, bool save)> AskFileName;
    // The statistics window's " Поиск статей по остальным источникам": the
    // extended search over every book without bookmarks in the branch.
    std::function<void(const QSet<qint32>& booksWithBookmarks)> SearchOtherSources;
    // A bookmark set's grid row dropped onto node (null: none under the
    // pointer): its download and import.
    std::function<void(const QString& xml, velmar::TBookmarkNode* node)> DropBookmarkSet;
    // The article of the current tab (id < 1: none) and its selected text.
    std::function<int(QString& selection)> CurrentArticle;
    // Runs the link dialog of "Связать" and the bookmark editor's link
    // editor modally; true on OK.
    std::function<bool(TfmiLinkEdit&)> ExecLinkDialog;
    std::function<bool(TfmEditLink&)> ExecEditLink;
    // The collection's part: the selected branches into the collection, and
    // the citation page of a branch's bookmarks (wiki or normal format).
    std::function<void(const std::vector<velmar::TBookmarkNode*>& nodes)> AddBranchesToPodborka;
    std::function<void(const std::vector<velmar::TBookmarkItem*>& bookmarks, bool wiki)> ShowCitationPage;

    // The node commands act on (noddown): the current node of the tree, none
    // after a press on empty space.
    velmar::TBookmarkNode* noddown() const;
    std::vector<velmar::TBookmarkNode*> selectedNodes() const;
    void SelectNode(velmar::TBookmarkNode* node);

    // Shows the tree's current state (expanded folders, selection and the
    // filter are kept) and starts the deferred save. For changes that only
    // add nodes or change records.
    void Refresh();
    // Runs a change that may delete or move nodes: the view lets go of the
    // tree first, then shows it again as Refresh does.
    void ChangeTree(const std::function<void()>& change);

    // --- commands ---
    // AddBookmarkAction for the current article (ask: the editor when
    // EditNewZakl is on).
    velmar::TBookmarkNode* AddBookmark(bool ask);
    velmar::TBookmarkNode* AddBookmarkFor(int articleId, const QString& selection, bool ask,
                                          velmar::TBookmarkNode* node);
    velmar::TBookmarkNode* AddCategoryDialog(const QString& proposedName = QString());
    bool EditBookmark(velmar::TBookmarkItem* r);
    bool EditBookmarkByUid(int uid);
    void DeleteSelected(bool fromKey);
    void Move(int how);  // 0 up, 1 down, 2 one level up
    void CopyOrCut(bool cut);
    void Paste();
    void Sort(velmar::TSortRule rule, bool recursive);
    void OpenBookmark(velmar::TBookmarkNode* node);
    void OpenInEncyclopedia();
    // "Сохранить закладки": true when the file was written.
    bool SaveBookmarks();
    void ExportXml(bool wholeTree);
    void ExportFirefox();
    // The contents tree's "Копировать" and browser export of a branch (null:
    // the whole tree).
    void CopyContents(const velmar::TContentsNode* node);
    void ExportContentsFirefox(const velmar::TContentsNode* node);
    void ExportXbel();
    void ImportXbel();
    void LoadFromFile(bool fromBackup);
    void ShowSourceStatistics();
    // The statistics window as the reader sees it (tests look into it).
    QDialog* SourceStatisticsDialog();
    // "Связать": a link between the articles of the selected bookmarks (the
    // first is the source; the target is the second, else the article of
    // the current tab), made in the link dialog, where both may be changed.
    // True when a link was added.
    bool LinkArticles();
    // "Скопировать результаты поиска в закладки": a folder (asked for, the
    // query as proposed name) with one bookmark per article. Returns the
    // number added; 0 when the folder was not made.
    int CopyResultsToBookmarks(const std::vector<int>& articleIds, const QString& query);
    // Bookmarks for articles (results) under node's folder.
    velmar::TBookmarkNode* AddArticles(const std::vector<velmar::TArticleRef>& refs, velmar::TBookmarkNode* node);

    // The backup copy after additions (autosavebmks) and the periodic one:
    // the tree is serialized now and the file written by a task; a copy
    // that cannot be written is told when the task ends. WriteBackup is true
    // when a copy was queued (or written).
    void BackupAfterAddition();
    bool WriteBackup();
    // The deferred save, now (exit, tests).
    void SaveIfPending();
    void StopDeferredSave();

    // Drops from other programs (text, HTML, links): the effect shown for
    // the allowed effects and the held keys — none of them: the first of
    // move, copy, link allowed; Shift move, Ctrl copy, Ctrl+Shift link, each
    // only when allowed (else none).
    static Qt::DropAction DropEffect(Qt::DropActions allowed, Qt::KeyboardModifiers keys);
    // The formats taken from other programs.
    static bool IsOutsideDrop(const QMimeData* data);
    // A drag of the tree's own selection dropped onto target (null: the
    // root folder when used, else the end of the top level): each node that
    // is not target or above it moves. Returns the number moved.
    int DropSelection(velmar::TBookmarkNode* target);
    // Results dragged from a search panel, dropped onto target. Returns the
    // number of nodes made.
    int DropResults(const velmar::TResultDrag& drag, velmar::TBookmarkNode* target);
    // A contents-tree branch dropped onto target: copied there as a paste.
    bool DropContentsNode(const velmar::TContentsNode* node, velmar::TBookmarkNode* target);
    // The drop of the program's own drags (tree nodes, results, contents);
    // false when data holds none of them.
    bool DropInner(const QMimeData* data, velmar::TBookmarkNode* target);
    static bool IsInnerDrag(const QMimeData* data);

    TBookmarkModel* model() const { return m_model; }
    QTreeView* tvZakl;
    QLineEdit* edFilter;
    QToolBar* tbZakl;
    QMenu* pmZakl;  // the context menu

    QAction* acSaveZakl;  // "Сохранить закладки"
    QAction* acAddCategory;
    QAction* acAddToZakladki;      // Ctrl+Alt+D
    QAction* acFastAddToZakladki;  // Ctrl+Alt+T
    QAction* acOpen;
    QAction* acOpenInEncyclopedia;
    QAction* acEdit;
    QAction* acSourceStatistics;  // Ctrl+I
    QAction* acLinkArticles;      // "Связать"
    QAction* acMoveUp;
    QAction* acMoveDown;
    QAction* acLevelUp;
    QAction* acCopy;
    QAction* acCut;
    QAction* acPaste;
    QAction* acDelete;
    QAction* acSaveToFile;  // "Сохранить в файл (XML)"
    QAction* acSaveFirefox;
    QAction* acSaveXbel;
    QAction* acLoadFile;
    QAction* acLoadBackup;
    QAction* acLoadXbel;
    QAction* acAddToPodborka;      // "Добавить закладки из данной ветки в подборку"
    QAction* acCitesPage;          // "… в обычном формате"
    QAction* acCitesPageWiki;      // "… в вики формате"
    // The selected nodes in tree order.
    std::vector<velmar::TBookmarkNode*> selectedNodesInTreeOrder() const;

Q_SIGNALS:
    void openArticle(int articleId);
    // The bookmarks of an article (-1: of any) changed: its pages show them.
    void bookmarksOfArticleChanged(int articleId);
    // A link between two articles was added here: their pages show it.
    void articleLinksChanged(int from, int to);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TViewState {
        QSet<const velmar::TBookmarkNode*> expanded, selected;
        const velmar::TBookmarkNode* current = nullptr;
    };
    TViewState saveView() const;
    void restoreView(const TViewState& state);
    void afterChange();
    // What follows a paste of the clipboard file under target.
    void afterPaste(velmar::TBookmarkNode* target);
    void buildUi();
    void adaptMenu();
    void updateSaveAction();
    void scheduleSave();
    void onSaveTimer();
    bool saveFile(bool quiet);
    QString fileName(const QString& caption, const QString& filter, const QString& dir, bool save);
    void tell(const QString& text);
    // The handler of a backup task: tells of a copy that failed.
    velmar::TTaskDone backupDone();
    // Asks for a file and writes the current branch into it, made by make.
    void ExportBranch(const QString& caption, const QString& filter,
                      QByteArray (*make)(const velmar::TBookmarkTree&, const velmar::TBookmarkNode*,
                                         const velmar::TZvParameters&, const velmar::TArticleLookup&));

    velmar::TSession& m_session;
    TBookmarkModel* m_model;
    TfmEditBookmark* m_editor = nullptr;
    QTimer* m_saveTimer;
    QElapsedTimer m_clock;
    velmar::TDeferredSave m_deferred;
    quint64 m_savedRevision = 0;
    bool m_saveFailedShown = false;
};

}  // namespace velmar::ui
