/*
 * Shows the session's podborka as a list with checkboxes and routes every command (add, edit,
 * delete, open, load, export) to the TPodborka the session owns. Each command changes the model
 * first and then calls Refresh, which rebuilds the whole list from it; m_filling keeps the rebuild
 * from being written back as user edits. Dialogs and links to the host window are std::function
 * members that the constructor fills with plain Qt dialogs or no-op defaults, and the host can
 * replace them. Exports use only checked items, and errors of type EVelmarError end up in a
 * message through tell. Signals such as articleChanged, switchOn, openArticle and showPodborka
 * tell the host what changed.
 */
#include "ui/podborka_panel.h"

#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_xml.h"
#include "bookmarks/office_convert.h"
#include "bookmarks/podborka.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "shell/exit_rules.h"
#include "shell/session.h"
#include "ui/ask_three_answers.h"
#include "ui/new_action.h"
#include "ui/bookmark_panel.h"
#include "ui/edit_bookmark_dialog.h"
#include "ui/podborka_params_dialog.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmar::ui {

namespace {

// File-dialog filters; the matching default suffix is passed separately to AskFileName.
const QString kXmlFilter = QStringLiteral("Файлы формата XML (*.xml)");
const QString kFirefoxFilter = QStringLiteral("Формат закладок FireFox (*.html)");
const QString kHtmlFilter = QStringLiteral("HTML-файл (*.html)");
const QString kTextFilter = QStringLiteral("Текстовый файл (*.txt)");
const QString kCsvFilter = QStringLiteral("Таблица CSV (*.csv)");

// The cite the editor proposes: the item's own, or the selection when the
// item has none; a selection the cite does not hold yet is appended, so a
// cite the reader wrote is never replaced unseen.
QString proposedCite(const QString& cite, const QString& selection) {
    // Examples: cite "abc" with selection " b " gives "abc" (already held); a blank cite with "x"
    // gives "x"; cite "abc" with "def" gives "abc def".
    const QString sel = selection.trimmed();
    if (sel.isEmpty() || cite.contains(sel)) return cite;
    if (cite.trimmed().isEmpty()) return sel;
    return cite + u' ' + sel;
}

}  // namespace

// The hooks are set before the dialogs and the UI are built. buildUi must come before Refresh,
// which uses lbPodborka and the actions.
TPodborkaPanel::TPodborkaPanel(TSession& session, QWidget* parent) : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("PodborkaPanel"));
    ShowMessage = [this](const QString& t) { QMessageBox::warning(this, QStringLiteral("Внимание"), t); };
    AskYesNo = [this](const QString& text, const QString& caption) {
        return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    // Returns "" on cancel or when no file was chosen, and every caller treats "" as "stop".
    AskFileName = [this](const QString& caption, const QString& filter, const QString& suffix, bool save) {
        QFileDialog d(this, caption, QString(), filter);
        d.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        d.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        d.setDefaultSuffix(suffix);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
    };
    AskText = [this](const QString& caption, const QString& prompt, QString& value) {
        bool ok = false;
        value = QInputDialog::getText(this, caption, prompt, QLineEdit::Normal, value, &ok);
        return ok;
    };
    // Callers read the answer as 0 = cancel, 2 = clear first, anything else = add. When this hook
    // is unset they use 1 and simply add.
    AskAddOrClear = [this] {
        TfmAskWithThreeAnswers ask(this);
        ask.SetModePodborka();
        ask.exec();
        return ask.klickid;
    };
    ExecEditor = [](TfmEditBookmark& d) { return d.exec() == QDialog::Accepted; };
    // The dialog shows what it was left with (its choices stay), not the
    // maker's defaults.
    ParamsDialog = [this](TPodborkaChoices& c) {
        // m_params is one dialog reused on every call, so the choices made last time are shown
        // again and stay after a cancel.
        if (m_params->exec() != QDialog::Accepted) return false;
        c = m_params->Choices();
        return true;
    };
    // With this default AddOpenArticle does nothing (id 0) and EditItem proposes no selection
    // until the host sets a real lookup.
    CurrentArticle = [](QString&) { return 0; };
    CurrentSearchText = [] { return QString(); };
    // The program is started detached, not waited for. A false result means it could not be
    // started.
    OpenInWriter = [](const QString& program, const QString& file) {
        return QProcess::startDetached(program, {QStringLiteral("--writer"), file});
    };

    // The editor and the params dialog are children of the panel and are reused on every call
    // instead of being created per call.
    m_editor = new TfmEditBookmark(m_session.params.pr, this);
    m_params = new TfmPodborkaParams(this);
    buildUi();
    Refresh();
}

