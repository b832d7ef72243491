/*
 * Lists the bookmark sets that can be downloaded, checks quietly for new ones and downloads sets
 * into the bookmark tree through the session's task manager. A list fetch is queued by fetchList,
 * and its done handler passes the text to ListArrived, which fills m_sets and the grid on a loud
 * fetch or only starts the button's blinking on a quiet one. Space toggles a row's selection in
 * m_sets. DownloadSelected queues one task built by setsWork, and its handler imports what was
 * fetched under a category, inside the bookmark panel's ChangeTree. A grid row can also be dragged
 * out as its set's file name, and DownloadDropped fetches and imports such a set beside the node
 * it was dropped on. m_running counts this panel's queued tasks: the download button stays
 * disabled while any runs, and idle is emitted when the count falls back to zero.
 */
#include "ui/bookmark_sets_panel.h"

#include "bookmarks/bookmark_tree.h"
#include "bookmarks/drag_formats.h"
#include "common/errors.h"
#include "shell/session.h"
#include "sync/task_manager.h"
#include "ui/bookmark_panel.h"
#include "ui/drag_start.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmar::ui {

namespace {

// Interval of the first quiet check. ListArrived switches the single-shot timer to kHourMs after
// every list that arrives.
constexpr int kFirstCheckMs = 5000;
constexpr int kHourMs = 3600000;
constexpr int kAnimationMs = 600;
// Widths of the six columns, in header order. fillGrid also uses them as the least width of
// columns 1, 4 and 5.
constexpr int kColumnWidths[] = {29, 77, 432, 76, 115, 88};

const QString kHintFirst = QStringLiteral("Загрузить закладки из Энциклопедии Вельмар");
// Button tooltip once the panel has been opened, and when a list holds sets that are not here yet.
const QString kHintOpened = QStringLiteral("Загрузить коллекции закладок из Энциклопедии Вельмар");
const QString kHintNew = QStringLiteral("Доступны новые коллекции закладок из Энциклопедии Вельмар");

// The modulo drops the selected part of a status, so a selected row keeps the colour of its base
// status; paintRow shows the selection in bold instead.
QColor rowColour(quint8 status) {
    switch (status % kSetSelected) {
    case kSetNotLoaded: return QColor(197, 255, 193);
    case kSetNewer: return QColor(128, 255, 255);
    default: return Qt::white;
    }
}

// The first node in ForEach order whose record has this uid, or null. ForEach visits every node,
// and the !found test keeps the first match.
TBookmarkNode* nodeOfUid(const TBookmarkTree& tree, int uid) {
    TBookmarkNode* found = nullptr;
    tree.ForEach([&](TBookmarkNode* n) {
        if (!found && n->record && n->record->uid == uid) found = n;
    });
    return found;
}

}  // namespace

