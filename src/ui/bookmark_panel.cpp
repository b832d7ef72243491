/*
 * Shows the session's bookmark tree in a QTreeView through TBookmarkModel, and turns the panel's
 * actions, keys, drags and drops into calls on the tree's functions. With no filter the model
 * reads the tree live. With filter text it shows only the nodes FilterBookmarks returns, grouped
 * under their parents. Freeze makes the model report no rows while the tree changes.
 * TBookmarkPanel wraps changes in ChangeTree or follows them with Refresh; both restore expansion,
 * selection and the current node by address, update the save action and schedule a deferred save,
 * which compares the tree's revision with the last one saved. Dialogs, questions and messages go
 * through replaceable std::function callbacks.
 */
#include "ui/bookmark_panel.h"

#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_file.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "reading/wiki_address.h"
#include "shell/exit_rules.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/session_tasks.h"
#include "ui/ask_three_answers.h"
#include "ui/new_action.h"
#include "reading/article_commands.h"
#include "ui/art_select.h"
#include "ui/edit_bookmark_dialog.h"
#include "ui/edit_link_dialog.h"
#include "ui/link_edit_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace velmar::ui {

// --- TBookmarkModel ---

TBookmarkModel::TBookmarkModel(TBookmarkTree& tree, const TZvParameters& params, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree), m_params(params) {}

// Unfreezes the model and rebuilds the filter sets inside a model reset, so the view drops every
// index it held.
void TBookmarkModel::Reset() {
    beginResetModel();
    m_frozen = false;
    rebuildFilter();
    endResetModel();
}

// Call this before changing the tree. While m_frozen is set, index() and rowCount() report
// nothing, so the view asks for no node. A Reset must follow.
void TBookmarkModel::Freeze() {
    beginResetModel();
    m_frozen = true;
    endResetModel();
}

void TBookmarkModel::SetFilter(const QString& text) {
    beginResetModel();
    m_frozen = false;
    m_filterText = text.trimmed();
    rebuildFilter();
    endResetModel();
}

void TBookmarkModel::rebuildFilter() {
    m_matches.clear();
    m_shown.clear();
    // With no filter both sets stay empty, and the model reads the tree directly.
    if (m_filterText.isEmpty()) return;
    const TFilterResult f = FilterBookmarks(m_tree, m_filterText);
    for (TBookmarkNode* n : f.matches) m_matches.insert(n);
    m_shown[nullptr];  // the top level exists even when nothing matches
    // Each shown node is filed under its parent in the order FilterBookmarks gives, and that
    // position becomes its row.
    for (TBookmarkNode* n : f.shown) m_shown[n->parent].push_back(n);
}

const std::vector<TBookmarkNode*>& TBookmarkModel::shownChildren(const TBookmarkNode* parent) const {
    if (!m_filterText.isEmpty()) {
        // A parent with no shown children gets this shared empty list.
        static const std::vector<TBookmarkNode*> none;
        auto it = m_shown.constFind(parent);
        return it == m_shown.cend() ? none : *it;
    }
    // Unfiltered: the tree's own list, as raw pointers.
    m_scratch.clear();
    // m_scratch is rebuilt on every unfiltered call, so the returned reference is valid only until
    // the next call.
    for (const auto& c : m_tree.ChildrenOf(parent)) m_scratch.push_back(c.get());
    return m_scratch;
}

TBookmarkNode* TBookmarkModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TBookmarkNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TBookmarkModel::indexOf(const TBookmarkNode* node) const {
    if (!node) return {};
    int row = -1;
    if (m_filterText.isEmpty()) {
        // Unfiltered, the row is the node's position among its siblings. Filtered, the row is
        // found by a linear search of the parent's shown list, and a node that is not shown yields
        // an invalid index.
        row = m_tree.IndexOf(node);
    } else {
        const auto& list = shownChildren(node->parent);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == node) row = int(i);
    }
    return row < 0 ? QModelIndex() : createIndex(row, 0, const_cast<TBookmarkNode*>(node));
}

QModelIndex TBookmarkModel::index(int row, int column, const QModelIndex& parent) const {
    // Only column 0 exists, and a frozen model has no rows.
    if (column != 0 || row < 0 || m_frozen) return {};
    const TBookmarkNode* p = nodeOf(parent);
    if (m_filterText.isEmpty()) {
        const auto& list = m_tree.ChildrenOf(p);
        return row < int(list.size()) ? createIndex(row, 0, list[size_t(row)].get()) : QModelIndex();
    }
    const auto& list = shownChildren(p);
    return row < int(list.size()) ? createIndex(row, 0, list[size_t(row)]) : QModelIndex();
}

QModelIndex TBookmarkModel::parent(const QModelIndex& child) const {
    const TBookmarkNode* n = nodeOf(child);
    // A top-level node's parent is null, and indexOf(null) returns the invalid index Qt uses for
    // the root.
    return n ? indexOf(n->parent) : QModelIndex();
}

int TBookmarkModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0 || m_frozen) return 0;
    const TBookmarkNode* p = nodeOf(parent);
    if (m_filterText.isEmpty()) return int(m_tree.ChildrenOf(p).size());
    auto it = m_shown.constFind(p);
    return it == m_shown.cend() ? 0 : int(it->size());
}

QVariant TBookmarkModel::data(const QModelIndex& index, int role) const {
    const TBookmarkNode* n = nodeOf(index);
    // Nodes without a record carry no data in any role.
    if (!n || !n->record) return {};
    const TBookmarkItem& r = *n->record;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return r.name;
    case Qt::ForegroundRole:
        // The text colour is taken from the priority palette in the parameters, at the slot
        // PriorityColorIndex picks for the record's priority.
        return ColorFromWin(m_params.pr[size_t(PriorityColorIndex(r.prior))]);
    case Qt::FontRole: {
        // The bookmark last opened is drawn bold, and the node marked for cutting is drawn italic.
        // A node that is neither keeps the view's own font.
        const bool bold = openedBookmark == &r;
        const bool cut = m_tree.need2cut && m_tree.node2cut == n;
        if (!bold && !cut) return {};
        QFont f;
        f.setBold(bold);
        f.setItalic(cut);
        return f;
    }
    case Qt::BackgroundRole:
        // Nodes that match the filter get a pale yellow background; nodes that are shown without
        // matching get none.
        if (m_matches.contains(n)) return QColor(255, 246, 180);
        return {};
    case Qt::DecorationRole: {
        QStyle* s = QApplication::style();
        if (r.IsRootFolder()) return s->standardIcon(QStyle::SP_DirHomeIcon);
        if (r.IsFolder()) return s->standardIcon(r.isimport ? QStyle::SP_DirLinkIcon : QStyle::SP_DirIcon);
        return s->standardIcon(r.HasCiteOrComment() ? QStyle::SP_FileDialogContentsView : QStyle::SP_FileIcon);
    }
    case Qt::ToolTipRole:
        // The tool tip is the cite if there is one, else the comment, cut to 400 characters.
        if (!r.cite.isEmpty()) return r.cite.left(400);
        if (!r.comment.isEmpty()) return r.comment.left(400);
        return {};
    default:
        return {};
    }
}

bool TBookmarkModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    TBookmarkNode* n = nodeOf(index);
    // Only an edit-role change to a non-root node with a record is accepted.
    if (role != Qt::EditRole || !n || !n->record || n->IsRootFolder()) return false;
    // In-place renaming: the record takes the cleaned text when it differs.
    const QString name = CleanBookmarkName(value.toString());
    // An empty cleaned name, or one equal to the current name, is refused, so the tree is not
    // marked changed for nothing.
    if (name.isEmpty() || name == n->record->name) return false;
    n->record->name = name;
    // The tree is marked changed before dataChanged fires. The panel's dataChanged handler then
    // updates the save action and schedules the save.
    m_tree.Changed();
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags TBookmarkModel::flags(const QModelIndex& index) const {
    const TBookmarkNode* n = nodeOf(index);
    if (!n) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
    // The root folder accepts drops but cannot be renamed or dragged.
    if (!n->IsRootFolder()) f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    return f;
}