TPodborkaPanel::~TPodborkaPanel() = default;

// The list lives in the session; the panel keeps no copy, so every command here acts on the shared
// object.
TPodborka& TPodborkaPanel::podborka() const { return m_session.podborka; }

// Empty text is dropped, so callers can pass Notes() or an error message without checking whether
// it is empty.
void TPodborkaPanel::tell(const QString& text) {
    if (ShowMessage && !text.isEmpty()) ShowMessage(text);
}

QString TPodborkaPanel::fileName(const QString& caption, const QString& filter, const QString& suffix, bool save) {
    return AskFileName ? AskFileName(caption, filter, suffix, save) : QString();
}

void TPodborkaPanel::buildUi() {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);

    // Each action is made through NewAction with the panel as owner. The slot type is left generic
    // so that any lambda fits.
    auto act = [this](const QString& text, QStyle::StandardPixmap icon, auto slot) {
        return NewAction(this, text, icon, slot);
    };
    acMakePodborka = act(QStringLiteral("В окно системы"), QStyle::SP_FileDialogContentsView, [this] { ShowInTab(); });
    acMakePodborka->setToolTip(QStringLiteral("Сформировать подборку"));
    acSavePodborkaWord = act(QStringLiteral("В формате Word"), QStyle::SP_FileIcon, [this] { SaveWriter(); });
    acSavePodborkaWord->setToolTip(QStringLiteral("Открыть подборку в LibreOffice Writer"));
    acSavePodborkaHTML = act(QStringLiteral("В формате HTML"), QStyle::SP_FileIcon, [this] { SaveHtml(); });
    acSavePodborkaXML = act(QStringLiteral("В формате XML"), QStyle::SP_FileIcon, [this] { SaveXml(); });
    acSavePodborkaFirefox =
        act(QStringLiteral("В формате закладок Firefox"), QStyle::SP_FileIcon, [this] { SaveFirefox(); });
    acSavePodborkaTxt = act(QStringLiteral("В формате TXT"), QStyle::SP_FileIcon, [this] { SaveText(); });
    acSavePodborkaCsv = act(QStringLiteral("В формате CSV"), QStyle::SP_FileIcon, [this] { SaveCsv(); });
    // The main save button does the same as "В окно системы"; the specific formats are reached
    // through its drop-down menu.
    acSavePodborka = act(QStringLiteral("Сохранить подборку"), QStyle::SP_DialogSaveButton, [this] { ShowInTab(); });
    acSavePodborka->setToolTip(QStringLiteral("Сформировать подборку в различных форматах"));
    acOpenPodborkaXML = act(QStringLiteral("Загрузить подборку из XML"), QStyle::SP_DialogOpenButton, [this] { LoadXml(); });
    acOpenPodborkaXML->setToolTip(QStringLiteral("Загрузить подборку из файла XML"));
    acClearPodborka = act(QStringLiteral("Очистить список подборки"), QStyle::SP_DialogResetButton, [this] { Clear(); });
    acCopyPodborkaToZakladki =
        act(QStringLiteral("Копировать подборку в закладки"), QStyle::SP_DirLinkIcon, [this] { CopyToBookmarks(); });
    acAddToPodborka = act(QStringLiteral("Добавить в подборку"), QStyle::SP_FileDialogNewFolder, [this] { AddOpenArticle(); });
    acAddToPodborka->setToolTip(QStringLiteral("Добавить открытую статью в подборку"));
    acAddToPodborka->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    acAddToPodborka->setShortcutContext(Qt::WindowShortcut);
    acDeletePodborka =
        act(QStringLiteral("Удалить выделенные элементы подборки "), QStyle::SP_TrashIcon, [this] { DeleteSelected(); });
    acEditPodborkaElement = act(QStringLiteral("Редактировать элемент подборки"), QStyle::SP_FileDialogDetailedView,
                                [this] { EditItem(lbPodborka->currentRow()); });
    // Each action gets its member name as its object name. The last branch is the fallback, so an
    // action added to this list without its own branch would be named acEditPodborkaElement.
    for (QAction* a : {acSavePodborka, acMakePodborka, acSavePodborkaWord, acSavePodborkaHTML, acSavePodborkaXML,
                       acSavePodborkaFirefox, acSavePodborkaTxt, acSavePodborkaCsv, acOpenPodborkaXML,
                       acClearPodborka, acCopyPodborkaToZakladki, acAddToPodborka, acDeletePodborka,
                       acEditPodborkaElement})
        a->setObjectName(a == acSavePodborka             ? QStringLiteral("acSavePodborka")
                         : a == acMakePodborka           ? QStringLiteral("acMakePodborka")
                         : a == acSavePodborkaWord       ? QStringLiteral("acSavePodborkaWord")
                         : a == acSavePodborkaHTML       ? QStringLiteral("acSavePodborkaHTML")
                         : a == acSavePodborkaXML        ? QStringLiteral("acSavePodborkaXML")
                         : a == acSavePodborkaFirefox    ? QStringLiteral("acSavePodborkaFirefox")
                         : a == acSavePodborkaTxt        ? QStringLiteral("acSavePodborkaTxt")
                         : a == acSavePodborkaCsv        ? QStringLiteral("acSavePodborkaCsv")
                         : a == acOpenPodborkaXML        ? QStringLiteral("acOpenPodborkaXML")
                         : a == acClearPodborka          ? QStringLiteral("acClearPodborka")
                         : a == acCopyPodborkaToZakladki ? QStringLiteral("acCopyPodborkaToZakladki")
                         : a == acAddToPodborka          ? QStringLiteral("acAddToPodborka")
                         : a == acDeletePodborka         ? QStringLiteral("acDeletePodborka")
                                                         : QStringLiteral("acEditPodborkaElement"));

    tbPodborka = new QToolBar(this);
    tbPodborka->setObjectName(QStringLiteral("tbPodborka"));
    tbPodborka->setIconSize(QSize(16, 16));
    btSavePodborka = new QToolButton(tbPodborka);
    btSavePodborka->setDefaultAction(acSavePodborka);
    auto* saveMenu = new QMenu(btSavePodborka);
    for (QAction* a : {acMakePodborka, acSavePodborkaWord, acSavePodborkaHTML, acSavePodborkaXML,
                       acSavePodborkaFirefox, acSavePodborkaTxt, acSavePodborkaCsv})
        saveMenu->addAction(a);
    btSavePodborka->setMenu(saveMenu);
    // In MenuButtonPopup mode the main part of the button triggers acSavePodborka and the arrow
    // opens saveMenu.
    btSavePodborka->setPopupMode(QToolButton::MenuButtonPopup);
    tbPodborka->addWidget(btSavePodborka);
    for (QAction* a : {acOpenPodborkaXML, acClearPodborka, acCopyPodborkaToZakladki, acAddToPodborka,
                       acDeletePodborka, acEditPodborkaElement})
        tbPodborka->addAction(a);
    lay->addWidget(tbPodborka);

    lbPodborka = new QListWidget(this);
    lbPodborka->setObjectName(QStringLiteral("lbPodborka"));
    lbPodborka->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lbPodborka->setTextElideMode(Qt::ElideRight);
    // Drops have to be accepted on the viewport, where the drag events arrive. The filter on the
    // viewport handles drags; the one on the list handles the Delete key.
    lbPodborka->setAcceptDrops(true);
    lbPodborka->viewport()->setAcceptDrops(true);
    lbPodborka->viewport()->installEventFilter(this);
    lbPodborka->installEventFilter(this);
    // A right click shows these four actions as the context menu.
    lbPodborka->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (QAction* a : {acEditPodborkaElement, acDeletePodborka, acCopyPodborkaToZakladki, acClearPodborka})
        lbPodborka->addAction(a);
    lay->addWidget(lbPodborka, 1);

    connect(lbPodborka, &QListWidget::itemChanged, this, &TPodborkaPanel::onItemChanged);
    // onItemChanged sets cancelsingleclick when the click only toggled a checkbox. std::exchange
    // reads and resets the flag, so that click does not open the article but the next one does. A
    // plain click opens only when singleClickPodb is 0.
    connect(lbPodborka, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const bool toggled = std::exchange(cancelsingleclick, false);
        if (toggled || m_session.params.singleClickPodb != 0) return;
        OpenItem(lbPodborka->row(item));
    });
    // A double click clears any pending checkbox flag. dblClickOnPodb 1 edits the item; any other
    // value opens it.
    connect(lbPodborka, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        cancelsingleclick = false;
        if (m_session.params.dblClickOnPodb == 1)
            EditItem(lbPodborka->row(item));
        else
            OpenItem(lbPodborka->row(item));
    });
    connect(lbPodborka, &QListWidget::itemSelectionChanged, this, &TPodborkaPanel::updateActions);
}