TBookmarkSetsPanel::TBookmarkSetsPanel(TSession& session, TBookmarkPanel& bookmarks, QWidget* parent)
    : QWidget(parent), m_session(session), m_bookmarks(bookmarks) {
    setObjectName(QStringLiteral("pnDownloadZaklSets"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("Доступные для скачивания наборы закладок"), this), 1);
    imgClose = new QToolButton(this);
    imgClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    imgClose->setAutoRaise(true);
    imgClose->setIconSize(QSize(10, 10));
    connect(imgClose, &QToolButton::clicked, this, &QWidget::hide);
    head->addWidget(imgClose);
    lay->addLayout(head);

    // One column per field of a set, plus the row number.
    StringGrid1 = new QTableWidget(0, 6, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Файл"), QStringLiteral("Описание"),
                                            QStringLiteral("Автор"), QStringLiteral("Время"), QStringLiteral("Статус")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is only a drag source; its rows are dragged out, never onto it.
    StringGrid1->setAcceptDrops(false);
    for (int c = 0; c < 6; ++c) StringGrid1->setColumnWidth(c, kColumnWidths[c]);
    // Keys reach the grid itself and mouse events reach its viewport, so both are filtered: Space
    // toggles a row and a press-and-move starts a drag.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    lay->addWidget(StringGrid1, 1);

    auto* foot = new QHBoxLayout;
    foot->addWidget(new QLabel(QStringLiteral("Выделение закладок производится пробелом"), this), 1);
    btSelectNew = new QPushButton(QStringLiteral("Выделить новые"), this);
    btDownload = new QPushButton(QStringLiteral("Скачать выделенные"), this);
    // Enabled by updateDownloadButton once a row is selected and no task of this panel runs.
    btDownload->setEnabled(false);
    connect(btSelectNew, &QPushButton::clicked, this, &TBookmarkSetsPanel::SelectNew);
    connect(btDownload, &QPushButton::clicked, this, &TBookmarkSetsPanel::DownloadSelected);
    foot->addWidget(btSelectNew);
    foot->addWidget(btDownload);
    lay->addLayout(foot);

    // Single-shot, so each check has to restart it; ListArrived does that only after a successful
    // fetch.
    TimerCheckForBmkColl = new QTimer(this);
    TimerCheckForBmkColl->setInterval(kFirstCheckMs);
    TimerCheckForBmkColl->setSingleShot(true);
    connect(TimerCheckForBmkColl, &QTimer::timeout, this, &TBookmarkSetsPanel::QuietCheck);
    TimerAnimation = new QTimer(this);
    TimerAnimation->setInterval(kAnimationMs);
    // The button blinks while new sets wait; opening the panel stops it.
    connect(TimerAnimation, &QTimer::timeout, this, [this] { setButtonNotice(!m_noticeShown); });

    // Default hooks: message boxes and an input dialog parented to this panel.
    ShowMessage = [this](const QString& m) { QMessageBox::information(this, QApplication::applicationName(), m); };
    AskYesNo = [this](const QString& text, const QString& caption) {
        return QMessageBox::question(this, caption, text) == QMessageBox::Yes;
    };
    // name is both the proposed text and the answer; false on cancel.
    AskCategory = [this](QString& name) {
        bool ok = false;
        name = QInputDialog::getText(this, QStringLiteral("Название категории куда импортировать"),
                                     QStringLiteral("Введите название "), QLineEdit::Normal, name, &ok);
        return ok;
    };
    hide();
}

// The folder that downloaded sets are read from. It is also the prefix of each set's path on
// import.
QString TBookmarkSetsPanel::selfdata() const { return m_session.folders.selfdata(); }

// Wraps done so that every finished task lowers m_running, refreshes the download button and emits
// idle at zero. Returns false, leaving the count unchanged, when there is no task manager or
// AddTask refuses the task.
bool TBookmarkSetsPanel::queue(TTaskInfoItem task, std::function<void(TTaskInfoItem&)> done) {
    if (!m_session.tasks) return false;
    // The task may end after the panel is gone; the guard then skips the handler entirely, done
    // included.
    QPointer<TBookmarkSetsPanel> guard(this);
    task.done = [guard, done = std::move(done)](TTaskInfoItem& t) {
        if (!guard) return;
        --guard->m_running;
        done(t);
        guard->updateDownloadButton();
        if (guard->m_running == 0) Q_EMIT guard->idle();
    };
    if (!m_session.tasks->AddTask(std::move(task))) return false;
    ++m_running;
    return true;
}

// An opened panel stops the blinking and the pending quiet check; the loud fetch below restarts
// hourly checks via ListArrived.
void TBookmarkSetsPanel::OpenPanel() {
    TimerCheckForBmkColl->stop();
    TimerAnimation->stop();
    setButtonNotice(false);
    if (button) button->setToolTip(kHintOpened);
    show();
    fetchList(false);
}

void TBookmarkSetsPanel::QuietCheck() {
    TimerCheckForBmkColl->stop();
    fetchList(true);
}

// The task kind tells ListArrived whether the fetch was quiet. When FetchList is unset, work stays
// empty, as in setsWork.
void TBookmarkSetsPanel::fetchList(bool quiet) {
    TTaskInfoItem task;
    task.actid = quiet ? TTaskType::TT_CHECK_BOOKMARKLIST : TTaskType::TT_LOAD_BOOKMARKLIST;
    if (FetchList)
        task.work = [fetch = FetchList](TTaskInfoItem& t, TTaskContext& context) {
            QString text, problem;
            t.errors = !fetch(context.client(), context.server(), text, problem);
            // The list text travels to the done handler in cont and is cleared on error.
            t.cont = t.errors ? QString() : text;
            t.problem = problem;
        };
    // A failed fetch changes nothing and leaves the hourly check off.
    queue(std::move(task), [this](TTaskInfoItem& t) {
        if (t.errors) return;
        t.needtonotify = ListArrived(t.cont, t.actid == TTaskType::TT_CHECK_BOOKMARKLIST);
    });
}

// ReadList returns how many listed sets are not in selfdata. A loud fetch replaces m_sets and the
// grid. A quiet fetch leaves both as they are and starts blinking when some set is new: for
// example, 2 sets not here start TimerAnimation, set the kHintNew tooltip and return true.
bool TBookmarkSetsPanel::ListArrived(const QString& text, bool quiet) {
    TBookmarkSets fresh;
    const int notHere = fresh.ReadList(text, selfdata());
    const bool needtonotify = notHere > 0;
    if (!quiet) {
        m_sets = std::move(fresh);
        fillGrid();
        btSelectNew->setVisible(notHere > 0);
    } else {
        if (needtonotify) TimerAnimation->start();
        btSelectNew->setVisible(false);
    }
    if (needtonotify && button) button->setToolTip(kHintNew);
    TimerCheckForBmkColl->setInterval(kHourMs);
    TimerCheckForBmkColl->start();
    return needtonotify;
}

// m_noticeShown is kept even without a button, so the 600 ms animation toggles consistently;
// setDown gives the pressed look.
void TBookmarkSetsPanel::setButtonNotice(bool on) {
    m_noticeShown = on;
    if (!button) return;
    button->setDown(on);
}

// One row per set, numbered from 1. A time MysqlDateToDateTime cannot parse is shown as its raw
// text, and each cell's tooltip repeats its text for long descriptions.
void TBookmarkSetsPanel::fillGrid() {
    StringGrid1->setRowCount(int(m_sets.zakls.size()));
    for (int r = 0; r < int(m_sets.zakls.size()); ++r) {
        const TZaklInfo& z = m_sets.zakls[size_t(r)];
        const QDateTime when = MysqlDateToDateTime(z.dt);
        const QString cells[] = {QString::number(r + 1), z.xml, z.descr, z.autor,
                                 when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy H:mm:ss")) : z.dt,
                                 m_sets.StatusText(r)};
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setToolTip(cells[c]);
            StringGrid1->setItem(r, c, item);
        }
        paintRow(r);
    }
    // Names and times stay readable: a column is never narrower than its text.
    for (int c : {1, 4, 5}) {
        StringGrid1->resizeColumnToContents(c);
        StringGrid1->setColumnWidth(c, std::max(kColumnWidths[c], StringGrid1->columnWidth(c)));
    }
    updateDownloadButton();
}