QMimeData* TBookmarkModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty()) return nullptr;
    auto* data = new QMimeData;
    // The payload is only a marker. The drop acts on the view's current selection through
    // DropSelection, not on the dragged indexes.
    data->setData(kNodesFormat, QByteArrayLiteral("selection"));
    return data;
}

// --- TBookmarkPanel ---

namespace {

const QString kXmlFilter = QStringLiteral("Файлы формата XML (*.xml)");
const QString kFirefoxFilter = QStringLiteral("Формат закладок FireFox (*.html)");
const QString kXbelFilter = QStringLiteral("Закладки XBEL (*.xbel *.xml)");

void writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed write
    // leaves the old file in place; any failure is thrown as EFileError.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw EFileError(QStringLiteral("Не удалось записать файл %1: %2").arg(path, f.errorString()));
}

}  // namespace

TBookmarkPanel::TBookmarkPanel(TSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("BookmarkPanel"));
    // The default callbacks use message boxes and file dialogs. They are public members, so a
    // caller can replace them.
    ShowMessage = [this](const QString& t) { QMessageBox::warning(this, QStringLiteral("Внимание"), t); };
    AskYesNo = [this](const QString& text, const QString& caption) {
        return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Button 1 of the three-answer dialog maps to Add and button 2 to Edit; cancel or closing the
    // dialog maps to Cancel.
    AskDuplicate = [this](TBookmarkItem&) {
        TfmAskWithThreeAnswers ask(this);
        ask.SetModeZakladki();
        ask.exec();
        return ask.klickid == 1 ? TDuplicateAnswer::Add
               : ask.klickid == 2 ? TDuplicateAnswer::Edit
                                  : TDuplicateAnswer::Cancel;
    };
    ExecEditor = [](TfmEditBookmark& d) { return d.exec() == QDialog::Accepted; };
    ExecLinkDialog = [](TfmiLinkEdit& d) { return d.exec() == QDialog::Accepted; };
    ExecEditLink = [](TfmEditLink& d) { return d.exec() == QDialog::Accepted; };
    AskFileName = [this](const QString& caption, const QString& filter, const QString& dir, bool save) {
        return save ? QFileDialog::getSaveFileName(this, caption, dir, filter)
                    : QFileDialog::getOpenFileName(this, caption, dir, filter);
    };
    // Until this is replaced there is no current article, so AddBookmark adds nothing, because
    // AddBookmarkFor refuses ids below 1.
    CurrentArticle = [](QString&) { return 0; };

    m_model = new TBookmarkModel(m_session.bookmarks, m_session.params, this);
    // One editor dialog is created here and reused for every add and edit.
    m_editor = new TfmEditBookmark(m_session.params.pr, this);
    m_editor->AskLink = [this] {
        TfmEditLink d(*m_session.corpus, m_editor);
        // An empty string means no link was chosen.
        return ExecEditLink && ExecEditLink(d) ? d.GetLink() : QString();
    };
    m_saveTimer = new QTimer(this);
    m_saveTimer->setObjectName(QStringLiteral("BookmarkSaveTimer"));
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, &TBookmarkPanel::onSaveTimer);
    m_clock.start();
    // Starting from the tree's current revision means nothing counts as unsaved at start.
    m_savedRevision = m_session.bookmarks.revision;
    buildUi();
    m_model->Reset();
    // The root folder starts expanded.
    if (m_session.bookmarks.ZaklRootNode) tvZakl->expand(m_model->indexOf(m_session.bookmarks.ZaklRootNode));
    updateSaveAction();
}

TBookmarkPanel::~TBookmarkPanel() = default;

void TBookmarkPanel::tell(const QString& text) {
    if (ShowMessage) ShowMessage(text);
}