void TPodborkaPanel::updateActions() {
    // The enabled state depends only on whether the list is empty, not on the selection. Load and
    // add stay enabled because they are the ways to fill an empty list.
    const bool any = !podborka().isEmpty();
    for (QAction* a : {acSavePodborka, acMakePodborka, acSavePodborkaWord, acSavePodborkaHTML, acSavePodborkaXML,
                       acSavePodborkaFirefox, acSavePodborkaTxt, acSavePodborkaCsv, acDeletePodborka,
                       acCopyPodborkaToZakladki, acEditPodborkaElement, acClearPodborka})
        a->setEnabled(any);
    btSavePodborka->setEnabled(any);
}

void TPodborkaPanel::Refresh() {
    // setCheckState below fires itemChanged, and m_filling makes onItemChanged ignore it so the
    // rebuild does not write back into the model.
    m_filling = true;
    // The current row is restored only if it still exists. For example, after the last of 5 rows
    // is removed, row 4 is out of range and no row is current.
    const int current = lbPodborka->currentRow();
    lbPodborka->clear();
    const TPodborka& p = podborka();
    for (int i = 0; i < p.count(); ++i) {
        const TBookmarkItem& r = *p.item(i);
        auto* it = new QListWidgetItem(lbPodborka);
        // Missing items stay in the list but are greyed and labelled. The exports count them as
        // skipped.
        const bool missing = p.IsMissing(r);
        it->setText(missing ? r.name + QStringLiteral(" (статьи нет)") : r.name);
        if (missing) {
            it->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            it->setToolTip(QStringLiteral("Статьи или книги этого элемента больше нет; при выгрузке он пропускается"));
        } else if (!r.cite.trimmed().isEmpty()) {
            // Long cites are cut to 400 characters in the tooltip.
            it->setToolTip(r.cite.left(400));
        }
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        it->setCheckState(p.isChecked(i) ? Qt::Checked : Qt::Unchecked);
    }
    if (current >= 0 && current < lbPodborka->count()) lbPodborka->setCurrentRow(current);
    m_filling = false;
    updateActions();
}

