/*
 * Connects the main window to the encyclopedia connection. The constructor makes the commands and
 * the two connection images, places them in the menu bar, the toolbar and the fifth status panel,
 * and starts the session's connection with a callback that queues each watch result to this
 * object's thread. It also installs OnTermination as the task manager's handler.
 * UpdateConnectIndicator switches the images, the commands and every frame's server commands from
 * the session's own reachability flag. The account window is filled by prepareAccountWindow and
 * its answer applied by applyAccountWindow, whether ShowAccountWindow runs it modally or
 * OpenAccountWindowIfNoLogin opens it without waiting.
 */
#include "ui/wiki_ui.h"

#include "common/errors.h"
#include "common/ini_file.h"
#include "corpus/corpus.h"
#include "shell/session.h"
#include "sync/bot.h"
#include "sync/wiki_session.h"
#include "ui/account_dialog.h"
#include "ui/main_window.h"
#include "ui/shloka_frame.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QUrl>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <QToolBar>

namespace velmar::ui {

TWikiUi::TWikiUi(TZvMainForm& window, bool startWatch) : QObject(&window), m_w(window) {
    setObjectName(QStringLiteral("WikiUi"));
    acOpenInWiki = new QAction(QStringLiteral("Открыть статью в онлайн-энциклопедии"), this);
    acOpenInWiki->setObjectName(QStringLiteral("acOpenInWiki"));
    acOpenInWiki->setIcon(window.style()->standardIcon(QStyle::SP_DirLinkIcon));
    acOpenInWiki->setToolTip(QStringLiteral("Открыть статью в энциклопедии"));
    connect(acOpenInWiki, &QAction::triggered, this, [this] {
        TShlokaFrame* f = m_w.GetCurrentFrame();
        // A tab with no article shown (id 0 or below), or no current tab, makes the command do
        // nothing.
        if (f && f->ShownArticleID() > 0) f->OpenInEncyclopedia();
    });
    acLoad = new QAction(QStringLiteral("Загрузить"), this);
    acLoad->setObjectName(QStringLiteral("acLoad"));
    acLoad->setIcon(window.style()->standardIcon(QStyle::SP_ArrowDown));
    connect(acLoad, &QAction::triggered, this, [this] {
        TShlokaFrame* f = m_w.GetCurrentFrame();
        if (f && f->ShownArticleID() > 0) f->StartDownload(f->ShownArticleID());
    });
    // Both server commands stay off until a watch pass finds the server reachable; the images
    // below start in the same state.
    acOpenInWiki->setEnabled(false);
    acLoad->setEnabled(false);
    acBotSettings = new QAction(QStringLiteral("Настройка Бота"), this);
    acBotSettings->setObjectName(QStringLiteral("acBotSettings"));
    connect(acBotSettings, &QAction::triggered, this, &TWikiUi::ShowAccountWindow);
    // Its return code goes straight to applyAccountWindow, so a replacement decides between accept
    // and cancel.
    RunAccountWindow = [](TForm2& dlg) { return dlg.exec(); };
    // The settings command goes into each top-level menu titled exactly "Настройка"; with no such
    // menu it appears in none.
    for (QAction* menu : window.menuBar()->actions())
        if (menu->menu() && menu->text() == QStringLiteral("Настройка")) menu->menu()->addAction(acBotSettings);

    // On the toolbar right after the synchronization toggle.
    if (auto* tb = window.findChild<QToolBar*>(QStringLiteral("MainToolBar"))) {
        const QList<QAction*> list = tb->actions();
        const qsizetype at = list.indexOf(window.acAutoReload);
        // When the toggle is missing or is the last toolbar item, before is null and insertAction
        // appends both commands at the end.
        QAction* before = at >= 0 && at + 1 < list.size() ? list[at + 1] : nullptr;
        tb->insertAction(before, acOpenInWiki);
        tb->insertAction(before, acLoad);
    }

    // The two connection images inside the fifth status panel.
    const int icon = 14;
    // Both labels sit at the same spot in panel 4; UpdateConnectIndicator keeps exactly one of
    // them visible.
    imgYes = new QLabel(window.statusPanels[4]);
    imgYes->setObjectName(QStringLiteral("imgYes"));
    imgYes->setPixmap(window.style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(icon, icon));
    imgNo = new QLabel(window.statusPanels[4]);
    imgNo->setObjectName(QStringLiteral("imgNo"));
    imgNo->setPixmap(window.style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(icon, icon));
    for (QLabel* img : {imgYes, imgNo}) {
        // x is the panel width minus 14 minus 2: a 200-pixel panel puts the images at x 184.
        img->setGeometry(window.statusPanels[4]->width() - icon - 2, 3, icon, icon);
        // Clicks pass through the images to the panel underneath.
        img->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The text keeps clear of the images at the panel's right end.
    window.statusPanels[4]->setContentsMargins(0, 0, icon + 6, 0);
    // The geometry above uses the width at construction; the filter moves the images on each later
    // resize.
    window.statusPanels[4]->installEventFilter(this);
    imgYes->hide();
    imgNo->show();

    TSession& session = window.session();
    // The watch's callback runs on the watch thread: the state is handed to
    // this object's thread. Stop() joins the watch before this object goes,
    // so no call is posted to a destroyed receiver.
    StartWikiConnection(
        session,
        [this](bool reachable) {
            // With this as the context object, the queued call runs on this object's thread.
            QMetaObject::invokeMethod(this, [this, reachable] { UpdateConnectIndicator(reachable); },
                                      Qt::QueuedConnection);
        },
        startWatch);
    // This assignment replaces any handler the task manager held before.
    session.tasks->OnTermination = [this](TTaskInfoItem& task) { OnTermination(task); };
}

TWikiUi::~TWikiUi() { Stop(); }

void TWikiUi::Stop() {
    // A second call, such as the destructor's after an explicit Stop, returns here, so
    // StopWikiConnection runs at most once.
    if (m_stopped) return;
    m_stopped = true;
    StopWikiConnection(m_w.session());
}

void TWikiUi::prepareAccountWindow(TForm2& dlg) {
    TSession& session = m_w.session();
    // Server and bot are captured when the window is prepared, so TryConnect tries the server
    // configured at that moment.
    const QString server = session.params.WikiServer;
    TBotClass* bot = session.bot.get();
    dlg.ShowMessage = m_w.ShowMessage;
    // "Подключиться" tries the fields with the bot's own client and login;
    // the session's login is not touched.
    dlg.TryConnect = [server, bot](const TWikiAccount& a) {
        if (!bot) return TryAccountLogin(server, a);
        // The typed fields go into the bot and its old login is dropped before logging in; a later
        // cancel restores the bot's copy from settings.ini.
        bot->ReadBotParams(a);
        bot->ClearLogin();
        return bot->LogIntoWiki();
    };
    // The fields start from the bot's account when there is a bot, else from the session's.
    dlg.FillFromAccount(bot ? bot->params() : session.account);
}

void TWikiUi::ShowAccountWindow() {
    TForm2 dlg(QUrl(m_w.session().params.WikiServer).host(), &m_w);
    prepareAccountWindow(dlg);
    const int result = RunAccountWindow(dlg);
    applyAccountWindow(dlg, result);
}

void TWikiUi::OpenAccountWindowIfNoLogin() {
    // This can run after a delay, so it first checks that the connection and the window are still
    // there.
    if (m_stopped || m_w.destroyed()) return;
    TSession& session = m_w.session();
    const TWikiAccount current = session.bot ? session.bot->params() : session.account;
    // A login made only of spaces counts as none.
    if (!current.login.trimmed().isEmpty()) return;
    // Not modal for the caller: the window's answer is taken when it closes.
    auto* dlg = new TForm2(QUrl(session.params.WikiServer).host(), &m_w);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    prepareAccountWindow(*dlg);
    connect(dlg, &QDialog::finished, this, [this, dlg](int result) { applyAccountWindow(*dlg, result); });
    dlg->open();
}

void TWikiUi::applyAccountWindow(TForm2& dlg, int result) {
    TSession& session = m_w.session();
    TBotClass* bot = session.bot.get();
    // Every result but Accepted, including a closed window, is treated as cancel.
    if (result != QDialog::Accepted) {
        // The bot's copy goes back to what settings.ini holds.
        if (bot) {
            TWikiAccount saved = session.account;
            try {
                // Values in settings.ini overlay the session's account; an error while reading is
                // ignored and saved keeps what it holds then.
                saved.LoadFromIni(TIniFile(session.folders.settingsFile()));
            } catch (const EVelmarError&) {
            }
            bot->ReadBotParams(saved);
        }
        return;
    }
    TWikiAccount account = session.account;
    // When ReadToAccount returns false, nothing is written: bot, file and session stay as they
    // were.
    if (!dlg.ReadToAccount(account)) {
        m_w.ShowMessage(QStringLiteral("'%1' is not a valid integer value").arg(dlg.edProxyPort->text()));
        return;
    }
    // Order: the bot first, then settings.ini, then the session; a failed write returns after its
    // message, before ApplyAccount.
    if (bot) {
        bot->ReadBotParams(account);
        bot->ClearLogin();
    }
    try {
        SaveAccountToSettings(account, session.folders.settingsFile());
    } catch (const EVelmarError& e) {
        m_w.ShowMessage(e.message());
        return;
    }
    ApplyAccount(session, account);
}

void TWikiUi::placeImages() {
    // Each label's own width is used, so the images stay 2 pixels from the panel's right end.
    for (QLabel* img : {imgYes, imgNo}) img->move(m_w.statusPanels[4]->width() - img->width() - 2, 3);
}

bool TWikiUi::eventFilter(QObject* watched, QEvent* e) {
    if (watched == m_w.statusPanels[4] && e->type() == QEvent::Resize) placeImages();
    // The base result is returned, so the panel still receives its resize.
    return QObject::eventFilter(watched, e);
}

void TWikiUi::UpdateConnectIndicator(bool reachable) {
    if (m_stopped || m_w.destroyed()) return;
    TSession& session = m_w.session();
    // The editors list of this pass may differ from what the callback saw;
    // the session's flag is what the commands go by.
    reachable = WikiReachable(session);
    m_w.statusPanels[4]->setText(TConnectCheckThread::IndicatorText(reachable));
    placeImages();
    imgYes->setVisible(reachable);
    imgNo->setVisible(!reachable);
    acOpenInWiki->setEnabled(reachable);
    acLoad->setEnabled(reachable);
    for (TShlokaFrame* f : m_w.frames()) f->UpdateServerCommands(reachable);
    // The program version is taken only when the server is reachable and the session has a wiki
    // client.
    if (session.wiki && reachable) session.loadvers = session.wiki->loadvers();
    // Emitted on every pass, also when the state did not change.
    Q_EMIT indicatorChanged(reachable);
}

void TWikiUi::EnableVersionPanelsFor(const TZvSearchArticle& article) {
    // Tabs showing other articles are left as they are.
    for (TShlokaFrame* f : m_w.frames())
        if (f->ShownArticleID() == article.id()) f->EnableNewVersionPanel(article);
}

void TWikiUi::OnTermination(TTaskInfoItem& task) {
    if (m_stopped || m_w.destroyed()) return;
    // The clean-up of temp/ and the tree saves end silently.
    if (task.treeSave || task.actid == TTaskType::TT_CLEAR_TEMP) return;
    if (task.actid == TTaskType::TT_CHECK_ARTICLE || task.actid == TTaskType::TT_LOAD_ARTICLE) {
        applyArticleTask(task);
        return;
    }
    if (task.errors) {
        // A failed task of any other kind clears panel 1.
        m_w.statusPanels[1]->setText(QString());
        return;
    }
    // Other successful kinds leave panel 1 as it is.
    if (task.actid == TTaskType::TT_SAVE_ARTICLE_2)
        m_w.statusPanels[1]->setText(QStringLiteral("Статья \"%1\" сохранена в энциклопедию").arg(task.titl));
    // The bookmark sets (6, 7, 10) are taken by the panel's own handler.
}

void TWikiUi::applyArticleTask(TTaskInfoItem& task) {
    TSession& session = m_w.session();
    // ApplyTaskResult does the work on the session; this method only reacts to the outcome.
    const TTaskOutcome out = ApplyTaskResult(session, task);
    m_w.statusPanels[1]->setText(QString());
    if (!out.failed) {
        // A check shows the bars only when it found a newer version; a successful download reloads
        // the article's open views.
        if (out.kind == TTaskType::TT_CHECK_ARTICLE && out.newVersion) {
            if (const TZvSearchArticle* a = session.corpus->GetArticleByID(out.id)) EnableVersionPanelsFor(*a);
        } else if (out.kind == TTaskType::TT_LOAD_ARTICLE) {
            m_w.ReloadAllPages(out.id);
        }
    } else if (out.kind == TTaskType::TT_LOAD_ARTICLE) {
        // The stored text stays; the bar may offer the download again.
        if (const TZvSearchArticle* a = session.corpus->GetArticleByID(out.id); a && a->SomethingNeedsUpdate)
            EnableVersionPanelsFor(*a);
    }
    // Emitted for each check or download, whether it failed or not.
    Q_EMIT taskHandled(out);
}

}  // namespace velmar::ui