void TBookmarkPanel::buildUi() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    auto act = [this](const QString& text, QStyle::StandardPixmap icon, auto slot) {
        return NewAction(this, text, icon, slot);
    };
    acSaveZakl = act(QStringLiteral("Сохранить закладки"), QStyle::SP_DialogSaveButton, [this] { SaveBookmarks(); });
    acSaveZakl->setObjectName(QStringLiteral("acSaveZakl"));
    acAddCategory = act(QStringLiteral("Добавить категорию"), QStyle::SP_FileDialogNewFolder,
                        [this] { AddCategoryDialog(); });
    acAddToZakladki = act(QStringLiteral("Добавить закладку"), QStyle::SP_FileIcon, [this] { AddBookmark(true); });
    acAddToZakladki->setObjectName(QStringLiteral("acAddToZakladki"));
    acAddToZakladki->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+D")));
    // A window shortcut works anywhere in the panel's window, not only while the tree has focus.
    acAddToZakladki->setShortcutContext(Qt::WindowShortcut);
    acFastAddToZakladki = act(QStringLiteral("Быстро добавить закладку"), QStyle::SP_FileIcon,
                              [this] { AddBookmark(false); });
    acFastAddToZakladki->setObjectName(QStringLiteral("acFastAddToZakladki"));
    acFastAddToZakladki->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+T")));
    acFastAddToZakladki->setShortcutContext(Qt::WindowShortcut);
    acOpen = act(QStringLiteral("Открыть"), QStyle::SP_DialogOpenButton, [this] { OpenBookmark(noddown()); });
    acOpenInEncyclopedia = act(QStringLiteral("Открыть в Энциклопедии ЗВ"), QStyle::SP_DriveNetIcon,
                               [this] { OpenInEncyclopedia(); });
    acEdit = act(QStringLiteral("Редактировать"), QStyle::SP_FileDialogDetailedView, [this] {
        TBookmarkNode* n = noddown();
        // The root folder and nodes without a record cannot be edited.
        if (!n || !n->record || n->IsRootFolder()) {
            tell(QStringLiteral("Не выбрана категория для редактирования"));
            return;
        }
        EditBookmark(n->record);
    });
    acSourceStatistics = act(QStringLiteral("Статистика использования источников"),
                             QStyle::SP_FileDialogInfoView, [this] { ShowSourceStatistics(); });
    acSourceStatistics->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    acSourceStatistics->setShortcutContext(Qt::WindowShortcut);
    acLinkArticles = act(QStringLiteral("Связать"), QStyle::SP_FileLinkIcon, [this] { LinkArticles(); });
    acLinkArticles->setObjectName(QStringLiteral("acLinkArticles"));
    // Move takes 0 for up, 1 for down and 2 for one level up.
    acMoveUp = act(QStringLiteral("Переместить вверх по ветке"), QStyle::SP_ArrowUp, [this] { Move(0); });
    acMoveDown = act(QStringLiteral("Переместить вниз по ветке"), QStyle::SP_ArrowDown, [this] { Move(1); });
    acLevelUp = act(QStringLiteral("Переместить на уровень вверх"), QStyle::SP_FileDialogToParent, [this] { Move(2); });
    acCopy = act(QStringLiteral("Копировать"), QStyle::SP_FileLinkIcon, [this] { CopyOrCut(false); });
    acCut = act(QStringLiteral("Вырезать"), QStyle::SP_DialogDiscardButton, [this] { CopyOrCut(true); });
    acPaste = act(QStringLiteral("Вставить"), QStyle::SP_DialogApplyButton, [this] { Paste(); });
    acDelete = act(QStringLiteral("Удалить"), QStyle::SP_TrashIcon, [this] { DeleteSelected(false); });
    acSaveToFile = act(QStringLiteral("Сохранить в файл (XML)"), QStyle::SP_DialogSaveButton,
                       [this] { ExportXml(false); });
    acSaveFirefox = act(QStringLiteral("Сохранить в формате Mozilla Firefox"), QStyle::SP_DialogSaveButton,
                        [this] { ExportFirefox(); });
    acSaveXbel = act(QStringLiteral("Сохранить в формате XBEL"), QStyle::SP_DialogSaveButton, [this] { ExportXbel(); });
    acLoadFile = act(QStringLiteral("Загрузить из файла"), QStyle::SP_DialogOpenButton, [this] { LoadFromFile(false); });
    acLoadBackup = act(QStringLiteral("Загрузить из копии автосохранения"), QStyle::SP_DialogOpenButton,
                       [this] { LoadFromFile(true); });
    acLoadXbel = act(QStringLiteral("Загрузить из файла XBEL"), QStyle::SP_DialogOpenButton, [this] { ImportXbel(); });

    // --- toolbar ---
    tbZakl = new QToolBar(this);
    tbZakl->setObjectName(QStringLiteral("tbZakl"));
    tbZakl->setIconSize(QSize(16, 16));
    tbZakl->addAction(acSaveZakl);
    auto dropDown = [this](const QString& hint, QStyle::StandardPixmap icon,
                           const std::vector<std::pair<QString, std::function<void()>>>& items) {
        auto* b = new QToolButton(tbZakl);
        b->setToolTip(hint);
        b->setIcon(style()->standardIcon(icon));
        // InstantPopup opens the menu on any click, and each entry calls its paired function.
        b->setPopupMode(QToolButton::InstantPopup);
        auto* m = new QMenu(b);
        for (const auto& [text, f] : items) connect(m->addAction(text), &QAction::triggered, this, f);
        b->setMenu(m);
        tbZakl->addWidget(b);
        return b;
    };
    const QString withSub = QStringLiteral("Сортировать с внутренними ветками");
    const QString noSub = QStringLiteral("Сортировать без внутренних веток");
    dropDown(QStringLiteral("Сортировать по алфавиту"), QStyle::SP_FileDialogListView,
             {{withSub, [this] { Sort(TSortRule::Alphabet, true); }},
              {noSub, [this] { Sort(TSortRule::Alphabet, false); }}});
    dropDown(QStringLiteral("Сортировать по приоритету"), QStyle::SP_ArrowDown,
             {{QStringLiteral("Сортировать по убыванию с внутренними ветками"),
               [this] { Sort(TSortRule::PriorityDesc, true); }},
              {QStringLiteral("Сортировать по убыванию без внутренних веток"),
               [this] { Sort(TSortRule::PriorityDesc, false); }},
              {QStringLiteral("Сортировать по возрастанию с внутренними ветками"),
               [this] { Sort(TSortRule::PriorityAsc, true); }},
              {QStringLiteral("Сортировать по возрастанию без внутренних веток"),
               [this] { Sort(TSortRule::PriorityAsc, false); }}});
    dropDown(QStringLiteral("Сортировать по книгам"), QStyle::SP_FileDialogDetailedView,
             {{withSub, [this] { Sort(TSortRule::ByBook, true); }},
              {noSub, [this] { Sort(TSortRule::ByBook, false); }}});
    auto* exportButton = new QToolButton(tbZakl);
    exportButton->setToolTip(QStringLiteral("Выгрузить закладки"));
    exportButton->setIcon(style()->standardIcon(QStyle::SP_DriveFDIcon));
    // With MenuButtonPopup, a click on the button itself exports the whole tree as XML, and the
    // arrow opens the menu.
    exportButton->setPopupMode(QToolButton::MenuButtonPopup);
    connect(exportButton, &QToolButton::clicked, this, [this] { ExportXml(true); });
    auto* exportMenu = new QMenu(exportButton);
    connect(exportMenu->addAction(QStringLiteral("Сохранить формате XML")), &QAction::triggered, this,
            [this] { ExportXml(true); });
    connect(exportMenu->addAction(QStringLiteral("Сохранить в формате FireFox")), &QAction::triggered, this,
            [this] { ExportFirefox(); });
    exportMenu->addAction(acSaveXbel);
    exportMenu->addAction(acLoadXbel);
    exportButton->setMenu(exportMenu);
    tbZakl->addWidget(exportButton);
    auto* categories = new QToolButton(tbZakl);
    categories->setToolTip(QStringLiteral("Управление категориями"));
    categories->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    categories->setPopupMode(QToolButton::InstantPopup);
    auto* catMenu = new QMenu(categories);
    catMenu->addAction(acAddCategory);
    catMenu->addAction(acEdit);
    categories->setMenu(catMenu);
    tbZakl->addWidget(categories);
    lay->addWidget(tbZakl);

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edBookmarkFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Фильтр: название, цитата, комментарий"));
    edFilter->setClearButtonEnabled(true);
    // A filter expands every row so each match is visible. Clearing the filter collapses back to
    // the root folder expanded.
    connect(edFilter, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model->SetFilter(text);
        if (m_model->filterText().isEmpty()) {
            if (m_session.bookmarks.ZaklRootNode) tvZakl->expand(m_model->indexOf(m_session.bookmarks.ZaklRootNode));
        } else {
            tvZakl->expandAll();
        }
    });
    lay->addWidget(edFilter);

    tvZakl = new QTreeView(this);
    tvZakl->setObjectName(QStringLiteral("tvZakl"));
    tvZakl->setModel(m_model);
    tvZakl->setHeaderHidden(true);
    tvZakl->setUniformRowHeights(true);
    tvZakl->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Renaming starts only from the platform's edit key, because clicks open or edit bookmarks.
    tvZakl->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tvZakl->setContextMenuPolicy(Qt::CustomContextMenu);
    tvZakl->setStyleSheet(QStringLiteral("QTreeView::item:selected { background: rgb(200,200,240); color: black; }"));
    // Keys arrive through the filter on the view, while drags, drops and mouse presses arrive
    // through the filter on its viewport.
    tvZakl->installEventFilter(this);
    tvZakl->setAcceptDrops(true);
    tvZakl->viewport()->setAcceptDrops(true);
    tvZakl->setDropIndicatorShown(true);
    tvZakl->setDragEnabled(true);
    tvZakl->setDragDropMode(QAbstractItemView::DragDrop);
    tvZakl->viewport()->installEventFilter(this);
    lay->addWidget(tvZakl, 1);
    // In-place renames reach the panel here. OpenBookmark's font refreshes also emit dataChanged,
    // but scheduleSave does nothing while the revision is unchanged.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        updateSaveAction();
        scheduleSave();
    });
    connect(tvZakl, &QTreeView::clicked, this, [this](const QModelIndex& i) {
        // A single click opens a bookmark only when singleClickZakl is 0 and neither Ctrl nor
        // Shift is held, so extending a selection opens nothing.
        if (m_session.params.singleClickZakl != 0) return;
        if (QApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) return;
        OpenBookmark(m_model->nodeOf(i));
    });
    connect(tvZakl, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        TBookmarkNode* n = m_model->nodeOf(i);
        // When dblClickOnZakl is 1, a double click edits the record; any other value opens it.
        if (m_session.params.dblClickOnZakl == 1) {
            if (n && n->record && !n->IsRootFolder()) EditBookmark(n->record);
        } else {
            OpenBookmark(n);
        }
    });

    // --- context menu ---
    pmZakl = new QMenu(this);
    pmZakl->addAction(acAddCategory);
    pmZakl->addAction(acAddToZakladki);
    pmZakl->addAction(acOpen);
    pmZakl->addAction(acOpenInEncyclopedia);
    pmZakl->addAction(acEdit);
    pmZakl->addSeparator();
    pmZakl->addAction(acSourceStatistics);
    pmZakl->addAction(acLinkArticles);
    pmZakl->addSeparator();
    for (QAction* a : {acMoveUp, acMoveDown, acLevelUp, acCopy, acCut, acPaste, acDelete}) pmZakl->addAction(a);
    pmZakl->addSeparator();
    for (QAction* a : {acSaveToFile, acSaveFirefox, acSaveXbel, acLoadFile, acLoadBackup, acLoadXbel})
        pmZakl->addAction(a);
    acAddToPodborka = pmZakl->addAction(QStringLiteral("Добавить закладки из данной ветки в подборку"), this, [this] {
        // The nodes are passed in tree order, whatever order they were selected in.
        if (AddBranchesToPodborka) AddBranchesToPodborka(selectedNodesInTreeOrder());
    });
    acAddToPodborka->setObjectName(QStringLiteral("acAddBranchToPodborka"));
    QMenu* cites = pmZakl->addMenu(QStringLiteral("Собрать цитаты из данной ветки в одну страницу"));
    auto citesPage = [this](bool wiki) {
        TBookmarkNode* n = noddown();
        if (!n || !ShowCitationPage) return;
        // Collects the bookmarks of the current node's branch into one page; wiki chooses the
        // page's format.
        ShowCitationPage(BranchBookmarks(m_session.bookmarks, n), wiki);
    };
    acCitesPage = cites->addAction(QStringLiteral("в обычном формате"), this, [citesPage] { citesPage(false); });
    acCitesPageWiki = cites->addAction(QStringLiteral("в вики формате"), this, [citesPage] { citesPage(true); });
    pmZakl->addSeparator();
    // In the priority menu the first two entries sort in descending order, and two more entries
    // sort in ascending order.
    auto sortMenu = [this](const QString& title, TSortRule rule, bool priority) {
        QMenu* m = pmZakl->addMenu(title);
        const QString down = priority ? QStringLiteral("по убыванию ") : QString();
        connect(m->addAction(down + QStringLiteral("с внутренними ветками")), &QAction::triggered, this,
                [this, rule] { Sort(rule, true); });
        connect(m->addAction(down + QStringLiteral("без внутренних веток")), &QAction::triggered, this,
                [this, rule] { Sort(rule, false); });
        if (priority) {
            connect(m->addAction(QStringLiteral("по возрастанию с внутренними ветками")), &QAction::triggered, this,
                    [this] { Sort(TSortRule::PriorityAsc, true); });
            connect(m->addAction(QStringLiteral("по возрастанию без внутренних веток")), &QAction::triggered, this,
                    [this] { Sort(TSortRule::PriorityAsc, false); });
        }
    };
    sortMenu(QStringLiteral("Сортировать ветку по алфавиту"), TSortRule::Alphabet, false);
    sortMenu(QStringLiteral("Сортировать ветку по книгам"), TSortRule::ByBook, false);
    sortMenu(QStringLiteral("Сортировать ветку по приоритету элементов"), TSortRule::PriorityDesc, true);
    connect(tvZakl, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The actions are fitted to the current node before the menu appears.
        adaptMenu();
        pmZakl->popup(tvZakl->viewport()->mapToGlobal(pos));
    });
    connect(tvZakl->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { adaptMenu(); });
    adaptMenu();
}