// Precondition: row is below m_sets.sels.size(). The status column is rewritten here because
// toggling and loading change the status text.
void TBookmarkSetsPanel::paintRow(int row) {
    const quint8 status = m_sets.sels[size_t(row)];
    for (int c = 0; c < StringGrid1->columnCount(); ++c) {
        QTableWidgetItem* item = StringGrid1->item(row, c);
        if (!item) continue;
        item->setBackground(rowColour(status));
        item->setForeground(Qt::black);
        QFont f = item->font();
        f.setBold(status >= kSetSelected);
        item->setFont(f);
    }
    if (QTableWidgetItem* st = StringGrid1->item(row, 5)) st->setText(m_sets.StatusText(row));
}

// Disabled while any queued task runs, so a second download cannot start before the first one's
// handler clears the selection.
void TBookmarkSetsPanel::updateDownloadButton() {
    btDownload->setEnabled(m_running == 0 && m_sets.AnySelected());
}

// The current cell moves one row down so that repeated Space walks down the list; on the last row
// it stays.
void TBookmarkSetsPanel::ToggleCurrentRow() {
    const int row = StringGrid1->currentRow();
    if (row < 0 || row >= int(m_sets.sels.size())) return;
    m_sets.Toggle(row);
    paintRow(row);
    if (row + 1 < StringGrid1->rowCount()) StringGrid1->setCurrentCell(row + 1, StringGrid1->currentColumn());
    updateDownloadButton();
}