// Refresh makes one row per model item in the same order, so the list row is the model index.
void TPodborkaPanel::onItemChanged(QListWidgetItem* item) {
    if (m_filling) return;
    const int row = lbPodborka->row(item);
    const bool on = item->checkState() == Qt::Checked;
    // Only a real change reaches the model. It also sets cancelsingleclick so that the click which
    // toggled the box does not open the article.
    if (podborka().isChecked(row) != on) {
        podborka().setChecked(row, on);
        cancelsingleclick = true;
    }
}

// A null item or one not in the list gives a negative row, and nothing changes.
void TPodborkaPanel::SelectItem(TBookmarkItem* item) {
    const int row = podborka().indexOf(item);
    if (row < 0) return;
    lbPodborka->clearSelection();
    lbPodborka->setCurrentRow(row);
    lbPodborka->item(row)->setSelected(true);
    lbPodborka->scrollToItem(lbPodborka->item(row));
}

// Rows come out in ascending order, as DeleteSelected passes them to the model.
std::vector<int> TPodborkaPanel::selectedRows() const {
    std::vector<int> rows;
    for (int i = 0; i < lbPodborka->count(); ++i)
        if (lbPodborka->item(i)->isSelected()) rows.push_back(i);
    return rows;
}

// ------------------------------------------------------------------ filling