void TBookmarkPanel::adaptMenu() {
    TBookmarkNode* n = noddown();
    // No current node, or a node without a record, counts as the whole tree: for example, the XML
    // save then says "save all".
    const bool onNode = n && n->record;
    const bool bookmark = onNode && n->IsBookmark();
    acSaveToFile->setText(onNode ? QStringLiteral("Сохранить в файл") : QStringLiteral("Сохранить все в файл"));
    acEdit->setVisible(onNode && !n->IsRootFolder());
    acDelete->setVisible(onNode && !n->IsRootFolder());
    acAddCategory->setVisible(!bookmark);
    acOpen->setVisible(bookmark);
    acOpenInEncyclopedia->setVisible(bookmark);
    // Statistics cover a folder or the whole tree, never a single bookmark.
    acSourceStatistics->setEnabled(!onNode || n->IsFolder());
    acLinkArticles->setEnabled(bookmark);
    const bool movable = onNode && !n->IsRootFolder();
    acMoveUp->setEnabled(movable);
    acMoveDown->setEnabled(movable);
    // A node that sits directly in the root folder, or has no parent, cannot move up a level.
    acLevelUp->setEnabled(movable && n->parent && n->parent != m_session.bookmarks.ZaklRootNode);
    acCut->setEnabled(movable);
    acAddToPodborka->setText(bookmark ? QStringLiteral("Добавить закладку в подборку")
                                      : QStringLiteral("Добавить закладки из данной ветки в подборку"));
    acAddToPodborka->setEnabled(onNode);
}

std::vector<TBookmarkNode*> TBookmarkPanel::selectedNodesInTreeOrder() const {
    const std::vector<TBookmarkNode*> picked = selectedNodes();
    std::vector<TBookmarkNode*> out;
    // Walks the whole tree and keeps the picked nodes in walk order; the cost is the node count
    // times the number picked.
    m_session.bookmarks.ForEach([&](TBookmarkNode* n) {
        if (std::find(picked.begin(), picked.end(), n) != picked.end()) out.push_back(n);
    });
    return out;
}

TBookmarkNode* TBookmarkPanel::noddown() const { return m_model->nodeOf(tvZakl->currentIndex()); }

std::vector<TBookmarkNode*> TBookmarkPanel::selectedNodes() const {
    std::vector<TBookmarkNode*> out;
    for (const QModelIndex& i : tvZakl->selectionModel()->selectedRows())
        if (TBookmarkNode* n = m_model->nodeOf(i)) out.push_back(n);
    return out;
}

void TBookmarkPanel::SelectNode(TBookmarkNode* node) {
    const QModelIndex i = m_model->indexOf(node);
    if (!i.isValid()) {
        tvZakl->setCurrentIndex(QModelIndex());
        return;
    }
    tvZakl->setCurrentIndex(i);
    tvZakl->scrollTo(i);
}

TBookmarkPanel::TViewState TBookmarkPanel::saveView() const {
    TViewState st;
    st.current = noddown();
    m_session.bookmarks.ForEach([&](TBookmarkNode* n) {
        // Only expanded nodes with children are recorded, looked up through the model as it is
        // now, so this must run before Freeze or Reset.
        if (n->children.empty()) return;
        const QModelIndex i = m_model->indexOf(n);
        if (i.isValid() && tvZakl->isExpanded(i)) st.expanded.insert(n);
    });
    for (TBookmarkNode* n : selectedNodes()) st.selected.insert(n);
    return st;
}

void TBookmarkPanel::restoreView(const TViewState& st) {
    // The saved nodes are compared by address only: a deleted node is never
    // touched, and the live tree is walked to find what was open.
    bool currentLives = false;
    QItemSelection sel;
    m_session.bookmarks.ForEach([&](TBookmarkNode* n) {
        if (n == st.current) currentLives = true;
        if (!st.expanded.contains(n) && !st.selected.contains(n)) return;
        const QModelIndex i = m_model->indexOf(n);
        if (!i.isValid()) return;
        if (st.expanded.contains(n)) tvZakl->expand(i);
        if (st.selected.contains(n)) sel.select(i, i);
    });
    // With a filter active, every row is expanded anyway.
    if (!m_model->filterText().isEmpty()) tvZakl->expandAll();
    if (currentLives)
        tvZakl->selectionModel()->setCurrentIndex(m_model->indexOf(st.current), QItemSelectionModel::NoUpdate);
    tvZakl->selectionModel()->select(sel, QItemSelectionModel::Select);
}

void TBookmarkPanel::afterChange() {
    adaptMenu();
    updateSaveAction();
    scheduleSave();
}

void TBookmarkPanel::Refresh() {
    const TViewState st = saveView();
    m_model->Reset();
    restoreView(st);
    afterChange();
}

void TBookmarkPanel::ChangeTree(const std::function<void()>& change) {
    const TViewState st = saveView();
    // The view is saved before the freeze, and the model is rebuilt after change. If change
    // throws, the view is still restored and the exception is rethrown to the caller.
    m_model->Freeze();
    try {
        change();
    } catch (...) {
        m_model->Reset();
        restoreView(st);
        afterChange();
        throw;
    }
    m_model->Reset();
    restoreView(st);
    afterChange();
}