void TBookmarkSetsPanel::SelectNew() {
    m_sets.SelectNew();
    for (int r = 0; r < int(m_sets.sels.size()); ++r) paintRow(r);
    updateDownloadButton();
}

// One task fetches every selected set. bookid -1 makes setsWork read the names list;
// DownloadDropped uses 0 and cont instead.
void TBookmarkSetsPanel::DownloadSelected() {
    if (!m_sets.AnySelected()) {
        ShowMessage(QStringLiteral("Нет выделенных закладок!"));
        return;
    }
    QStringList names;
    for (int row : m_sets.SelectedRows()) names << m_sets.zakls[size_t(row)].xml;
    TTaskInfoItem task;
    task.actid = TTaskType::TT_LOAD_BOOKMARKS;
    task.bookid = -1;
    task.names = names;
    task.folder = selfdata();
    task.work = setsWork();
    if (!queue(std::move(task), [this](TTaskInfoItem& t) {
            // The rows asked for are done with, fetched or not.
            m_sets.ClearSelection();
            for (int row = 0; row < int(m_sets.sels.size()); ++row) paintRow(row);
            if (!t.failures.isEmpty())
                ShowMessage(QStringLiteral("Не удалось загрузить наборы закладок:\n") + t.failures.join(u'\n'));
            if (!t.fetched.isEmpty()) importSelected(t.fetched);
        }))
        return;
    // Re-enabled by the queue wrapper's updateDownloadButton when the task ends; if queuing
    // failed, the button is left as it was.
    btDownload->setEnabled(false);
}

// Each failure is recorded as "name: problem", and DownloadDropped relies on that form: "a.xml:
// timeout" with mid(5 + 2) gives "timeout".
TTaskWork TBookmarkSetsPanel::setsWork() const {
    if (!FetchSet) return {};  // the kind's own work
    return [fetch = FetchSet](TTaskInfoItem& t, TTaskContext& context) {
        const QStringList names = t.bookid < 0 ? t.names : QStringList{t.cont};
        for (const QString& name : names) {
            QString problem;
            if (fetch(context.client(), context.server(), t.folder, name, problem))
                t.fetched << name;
            else
                t.failures << name + QStringLiteral(": ") + problem;
        }
        t.errors = !t.failures.isEmpty();
    };
}

// An empty name after trimming cancels the import. An existing category of that name is reused
// unless the reader asks for another one.
void TBookmarkSetsPanel::importSelected(const QStringList& fetched) {
    QString name = QStringLiteral("Импорт");
    if (!AskCategory(name)) return;
    name = name.trimmed();
    if (name.isEmpty()) return;
    TBookmarkTree& tree = m_session.bookmarks;
    TBookmarkNode* target = FindImportCategory(tree, name);
    if (target && AskYesNo(QStringLiteral("Категория \"%1\" уже существует. Создать еще одну?").arg(name),
                           QStringLiteral("Вопрос")))
        target = nullptr;
    QStringList problems;
    // Each set is imported on its own: a failing set adds its message and the rest go on. Only
    // imported sets are marked loaded.
    m_bookmarks.ChangeTree([&] {
        if (!target) target = AddCategoryToBookmarks(tree, name, nullptr, 1);
        target->record->isimport = false;
        for (const QString& xml : fetched) {
            try {
                ImportBookmarkSet(tree, selfdata() + xml, target, m_session.articleLookup, false);
                m_sets.MarkLoaded(xml);
            } catch (const EVelmarError& e) {
                problems << e.message();
            }
        }
    });
    // Called after ChangeTree has shown the tree again.
    m_bookmarks.BackupAfterAddition();
    for (int r = 0; r < int(m_sets.sels.size()); ++r) paintRow(r);
    if (!problems.isEmpty()) ShowMessage(problems.join(u'\n'));
    ShowMessage(QStringLiteral("Выделенные закладки загружены в категорию ") + name);
    Q_EMIT bookmarksImported();
}