TBookmarkItem* TPodborkaPanel::AddOpenArticle() {
    // CurrentArticle returns the open article's id and fills the reader's selection. An id below 1
    // means no article is open.
    QString selection;
    const int id = CurrentArticle ? CurrentArticle(selection) : 0;
    if (id < 1) return nullptr;
    const auto facts = m_session.articleLookup.Facts(id);
    if (!facts) return nullptr;
    // Whether the editor opens depends on the editpodborka setting.
    return AddArticle(id, facts->idbook, BookmarkNameFromTitle(facts->wikiName), selection,
                      m_session.params.editpodborka);
}

TBookmarkItem* TPodborkaPanel::AddArticle(int articleId, int idbook, const QString& name, const QString& selection,
                                          bool edit) {
    // The trimmed selection becomes the new item's cite. The call returns the item that was added
    // or the one already found.
    TBookmarkItem* r = podborka().AddItem2Podborka(articleId, idbook, QString(), QString(), selection.trimmed(), name);
    Refresh();
    SelectItem(r);
    // The item added or found is the one edited, whatever the list's end;
    // the editor proposes the selection, so nothing is written unseen.
    if (edit) EditItem(podborka().indexOf(r));
    // The host is told even after an edit, so marks for that article can be updated.
    Q_EMIT articleChanged(articleId);
    return r;
}

// Only items that were really added are counted; already present articles give added = false. An
// idbook of 0 is filled from the lookup when that finds the article and otherwise stays 0.
int TPodborkaPanel::AddArticles(const std::vector<TArticleRef>& refs) {
    int n = 0;
    for (const TArticleRef& ref : refs) {
        int idbook = ref.idbook;
        if (idbook == 0)
            if (const auto f = m_session.articleLookup.Facts(ref.articleId)) idbook = f->idbook;
        bool added = false;
        podborka().AddItem2Podborka(ref.articleId, idbook, QString(), QString(), QString(), ref.caption, &added);
        n += added ? 1 : 0;
    }
    Refresh();
    // switchOn is raised for any non-empty input, even when every article was already there.
    if (!refs.empty()) Q_EMIT switchOn();
    return n;
}

// Adding search results: an empty list only gets a message. A list that already has items asks
// whether to add, clear first, or cancel.
int TPodborkaPanel::CopyResults(const std::vector<TArticleRef>& refs) {
    if (refs.empty()) {
        tell(QStringLiteral("Список выборки пуст."));
        return 0;
    }
    if (!podborka().isEmpty()) {
        const int answer = AskAddOrClear ? AskAddOrClear() : 1;
        if (answer == 0) return 0;
        if (answer == 2) podborka().Clear();
    }
    return AddArticles(refs);
}

// Example: if nodes holds folder A and its child B, B is skipped because A is its ancestor, and
// walking A already covers B.
int TPodborkaPanel::AddBookmarkBranches(const std::vector<TBookmarkNode*>& nodes) {
    int n = 0;
    // A node inside another selected branch is already walked with it.
    for (TBookmarkNode* node : nodes) {
        bool inside = false;
        for (TBookmarkNode* other : nodes)
            if (other != node && TBookmarkTree::IsAncestorOrSelf(other, node)) inside = true;
        if (!inside) n += podborka().Tree2Podborka(m_session.bookmarks, node);
    }
    Refresh();
    Q_EMIT switchOn();
    return n;
}

// A null node returns 0 without a refresh or a signal.
int TPodborkaPanel::AddContentsBranch(const TContentsNode* node) {
    if (!node) return 0;
    const int n = podborka().ContentsTree2Podborka(*node);
    Refresh();
    Q_EMIT switchOn();
    return n;
}

// Same add/clear/cancel question as CopyResults, then every own comment found in the selfdata
// folder is added.
int TPodborkaPanel::AddAllSelfComments() {
    if (!podborka().isEmpty()) {
        const int answer = AskAddOrClear ? AskAddOrClear() : 1;
        if (answer == 0) return 0;
        if (answer == 2) podborka().Clear();
    }
    const int n = SelfCommentsToPodborka(podborka(), m_session.folders.selfdata());
    Refresh();
    Q_EMIT switchOn();
    return n;
}