void TBookmarkPanel::updateSaveAction() { acSaveZakl->setEnabled(m_session.bookmarks.revision != m_savedRevision); }

// --- saving ---

void TBookmarkPanel::scheduleSave() {
    // With nothing unsaved there is nothing to schedule.
    if (m_session.bookmarks.revision == m_savedRevision) return;
    m_deferred.Changed(m_session.bookmarks.revision, m_clock.elapsed());
    // m_deferred works out the delay from the revision and the elapsed time; a negative wait
    // starts no timer.
    const qint64 wait = m_deferred.WaitMs(m_clock.elapsed());
    if (wait >= 0) m_saveTimer->start(int(wait));
}

void TBookmarkPanel::onSaveTimer() {
    const qint64 now = m_clock.elapsed();
    // When the save is not yet due, the timer is restarted for the time still left.
    if (!m_deferred.Due(now)) {
        const qint64 wait = m_deferred.WaitMs(now);
        if (wait >= 0) m_saveTimer->start(int(wait));
        return;
    }
    // A tree that may not be written (a failed load not yet resolved) waits
    // for the reader's decision; nothing is written in its place.
    if (!MayWriteBookmarkFile(m_session)) return;
    if (!saveFile(true)) {
        m_deferred.Failed(now);
        // After a failed save, the retry waits at least one second.
        m_saveTimer->start(int(qMax<qint64>(m_deferred.WaitMs(now), 1000)));
    }
}

void TBookmarkPanel::StopDeferredSave() { m_saveTimer->stop(); }

void TBookmarkPanel::SaveIfPending() {
    // Stops the timer and writes a pending save at once, if writing is allowed.
    m_saveTimer->stop();
    if (m_deferred.Pending() && MayWriteBookmarkFile(m_session)) saveFile(true);
}

bool TBookmarkPanel::saveFile(bool quiet) {
    // Without a store nothing is written, and false is returned.
    if (!m_session.bookmarkStore) return false;
    try {
        const quint64 rev = m_session.bookmarkStore->Save();
        // The saved revision is the one the store reports having written, not necessarily the
        // tree's revision now.
        m_savedRevision = rev;
        m_deferred.Saved(rev);
        m_saveFailedShown = false;
        updateSaveAction();
        return true;
    } catch (const EVelmarError& e) {
        // The deferred save tells of a failure once until a save succeeds.
        if (!quiet || !m_saveFailedShown)
            tell(QStringLiteral("Не удалось сохранить закладки: %1\nФайл закладок остался прежним.").arg(e.message()));
        m_saveFailedShown = true;
        return false;
    }
}

bool TBookmarkPanel::SaveBookmarks() {
    if (!MayWriteBookmarkFile(m_session)) {
        tell(QStringLiteral("Файл закладок zvsearch.xml не был прочитан без ошибок и не будет перезаписан. "
                            "Закладки можно выгрузить в другой файл."));
        return false;
    }
    // An explicit save reports every failure, while the deferred save reports only the first one
    // until a save succeeds.
    return saveFile(false);
}

TTaskDone TBookmarkPanel::backupDone() {
    // The callback may run after the panel is gone; the guard then skips the message.
    QPointer<TBookmarkPanel> guard(this);
    return [guard](TTaskInfoItem& t) {
        if (guard && t.errors)
            guard->tell(QStringLiteral("Не удалось сохранить резервную копию закладок: %1").arg(t.problem));
    };
}

void TBookmarkPanel::BackupAfterAddition() {
    try {
        QueueBookmarkBackupAfterAddition(m_session, backupDone());
    } catch (const EVelmarError& e) {
        tell(QStringLiteral("Не удалось сохранить резервную копию закладок: %1").arg(e.message()));
    }
}

bool TBookmarkPanel::WriteBackup() {
    try {
        return QueueBookmarkBackup(m_session, backupDone());
    } catch (const EVelmarError& e) {
        tell(QStringLiteral("Не удалось сохранить резервную копию закладок: %1").arg(e.message()));
        return false;
    }
}

// --- adding and editing ---

TBookmarkNode* TBookmarkPanel::AddBookmark(bool ask) {
    QString selection;
    const int id = CurrentArticle ? CurrentArticle(selection) : 0;
    return AddBookmarkFor(id, selection, ask && m_session.params.EditNewZakl, noddown());
}

TBookmarkNode* TBookmarkPanel::AddBookmarkFor(int articleId, const QString& selection, bool ask,
                                              TBookmarkNode* node) {
    // An id below 1 means there is no article, so nothing is added.
    if (articleId < 1) return nullptr;
    std::function<bool(TBookmarkFields&)> edit;
    if (ask) {
        edit = [this, articleId](TBookmarkFields& f) {
            TBookmarkItem probe;
            probe.shlokaid = articleId;
            // The editor is first filled from a blank record with the article's id, then given the
            // proposed fields. Cancel or an empty name returns false to AddBookmarkAction.
            m_editor->FillFrom(probe);
            // The title as the reader sees it (the file keeps no "_" in names).
            f.name.replace(u'_', u' ');
            m_editor->SetFields(f);
            m_editor->setWindowTitle(QStringLiteral("Добавление закладки"));
            // The creation label is hidden, since the record does not exist yet.
            m_editor->lbCreated->hide();
            if (!ExecEditor(*m_editor)) return false;
            f = m_editor->Fields();
            return !f.name.trimmed().isEmpty();
        };
    }
    const TAddOutcome out = AddBookmarkAction(m_session.bookmarks, m_session.articleLookup, node, articleId,
                                              selection, AskDuplicate, edit);
    // When the reader chose to edit a duplicate, that bookmark's editor opens instead of adding a
    // new one.
    if (out.toEdit) {
        EditBookmark(out.toEdit);
        return nullptr;
    }
    if (!out.added) return nullptr;
    // Names keep no "_": the file reads every "_" back as a blank.
    out.added->record->name.replace(u'_', u' ');
    // The model is rebuilt first, so the target can then be expanded and the new node selected
    // through fresh indexes.
    Refresh();
    if (out.target) tvZakl->expand(m_model->indexOf(out.target));
    SelectNode(out.added);
    Q_EMIT bookmarksOfArticleChanged(articleId);
    BackupAfterAddition();
    return out.added;
}

TBookmarkNode* TBookmarkPanel::AddArticles(const std::vector<TArticleRef>& refs, TBookmarkNode* node) {
    if (refs.empty()) return nullptr;
    // DropArticles returns the folder it filled, which is expanded after the refresh. Every
    // article involved is signalled.
    TBookmarkNode* folder = DropArticles(m_session.bookmarks, m_session.articleLookup, node, refs);
    Refresh();
    if (folder) tvZakl->expand(m_model->indexOf(folder));
    for (const TArticleRef& r : refs) Q_EMIT bookmarksOfArticleChanged(r.articleId);
    BackupAfterAddition();
    return folder;
}

TBookmarkNode* TBookmarkPanel::AddCategoryDialog(const QString& proposedName) {
    TBookmarkNode* node = noddown();
    // With no current node, the tree's default parent is used.
    if (!node) node = m_session.bookmarks.DefaultParent();
    TBookmarkItem probe;
    m_editor->FillFrom(probe);
    m_editor->setWindowTitle(QStringLiteral("Добавление категории"));
    m_editor->edName->setText(proposedName);
    m_editor->lbCreated->hide();
    if (!ExecEditor(*m_editor)) return nullptr;
    const TBookmarkFields f = m_editor->Fields();
    const QString name = CleanBookmarkName(f.name);
    // A name that is empty after cleaning adds no category.
    if (name.isEmpty()) return nullptr;
    TBookmarkNode* folder = AddCategoryToBookmarks(m_session.bookmarks, name, node, f.prior);
    if (!folder) return nullptr;
    folder->record->comment = CleanBookmarkText(f.comment);
    Refresh();
    if (node) tvZakl->expand(m_model->indexOf(node));
    SelectNode(folder);
    return folder;
}