void TBookmarkSetsPanel::DownloadDropped(const QString& xml, TBookmarkNode* node) {
    // The node may be gone when the download ends: it is found again by its
    // record's uid, else the set goes where additions go.
    TTaskInfoItem task;
    task.actid = TTaskType::TT_LOAD_BOOKMARKS;
    // bookid 0 selects single-name mode in setsWork, with the name in cont. nodeUid 0 means no
    // node, or a node without a record.
    task.bookid = 0;
    task.cont = xml;
    task.nodeUid = node && node->record ? node->record->uid : 0;
    task.folder = selfdata();
    task.work = setsWork();
    queue(std::move(task), [this](TTaskInfoItem& t) {
        const QString xml = t.cont;
        if (!t.fetched.contains(xml)) {
            // With no failure recorded, the task's own problem is shown; otherwise the "name: "
            // prefix is cut from the first failure.
            const QString problem = t.failures.isEmpty() ? t.problem : t.failures[0].mid(xml.size() + 2);
            ShowMessage(QStringLiteral("Не удалось загрузить набор закладок %1: %2").arg(xml, problem));
            return;
        }
        TBookmarkTree& tree = m_session.bookmarks;
        QString problem;
        m_bookmarks.ChangeTree([&] {
            // The uid is looked up inside the change, after the view has let go of the tree.
            TBookmarkNode* at = t.nodeUid ? nodeOfUid(tree, t.nodeUid) : nullptr;
            // A bookmark takes the set beside it, in its folder.
            if (at && at->IsBookmark()) at = at->parent;
            try {
                ImportBookmarkSet(tree, selfdata() + xml, at, m_session.articleLookup, true);
            } catch (const EVelmarError& e) {
                problem = e.message();
            }
        });
        if (!problem.isEmpty()) {
            ShowMessage(problem);
            return;
        }
        m_bookmarks.BackupAfterAddition();
        // The set is marked loaded only after its import succeeded.
        m_sets.MarkLoaded(xml);
        for (int row = 0; row < int(m_sets.sels.size()); ++row) paintRow(row);
        Q_EMIT bookmarksImported();
    });
}

// Space is consumed so the grid's own key handling does not run. A press records the point and,
// for the left button only, the row under it; any other button stores -1, so no drag can follow.
bool TBookmarkSetsPanel::eventFilter(QObject* watched, QEvent* e) {
    if (watched == StringGrid1 && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        ToggleCurrentRow();
        return true;
    }
    if (watched == StringGrid1->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        m_pressAt = m->position().toPoint();
        m_pressRow = m->button() == Qt::LeftButton ? StringGrid1->rowAt(m_pressAt.y()) : -1;
    }
    if (watched == StringGrid1->viewport() && e->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(e);
        // The row is checked against the current list, which may have been refilled since the
        // press. m_pressRow is reset so that one press gives at most one drag.
        if (m_pressRow >= 0 && m_pressRow < int(m_sets.zakls.size()) && (m->buttons() & Qt::LeftButton) &&
            PastDragDistance(m_pressAt, m->position().toPoint())) {
            auto* data = new QMimeData;
            data->setData(kBookmarkSetDragFormat, m_sets.zakls[size_t(m_pressRow)].xml.toUtf8());
            m_pressRow = -1;
            auto* drag = new QDrag(StringGrid1);
            drag->setMimeData(data);
            drag->exec(Qt::CopyAction);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

}  // namespace velmar::ui