// ------------------------------------------------------------ list commands

bool TPodborkaPanel::EditItem(int index) {
    // Returns false when there is no item at index, which covers the -1 of a list with no current
    // row.
    TBookmarkItem* r = podborka().item(index);
    if (!r) return false;
    QString selection;
    if (CurrentArticle) CurrentArticle(selection);
    m_editor->SetLayoutMode(3);
    m_editor->setWindowTitle(QStringLiteral("Редактирование элемента подборки"));
    m_editor->HostedBmk = r;
    TBookmarkFields f;
    f.name = r->name;
    // The cite field offers the reader's current selection through proposedCite, so the stored
    // cite is changed only if the user saves the dialog.
    f.cite = proposedCite(r->cite, selection);
    f.comment = r->comment;
    m_editor->SetFields(f);
    m_editor->lbCreated->hide();
    // Cancel, or an unset ExecEditor, leaves the item untouched.
    if (!ExecEditor || !ExecEditor(*m_editor)) return false;
    const TBookmarkFields typed = m_editor->Fields();
    r->name = typed.name;
    r->cite = typed.cite;
    r->comment = typed.comment;
    // The fields were written straight into the item, so the revision is bumped here to mark the
    // podborka as changed.
    ++podborka().revision;
    Refresh();
    Q_EMIT articleChanged(r->shlokaid);
    return true;
}

void TPodborkaPanel::DeleteSelected() {
    const std::vector<int> rows = selectedRows();
    if (rows.empty()) return;
    std::vector<int> articles;
    // Article ids are collected before the delete, because the items are gone afterwards.
    for (int row : rows) articles.push_back(podborka().item(row)->shlokaid);
    podborka().DeleteItems(rows);
    Refresh();
    for (int id : articles) Q_EMIT articleChanged(id);
}

// Delete key: removes the current row and then keeps the same row index current, so the next item
// moves under the cursor. With single-click opening it is also opened. Deleting the last row
// leaves no row current.
void TPodborkaPanel::DeleteCurrentByKey() {
    const int row = lbPodborka->currentRow();
    TBookmarkItem* r = podborka().item(row);
    if (!r) return;
    const int id = r->shlokaid;
    podborka().DeleteItemFromPodborka(row);
    Refresh();
    Q_EMIT articleChanged(id);
    if (row < lbPodborka->count()) {
        lbPodborka->setCurrentRow(row);
        if (m_session.params.singleClickPodb == 0) OpenItem(row);
    }
}

void TPodborkaPanel::Clear() {
    podborka().Clear();
    Refresh();
    // -1 tells listeners that every article may have changed.
    Q_EMIT articleChanged(-1);
}

void TPodborkaPanel::OpenItem(int index) {
    const TBookmarkItem* r = podborka().item(index);
    if (!r) return;
    // A missing item gets a message instead of an openArticle signal.
    if (podborka().IsMissing(*r)) {
        tell(QStringLiteral("Статьи этого элемента подборки больше нет."));
        return;
    }
    Q_EMIT openArticle(r->shlokaid);
}

void TPodborkaPanel::CopyToBookmarks() {
    if (podborka().isEmpty()) return;
    // NewBookmarkFolder supplies the target folder; null (cancelled or hook unset) aborts. Only
    // checked items are copied.
    TBookmarkNode* folder = NewBookmarkFolder ? NewBookmarkFolder() : nullptr;
    if (!folder) return;
    AddPodborkaToBookmarks(m_session.bookmarks, m_session.articleLookup, podborka().CheckedItems(), folder);
    Q_EMIT bookmarksChanged();
}

// ------------------------------------------------------------------ outputs