bool TBookmarkPanel::EditBookmark(TBookmarkItem* r) {
    if (!r) {
        tell(QStringLiteral("Не выбрана категория для редактирования"));
        return false;
    }
    m_editor->FillFrom(*r);
    if (!ExecEditor(*m_editor)) return false;
    // The edited fields are applied, the tree is marked changed and the view rebuilt. Only a
    // bookmark, not a folder, signals its article.
    ApplyBookmarkFields(m_session.bookmarks, *r, m_editor->Fields());
    m_session.bookmarks.Changed();
    Refresh();
    if (r->IsBookmark()) Q_EMIT bookmarksOfArticleChanged(r->shlokaid);
    BackupAfterAddition();
    return true;
}

bool TBookmarkPanel::EditBookmarkByUid(int uid) {
    TBookmarkItem* r = m_session.bookmarks.FindBookmarkByUID(uid);
    // A record whose node is gone is not edited: its page is out of date.
    if (!r || r->deleted) return false;
    return EditBookmark(r);
}

// --- deleting, moving, copying ---

void TBookmarkPanel::DeleteSelected(bool fromKey) {
    TBookmarkNode* n = noddown();
    // Nothing happens for the root folder or with no current node. The current node is deleted
    // together with the selection, even if it is not selected.
    if (!n || n->IsRootFolder()) return;
    if (!AskYesNo(QStringLiteral("Удалить выделенные закладки?"), QStringLiteral("Внимание"))) return;
    if (!n->children.empty() &&
        !AskYesNo(QStringLiteral("У этой категории есть внутренние закладки. Удалить с ними?"), QStringLiteral("Вопрос")))
        return;
    std::vector<TBookmarkNode*> nodes = selectedNodes();
    if (std::find(nodes.begin(), nodes.end(), n) == nodes.end()) nodes.push_back(n);
    // Only a Delete-key deletion picks a node to select afterwards, and it is picked before
    // anything is removed.
    TBookmarkNode* next = fromKey ? NodeAfterDelete(m_session.bookmarks, n) : nullptr;
    // The node to select next must outlive the deletion.
    for (TBookmarkNode* d : nodes)
        while (next && TBookmarkTree::IsAncestorOrSelf(d, next)) next = next->parent;
    try {
        // ChangeTree restores the view even when DeleteNodes throws; the error is reported here.
        ChangeTree([&] { m_session.bookmarks.DeleteNodes(nodes); });
    } catch (const EVelmarError&) {
        tell(QStringLiteral("Ошибка при удалении закладки"));
    }
    if (next) SelectNode(next);
    if (fromKey) tvZakl->setFocus();
    // -1 signals a change without naming the articles.
    Q_EMIT bookmarksOfArticleChanged(-1);
}

void TBookmarkPanel::Move(int how) {
    TBookmarkNode* n = noddown();
    if (!n) return;
    TBookmarkTree& t = m_session.bookmarks;
    bool moved = false;
    ChangeTree([&] { moved = how == 0 ? MoveUp(t, n) : how == 1 ? MoveDown(t, n) : MoveLevelUp(t, n); });
    if (!moved) return;
    // After a move, only the moved node stays selected.
    tvZakl->selectionModel()->clearSelection();
    SelectNode(n);
    Q_EMIT bookmarksOfArticleChanged(-1);
}

void TBookmarkPanel::CopyOrCut(bool cut) {
    TBookmarkNode* n = noddown();
    // Copy accepts any current node, including none. Cut refuses no node and refuses the root.
    if (cut && (!n || n->IsRootFolder())) return;
    try {
        // The branch goes to a clipboard file in the program folder, and Paste reads it back from
        // there.
        CopyBranch(m_session.bookmarks, n, ClipboardFile(m_session.folders.program), m_session.articleLookup, cut);
    } catch (const EVelmarError& e) {
        tell(e.message());
        return;
    }
    // The cut mark is drawn, the tree itself is unchanged.
    Refresh();
}

void TBookmarkPanel::Paste() {
    TPasteResult r = TPasteResult::Empty;
    TBookmarkNode* target = noddown();
    try {
        ChangeTree([&] {
            r = PasteBranch(m_session.bookmarks, target, ClipboardFile(m_session.folders.program),
                            m_session.articleLookup);
        });
    } catch (const EVelmarError& e) {
        tell(e.message());
        return;
    }
    // Empty means the clipboard file held nothing. Refused means a cut branch would land inside
    // itself.
    if (r == TPasteResult::Empty) {
        tell(QStringLiteral("Буфер обмена пуст!"));
        return;
    }
    if (r == TPasteResult::Refused) {
        tell(QStringLiteral("Вырезанную ветку нельзя вставить в неё саму или в её внутренние закладки."));
        return;
    }
    afterPaste(target);
}

void TBookmarkPanel::afterPaste(TBookmarkNode* target) {
    // Runs after ChangeTree has rebuilt the view. It marks the tree changed, updates the save
    // state, expands the target, queues a backup and signals.
    m_session.bookmarks.Changed();
    updateSaveAction();
    scheduleSave();
    if (target) tvZakl->expand(m_model->indexOf(target));
    BackupAfterAddition();
    Q_EMIT bookmarksOfArticleChanged(-1);
}

void TBookmarkPanel::Sort(TSortRule rule, bool recursive) {
    TBookmarkNode* n = noddown();
    ChangeTree([&] {
        // Marking the tree changed inside the change lets the rebuild that follows show the
        // unsaved state.
        SortBranch(m_session.bookmarks, n, rule, recursive);
        m_session.bookmarks.Changed();
    });
}

// --- opening ---

void TBookmarkPanel::OpenBookmark(TBookmarkNode* node) {
    // Folders, and records without an article id, are not opened.
    if (!node || !node->record || node->record->shlokaid <= 0) return;
    const TBookmarkItem* before = m_model->openedBookmark;
    m_model->openedBookmark = node->record;
    // Both the previously opened record and the new one get a FontRole change, so the bold moves;
    // a record with no assigned node is skipped.
    for (const TBookmarkItem* r : {before, static_cast<const TBookmarkItem*>(node->record)}) {
        if (!r || !r->assigned) continue;
        const QModelIndex i = m_model->indexOf(r->assigned);
        if (i.isValid()) Q_EMIT m_model->dataChanged(i, i, {Qt::FontRole});
    }
    Q_EMIT openArticle(node->record->shlokaid);
}

void TBookmarkPanel::OpenInEncyclopedia() {
    TBookmarkNode* n = noddown();
    if (!n || !n->IsBookmark()) return;
    const QString name = GetWikiArtName(*n->record, m_session.articleLookup);
    // An empty encyclopedia name opens nothing.
    if (!name.isEmpty()) QDesktopServices::openUrl(QUrl(WikiPageAddress(m_session.params, name)));
}

// --- files ---

QString TBookmarkPanel::fileName(const QString& caption, const QString& filter, const QString& dir, bool save) {
    return AskFileName ? AskFileName(caption, filter, dir, save) : QString();
}

void TBookmarkPanel::ExportXml(bool wholeTree) {
    const QString path = fileName(QStringLiteral("Сохранить закладки"), kXmlFilter, QString(), true);
    if (path.isEmpty()) return;
    try {
        // With wholeTree set, null is passed instead of the current node.
        Tree2XML(m_session.bookmarks, wholeTree ? nullptr : noddown(), path, m_session.articleLookup);
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
}

void TBookmarkPanel::ExportBranch(const QString& caption, const QString& filter,
                                  QByteArray (*make)(const TBookmarkTree&, const TBookmarkNode*,
                                                     const TZvParameters&, const TArticleLookup&)) {
    const QString path = fileName(caption, filter, QString(), true);
    if (path.isEmpty()) return;
    try {
        // make turns the current branch into bytes, which are written in one go; any error is
        // shown.
        writeWholeFile(path, make(m_session.bookmarks, noddown(), m_session.params, m_session.articleLookup));
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
}

void TBookmarkPanel::ExportFirefox() {
    ExportBranch(QStringLiteral("Сохранить в формате Mozilla Firefox"), kFirefoxFilter, Tree2FireFox);
}

void TBookmarkPanel::CopyContents(const TContentsNode* node) {
    try {
        CopyContentsBranch(m_session.soder, node, ClipboardFile(m_session.folders.program), m_session.articleLookup);
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
}

void TBookmarkPanel::ExportContentsFirefox(const TContentsNode* node) {
    const QString path = fileName(QStringLiteral("Сохранить в формате Mozilla Firefox"), kFirefoxFilter, QString(), true);
    if (path.isEmpty()) return;
    try {
        writeWholeFile(path, ContentsTree2FireFox(m_session.soder, node, m_session.params, m_session.articleLookup));
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
}

void TBookmarkPanel::ExportXbel() { ExportBranch(QStringLiteral("Сохранить в формате XBEL"), kXbelFilter, Tree2Xbel); }

void TBookmarkPanel::ImportXbel() {
    const QString path = fileName(QStringLiteral("Загрузить из файла XBEL"), kXbelFilter, QString(), false);
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        tell(QStringLiteral("Не удалось прочитать файл %1").arg(path));
        return;
    }
    TBookmarkNode* parent = noddown();
    try {
        const TXbelImport r = Xbel2Tree(m_session.bookmarks, f.readAll(), parent, m_session.articleLookup, path);
        // Bookmarks whose article is not found are skipped, and their count is reported.
        if (r.skipped > 0)
            tell(QStringLiteral("Не найдены статьи для %1 закладок; они не добавлены.").arg(r.skipped));
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
    // The tree is marked changed and rebuilt even when the import threw.
    m_session.bookmarks.Changed();
    Refresh();
    BackupAfterAddition();
    Q_EMIT bookmarksOfArticleChanged(-1);
}

void TBookmarkPanel::LoadFromFile(bool fromBackup) {
    // The backup file dialog opens in the program folder's reservedata.
    const QString dir = fromBackup ? m_session.folders.program + QStringLiteral("reservedata") : QString();
    const QString path = fileName(fromBackup ? QStringLiteral("Загрузить из копии автосохранения")
                                             : QStringLiteral("Загрузить из файла"),
                                  kXmlFilter, dir, false);
    if (path.isEmpty()) return;
    try {
        XML2TreeFile(m_session.bookmarks, path, noddown(), m_session.articleLookup);
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
    m_session.bookmarks.Changed();
    Refresh();
    BackupAfterAddition();
    Q_EMIT bookmarksOfArticleChanged(-1);
}

// --- statistics ---

void TBookmarkPanel::ShowSourceStatistics() {
    // SourceStatisticsDialog returns null when the current node is a bookmark. The dialog is
    // deleted after exec.
    if (QDialog* d = SourceStatisticsDialog()) {
        d->exec();
        delete d;
    }
}

QDialog* TBookmarkPanel::SourceStatisticsDialog() {
    TBookmarkNode* n = noddown();
    if (n && !n->IsFolder()) return nullptr;
    const std::vector<TSourceCount> lines = SourceStatistics(m_session.bookmarks, n, m_session.articleLookup);
    auto* d = new QDialog(this);
    d->setObjectName(QStringLiteral("fmSourceStatistics"));
    d->setWindowTitle(QStringLiteral("Статистика по источникам"));
    auto* lay = new QVBoxLayout(d);
    auto* list = new QListWidget(d);
    // used gathers the book ids of all counted sources. The search button passes them on, so the
    // search can leave those books out.
    QSet<qint32> used;
    for (const TSourceCount& c : lines) {
        list->addItem(c.line);
        used.insert(c.idbook);
    }
    lay->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, d);
    QPushButton* search = buttons->addButton(QStringLiteral(" Поиск статей по остальным источникам"),
                                             QDialogButtonBox::ActionRole);
    search->setObjectName(QStringLiteral("btSearchOtherSources"));
    // The dialog accepts first, then the search runs on its own copy of the used book ids.
    connect(search, &QPushButton::clicked, d, [this, d, used] {
        d->accept();
        if (SearchOtherSources) SearchOtherSources(used);
    });
    connect(buttons, &QDialogButtonBox::rejected, d, &QDialog::reject);
    lay->addWidget(buttons);
    d->resize(420, 360);
    return d;
}

bool TBookmarkPanel::LinkArticles() {
    QList<int> ids;
    // Collects the distinct article ids of the selected bookmarks, in selection order.
    for (const TBookmarkNode* n : selectedNodes())
        if (n->record && n->IsBookmark() && n->record->shlokaid > 0 && !ids.contains(n->record->shlokaid))
            ids << n->record->shlokaid;
    if (ids.isEmpty()) return false;
    // The second selected article is the target. With only one selected, the open article becomes
    // the target, unless it is the same article.
    int target = ids.value(1, -1);
    if (target < 1 && CurrentArticle) {
        QString selection;
        const int current = CurrentArticle(selection);
        if (current > 0 && current != ids[0]) target = current;
    }
    TCorpus& corpus = *m_session.corpus;
    TfmiLinkEdit d(corpus, this);
    d.ShowMessage = [this](const QString& m) { tell(m); };
    d.Clear();
    d.SetSource(ids[0], true);
    // Check hands the dialog's values and source to LinkRefusal over the same corpus.
    d.Check = [&corpus](const TLinkDialogValues& v, int source) { return LinkRefusal(corpus, source, v); };
    if (target > 0) d.frTarget->SetArticleID(target);
    // With no dialog callback, or a cancel, no link is added.
    if (!ExecLinkDialog || !ExecLinkDialog(d)) return false;
    const int from = d.sourceId();
    const TLinkDialogValues v = d.values();
    bool added = false;
    try {
        added = AddArticleLink(corpus, from, v);
    } catch (const EVelmarError& e) {
        tell(e.message());
    }
    if (added) Q_EMIT articleLinksChanged(from, v.target);
    return added;
}

// --- search results ---

int TBookmarkPanel::CopyResultsToBookmarks(const std::vector<int>& articleIds, const QString& query) {
    if (articleIds.empty()) return 0;
    TBookmarkNode* folder = AddCategoryDialog(query);
    if (!folder) return 0;
    const int n = velmar::CopyResultsToBookmarks(m_session.bookmarks, m_session.articleLookup, folder, articleIds);
    Refresh();
    tvZakl->expand(m_model->indexOf(folder));
    BackupAfterAddition();
    Q_EMIT bookmarksOfArticleChanged(-1);
    return n;
}

// --- drops from other programs ---

Qt::DropAction TBookmarkPanel::DropEffect(Qt::DropActions allowed, Qt::KeyboardModifiers keys) {
    // Ctrl+Shift asks for a link, Ctrl for a copy and Shift for a move, each only if allowed. With
    // no keys held, the first allowed action of move, copy and link is taken. For example,
    // copy|link allowed with no keys gives copy, and Shift with only copy allowed gives
    // IgnoreAction.
    const bool shift = keys & Qt::ShiftModifier, ctrl = keys & Qt::ControlModifier;
    auto only = [allowed](Qt::DropAction a) { return allowed & a ? a : Qt::IgnoreAction; };
    if (ctrl && shift) return only(Qt::LinkAction);
    if (ctrl) return only(Qt::CopyAction);
    if (shift) return only(Qt::MoveAction);
    for (Qt::DropAction a : {Qt::MoveAction, Qt::CopyAction, Qt::LinkAction})
        if (allowed & a) return a;
    return Qt::IgnoreAction;
}

int TBookmarkPanel::DropSelection(TBookmarkNode* target) {
    const std::vector<TBookmarkNode*> nodes = selectedNodes();
    // With nothing selected, nothing moves.
    if (nodes.empty()) return 0;
    int moved = 0;
    ChangeTree([&] { moved = DropNodes(m_session.bookmarks, nodes, target); });
    if (moved > 0) Q_EMIT bookmarksOfArticleChanged(-1);
    return moved;
}

bool TBookmarkPanel::IsInnerDrag(const QMimeData* data) {
    // A drag from this program's own views carries one of four private formats.
    return data && (data->hasFormat(TBookmarkModel::kNodesFormat) || data->hasFormat(kResultsDragFormat) ||
                    data->hasFormat(kContentsDragFormat) || data->hasFormat(kBookmarkSetDragFormat));
}

bool TBookmarkPanel::DropInner(const QMimeData* data, TBookmarkNode* target) {
    if (!data) return false;
    // Each inner format is consumed even if it cannot be decoded, so it never falls through to the
    // outside-drop handling.
    if (data->hasFormat(kResultsDragFormat)) {
        if (const std::optional<TResultDrag> drag = DecodeResultDrag(data->data(kResultsDragFormat)))
            DropResults(*drag, target);
        return true;
    }
    if (data->hasFormat(kContentsDragFormat)) {
        if (const TContentsNode* n = DecodeContentsDrag(m_session.soder, data->data(kContentsDragFormat)))
            DropContentsNode(n, target);
        return true;
    }
    if (data->hasFormat(kBookmarkSetDragFormat)) {
        const QString xml = QString::fromUtf8(data->data(kBookmarkSetDragFormat));
        if (!xml.isEmpty() && DropBookmarkSet) DropBookmarkSet(xml, target);
        return true;
    }
    if (data->hasFormat(TBookmarkModel::kNodesFormat)) {
        DropSelection(target);
        return true;
    }
    return false;
}

int TBookmarkPanel::DropResults(const TResultDrag& drag, TBookmarkNode* target) {
    // Flat results become bookmarks through AddArticles, and the count is the growth in node
    // count. With fromTree set, the groups keep their structure through DropResultTree.
    if (!drag.fromTree) {
        std::vector<TArticleRef> refs;
        for (const TResultGroup& g : drag.groups) refs.insert(refs.end(), g.results.begin(), g.results.end());
        const int before = m_session.bookmarks.NodeCount();
        AddArticles(refs, target);
        return m_session.bookmarks.NodeCount() - before;
    }
    const int made = DropResultTree(m_session.bookmarks, m_session.articleLookup, target, drag.groups);
    if (made == 0) return 0;
    Refresh();
    if (target) tvZakl->expand(m_model->indexOf(target));
    BackupAfterAddition();
    Q_EMIT bookmarksOfArticleChanged(-1);
    return made;
}

bool TBookmarkPanel::DropContentsNode(const TContentsNode* node, TBookmarkNode* target) {
    if (!node) return false;
    // The wait cursor is restored before any message, whichever step failed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString clipboard = ClipboardFile(m_session.folders.program);
    TPasteResult r = TPasteResult::Empty;
    QString failure;
    try {
        // The contents branch goes through the same clipboard file that copy and paste use, and it
        // replaces what was there.
        CopyContentsBranch(m_session.soder, node, clipboard, m_session.articleLookup);
        ChangeTree([&] { r = PasteBranch(m_session.bookmarks, target, clipboard, m_session.articleLookup); });
    } catch (const EVelmarError& e) {
        failure = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!failure.isEmpty()) {
        tell(failure);
        return false;
    }
    if (r != TPasteResult::Pasted) return false;
    afterPaste(target);
    return true;
}

bool TBookmarkPanel::IsOutsideDrop(const QMimeData* data) {
    if (!data) return false;
    // Plain text, HTML and URL formats count as a drop from another program.
    for (const char* f : {"text/plain", "text/html", "text/uri-list", "text/x-moz-url"})
        if (data->hasFormat(QLatin1String(f))) return true;
    return false;
}

// --- keys and mouse ---

bool TBookmarkPanel::eventFilter(QObject* watched, QEvent* e) {
    const bool inner = (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop) &&
                       IsInnerDrag(static_cast<QDropEvent*>(e)->mimeData());
    // Inner drags are handled entirely here. On drop, DropInner acts on the node under the
    // pointer, or on null when the pointer is over empty space.
    if (watched == tvZakl->viewport() && inner) {
        auto* d = static_cast<QDropEvent*>(e);
        if (e->type() == QEvent::Drop) {
            const QModelIndex at = tvZakl->indexAt(d->position().toPoint());
            DropInner(d->mimeData(), m_model->nodeOf(at));
        }
        // Told "copied": the view itself never removes rows after a drag.
        d->setDropAction(Qt::CopyAction);
        d->accept();
        return true;
    }
    if (watched == tvZakl->viewport() && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
        auto* d = static_cast<QDragMoveEvent*>(e);
        // Data from outside gets its action from DropEffect, and anything else is refused.
        const Qt::DropAction effect = IsOutsideDrop(d->mimeData())
                                          ? DropEffect(d->possibleActions(), d->modifiers())
                                          : Qt::IgnoreAction;
        if (effect == Qt::IgnoreAction) {
            d->ignore();
        } else {
            d->setDropAction(effect);
            d->accept();
        }
        return true;
    }
    if (watched == tvZakl->viewport() && e->type() == QEvent::Drop) {
        auto* d = static_cast<QDropEvent*>(e);
        const Qt::DropAction effect = IsOutsideDrop(d->mimeData())
                                          ? DropEffect(d->possibleActions(), d->modifiers())
                                          : Qt::IgnoreAction;
        if (effect == Qt::IgnoreAction) {
            d->ignore();
            return true;
        }
        // The bookmark is for the open article, in the folder of the node
        // under the pointer; what was dropped only says "here". The source
        // is told "copied", so it never deletes what was dragged.
        const QModelIndex at = tvZakl->indexAt(d->position().toPoint());
        if (at.isValid())
            tvZakl->setCurrentIndex(at);
        else
            tvZakl->selectionModel()->clear();
        // A move is reported as a copy, so the source keeps what it dragged.
        d->setDropAction(effect == Qt::MoveAction ? Qt::CopyAction : effect);
        d->accept();
        // AddBookmark(true) also opens the editor when EditNewZakl is set.
        AddBookmark(true);
        return true;
    }
    if (watched == tvZakl->viewport() && e->type() == QEvent::MouseButtonPress) {
        // A press on empty space leaves no node to act on.
        auto* m = static_cast<QMouseEvent*>(e);
        if (!tvZakl->indexAt(m->position().toPoint()).isValid()) {
            tvZakl->selectionModel()->clear();
            adaptMenu();
        }
    }
    if (watched == tvZakl && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // The keypad modifier is ignored, so the keypad Delete and Enter keys behave like the main
        // ones.
        const auto mods = k->modifiers() & ~Qt::KeypadModifier;
        switch (k->key()) {
        case Qt::Key_Delete:
            if (mods == Qt::NoModifier) {
                DeleteSelected(true);
                return true;
            }
            break;
        case Qt::Key_Insert:
            if (mods == Qt::NoModifier) {
                AddCategoryDialog();
                return true;
            }
            // Insert adds a category, while Shift+Insert adds a bookmark for the open article.
            if (mods == Qt::ShiftModifier) {
                AddBookmark(true);
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods == Qt::NoModifier) {
                OpenBookmark(noddown());
                return true;
            }
            break;
        case Qt::Key_C:
        case Qt::Key_X:
        case Qt::Key_V:
            // Only plain Ctrl counts, so Ctrl+Shift+C and similar keys pass through.
            if (mods == Qt::ControlModifier) {
                if (k->key() == Qt::Key_V)
                    Paste();
                else
                    CopyOrCut(k->key() == Qt::Key_X);
                return true;
            }
            break;
        default:
            break;
        }
    }
    // Everything not handled above goes on as usual, including a mouse press after the selection
    // was cleared.
    return QWidget::eventFilter(watched, e);
}

}  // namespace velmar::ui