QString TPodborkaPanel::MakeDocument(bool askParams) {
    // Builds the document text from the checked items with the choices the params dialog holds
    // now. With askParams the maker may run ParamsDialog itself. An empty result means nothing was
    // made.
    TPodborkaMaker m(*m_session.corpus, m_session.params, m_session.redactormode);
    m.askparams = askParams;
    m.ParamsDialog = ParamsDialog;
    m.SetChoices(m_params->Choices());
    m.items = podborka().CheckedItems();
    m.srchString = CurrentSearchText ? CurrentSearchText() : QString();
    // The wait cursor is restored before tell, so any message box shows the normal cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m.MakePodborka();
    QApplication::restoreOverrideCursor();
    tell(m.Notes());
    return m.podborkaTxt;
}

void TPodborkaPanel::ShowInTab() {
    const QString doc = MakeDocument();
    if (doc.isEmpty()) return;
    // The text goes through HtmlNumericRefs before it is shown, along with the current search
    // text.
    Q_EMIT showPodborka(HtmlNumericRefs(doc), CurrentSearchText ? CurrentSearchText() : QString());
}

bool TPodborkaPanel::SaveHtml() {
    const QString doc = MakeDocument();
    if (doc.isEmpty()) return false;
    const QString path = fileName(QStringLiteral("Сохранить подборку"), kHtmlFilter, QStringLiteral("html"), true);
    if (path.isEmpty()) return false;
    try {
        SavePodborkaHtml(doc, path);
    } catch (const EVelmarError& e) {
        tell(e.message());
        return false;
    }
    return true;
}

bool TPodborkaPanel::SaveWriter() {
    // The checked items are tested before searching for the office program. Without that program
    // the user is offered an HTML file instead.
    if (podborka().CheckedItems().empty()) return false;
    const QString soffice = FindLibreOffice();
    if (soffice.isEmpty()) {
        tell(kNoLibreOffice);
        if (AskYesNo && AskYesNo(QStringLiteral("Сохранить подборку в HTML-файл?"), QStringLiteral("Вопрос")))
            return SaveHtml();
        return false;
    }
    const QString doc = MakeDocument();
    if (doc.isEmpty()) return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TOfficeConversion r;
    QString odt;
    try {
        const QString html = PodborkaToPageFile(doc, m_session.folders);
        // The last five characters (the ".html" extension) are dropped, so ".../page.html" becomes
        // ".../page.odt".
        odt = html.left(html.size() - 5) + QStringLiteral(".odt");
        r = ConvertHtmlToOdt(html, odt, 120000, soffice);
    } catch (const EVelmarError& e) {
        // An exception and a failed conversion both end up in r.message and are reported the same
        // way below.
        r.message = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        tell(r.message);
        return false;
    }
    // If OpenInWriter is unset, the saved file counts as success without being opened.
    if (OpenInWriter && !OpenInWriter(soffice, odt)) {
        tell(QStringLiteral("Не удалось открыть LibreOffice Writer: ") + odt);
        return false;
    }
    return true;
}

bool TPodborkaPanel::SaveXml() {
    const auto items = podborka().CheckedItems();
    if (items.empty()) return false;
    const QString path = fileName(QStringLiteral("Сохранить подборку"), kXmlFilter, QStringLiteral("xml"), true);
    if (path.isEmpty()) return false;
    try {
        SavePodborkaXml(items, path, m_session.articleLookup);
    } catch (const EVelmarError& e) {
        tell(e.message());
        return false;
    }
    return true;
}

bool TPodborkaPanel::SaveFirefox() {
    const auto items = podborka().CheckedItems();
    if (items.empty()) return false;
    const QString path = fileName(QStringLiteral("Сохранить подборку"), kFirefoxFilter, QStringLiteral("html"), true);
    if (path.isEmpty()) return false;
    QString name;
    // The collection name is required: cancel, an unset hook, or a blank name aborts after the
    // path has been chosen. The name is stored trimmed.
    if (!AskText || !AskText(QStringLiteral("Название подборки"), QStringLiteral("Введите название подборки"), name) ||
        name.trimmed().isEmpty())
        return false;
    try {
        writeFileAtomically(path, PodborkaToFireFox(items, name.trimmed(), m_session.params, m_session.articleLookup));
    } catch (const EVelmarError& e) {
        tell(e.message());
        return false;
    }
    return true;
}

bool TPodborkaPanel::SaveText() {
    const auto items = podborka().CheckedItems();
    if (items.empty()) return false;
    // The options are asked on a copy taken from the dialog's current choices. Cancel aborts
    // before any file is chosen.
    TPodborkaChoices c = m_params->Choices();
    if (ParamsDialog && !ParamsDialog(c)) return false;
    const QString path = fileName(QStringLiteral("Сохранить подборку"), kTextFilter, QStringLiteral("txt"), true);
    if (path.isEmpty()) return false;
    // PodborkaToText counts the items it skips because their article or book is gone. The count is
    // reported only after a successful write.
    int missing = 0;
    try {
        MySaveFile(PodborkaToText(items, *m_session.corpus, c, &missing), path);
    } catch (const EVelmarError& e) {
        tell(e.message());
        return false;
    }
    if (missing > 0) tell(QStringLiteral("Пропущено элементов, чьих статей или книг больше нет: %1").arg(missing));
    return true;
}

bool TPodborkaPanel::SaveCsv() {
    const auto items = podborka().CheckedItems();
    if (items.empty()) return false;
    const QString path = fileName(QStringLiteral("Сохранить подборку"), kCsvFilter, QStringLiteral("csv"), true);
    if (path.isEmpty()) return false;
    int missing = 0;
    try {
        MySaveFile(PodborkaToCsv(items, *m_session.corpus, &missing), path);
    } catch (const EVelmarError& e) {
        tell(e.message());
        return false;
    }
    if (missing > 0) tell(QStringLiteral("Пропущено элементов, чьих статей или книг больше нет: %1").arg(missing));
    return true;
}

bool TPodborkaPanel::LoadXml() {
    const QString path = fileName(QStringLiteral("Загрузить подборку"), kXmlFilter, QStringLiteral("xml"), false);
    if (path.isEmpty()) return false;
    try {
        // The list is refreshed and switchOn raised only when loading succeeds.
        LoadPodborkaXmlFile(podborka(), path);
    } catch (const EVelmarError& e) {
        tell(e.message());
        return false;
    }
    Refresh();
    Q_EMIT switchOn();
    return true;
}

// The page is built from the given items, checked or not, with fixed settings instead of the
// dialog's choices: article name links and cites, no comments, no full text.
void TPodborkaPanel::ShowCitationPage(const std::vector<TBookmarkItem*>& bookmarks, bool wiki) {
    if (bookmarks.empty()) return;
    TPodborkaMaker m(*m_session.corpus, m_session.params, m_session.redactormode);
    m.askparams = false;
    m.artnamelink = true;
    m.addcites = true;
    m.addcomments = false;
    m.addfulltext = false;
    m.wikiformat = wiki;
    m.items = bookmarks;
    m.srchString = CurrentSearchText ? CurrentSearchText() : QString();
    m.MakePodborka();
    tell(m.Notes());
    if (!m.podborkaTxt.isEmpty()) Q_EMIT showPodborka(HtmlNumericRefs(m.podborkaTxt), m.srchString);
}

// --------------------------------------------------------- keys and drops

bool TPodborkaPanel::eventFilter(QObject* watched, QEvent* e) {
    // The Delete key on the list is consumed here, so the list never sees it.
    if (watched == lbPodborka && e->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            DeleteCurrentByKey();
            return true;
        }
    }
    if (watched == lbPodborka->viewport()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            const QMimeData* m = d->mimeData();
            // Bookmark nodes, text or HTML are accepted as copies during the drag, so the drop
            // arrives here.
            if (m->hasFormat(TBookmarkModel::kNodesFormat) || m->hasText() || m->hasHtml()) {
                d->setDropAction(Qt::CopyAction);
                d->accept();
                return true;
            }
        }
        if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            const QMimeData* m = d->mimeData();
            if (m->hasFormat(TBookmarkModel::kNodesFormat)) {
                // The dropped nodes are taken from the SelectedBookmarkNodes hook, not read from
                // the drag data.
                if (SelectedBookmarkNodes) AddBookmarkBranches(SelectedBookmarkNodes());
            } else {
                // Text dragged out of the article view: the open article.
                AddOpenArticle();
            }
            d->setDropAction(Qt::CopyAction);
            d->accept();
            return true;
        }
    }
    // All other events go on unchanged.
    return QWidget::eventFilter(watched, e);
}

}  // namespace velmar::ui
