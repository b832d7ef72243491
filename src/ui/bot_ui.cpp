/*
 * Adds the editor-mode "Бот" menu to the main window and turns its two actions into bot work: the
 * channel window, and redirect pages queued one task per title. Results reach onFinished on the UI
 * thread through the callback set on the session's bot, which the destructor clears. QueueSynonyms
 * and onFinished share m_pending, m_written and m_failures. The tally resets only when nothing is
 * pending, so a run started before the last one ends is counted together with it, and one summary
 * is given when m_pending falls back to 0.
 */
#include "ui/bot_ui.h"

#include "shell/session.h"
#include "sync/synonyms.h"
#include "sync/wiki_session.h"
#include "ui/bot_window.h"
#include "ui/main_window.h"
#include "ui/synonyms_window.h"
#include "ui/wiki_ui.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

namespace velmar::ui {

TBotUi::TBotUi(TZvMainForm& window) : QObject(&window), m_w(window) {
    setObjectName(QStringLiteral("BotUi"));
    acBotWindow = new QAction(QStringLiteral("Окно Бота"), this);
    acBotWindow->setObjectName(QStringLiteral("acBotWindow"));
    connect(acBotWindow, &QAction::triggered, this, &TBotUi::ShowBotWindow);
    acSynonyms = new QAction(QStringLiteral("Синонимы"), this);
    acSynonyms->setObjectName(QStringLiteral("acSynonyms"));
    connect(acSynonyms, &QAction::triggered, this, &TBotUi::Synonyms);
    RunBotWindow = [](TForm4& dlg) { return dlg.exec(); };
    RunSynonymsWindow = [](TForm5& dlg) { return dlg.exec(); };

    // "Бот" before "Помощь"; shown in editor mode only.
    pmBot = new QMenu(QStringLiteral("Бот"), &window);
    pmBot->setObjectName(QStringLiteral("pmBot"));
    pmBot->addAction(acBotWindow);
    pmBot->addAction(acSynonyms);
    const QList<QAction*> menus = window.menuBar()->actions();
    // insertMenu puts pmBot before the given action, so the menu lands before the last existing
    // menu; with an empty menu bar, a null "before" appends it.
    window.menuBar()->insertMenu(menus.isEmpty() ? nullptr : menus.last(), pmBot);
    pmBot->menuAction()->setVisible(window.session().redactormode);

    Timer7 = new QTimer(this);
    Timer7->setObjectName(QStringLiteral("Timer7"));
    Timer7->setSingleShot(true);
    Timer7->setInterval(1000);
    connect(Timer7, &QTimer::timeout, this, [this] {
        if (m_w.wikiUi) m_w.wikiUi->OpenAccountWindowIfNoLogin();
    });
    // The filter is installed only in editor mode, so Timer7 and the account check never run
    // otherwise.
    if (window.session().redactormode) window.installEventFilter(this);

    if (TBotClass* bot = window.session().bot.get()) {
        // Runs on a channel's thread: handed to this object's thread, dropped once it is gone.
        QPointer<TBotUi> self(this);
        bot->SetOnFinished([self](const TBotTaskResult& r) {
            QMetaObject::invokeMethod(
                qApp, [self, r] { if (self) self->onFinished(r); }, Qt::QueuedConnection);
        });
    }
}

bool TBotUi::eventFilter(QObject* watched, QEvent* e) {
    if (watched == &m_w && e->type() == QEvent::Show) {
        // Removed before the timer starts, so later Show events after a hide never start it again.
        m_w.removeEventFilter(this);  // once
        Timer7->start();
    }
    return QObject::eventFilter(watched, e);
}

TBotUi::~TBotUi() {
    // Clearing the callback stops the bot from posting to an object that is going away; posts
    // already queued are caught by the QPointer.
    if (TBotClass* bot = m_w.session().bot.get()) bot->SetOnFinished({});
}

TForm4& TBotUi::form4() {
    // Created on first need and parented to the main window, so it outlives each exec and its log
    // keeps lines across openings.
    if (!botWindow) botWindow = new TForm4(*m_w.session().bot, &m_w);
    return *botWindow;
}

void TBotUi::ShowBotWindow() {
    TBotClass* bot = m_w.session().bot.get();
    if (!bot) return;
    TForm4& w = form4();
    // SetMaxChannels also redraws the grid, so the table is current before the window opens; the
    // refresh timer starts only when a channel is already busy.
    w.SetMaxChannels(bot->FMaxChannels());
    if (bot->processcount() > 0) w.StartRefresh();
    RunBotWindow(w);
}

void TBotUi::Synonyms() {
    TSession& s = m_w.session();
    if (!s.bot || !s.wiki) return;
    TForm5 dlg(&m_w);
    if (m_w.ShowMessage) dlg.ShowMessage = m_w.ShowMessage;
    if (RunSynonymsWindow(dlg) != QDialog::Accepted) return;
    QueueSynonyms(dlg.target(), dlg.titles());
}

int TBotUi::QueueSynonyms(const QString& target, const QStringList& titles) {
    TSession& s = m_w.session();
    if (!s.bot || !s.wiki) return 0;
    const TSynonymsPlan plan = PlanSynonyms(target, titles);
    if (!plan.problem.isEmpty()) {
        if (m_w.ShowMessage) m_w.ShowMessage(plan.problem);
        return 0;
    }
    // form4() creates the bot window if needed, so skipped titles are logged even when it has
    // never been opened.
    for (const QString& why : plan.skipped) form4().AddLine(QStringLiteral("Пропущено: ") + why);
    // A new tally starts only when no task is pending. For example, with 2 tasks still running,
    // the new titles add to m_pending and the later summary covers both runs.
    if (m_pending == 0) {
        m_written = 0;
        m_failures.clear();
    }
    // One batch is shared by all tasks of this call; each task's lambda holds a shared_ptr copy,
    // so the batch lives until the last of them has run.
    auto batch = std::make_shared<TRedirectBatch>(*s.wiki, plan.target, editOptions);
    int queued = 0;
    for (const QString& title : plan.titles) {
        TBotTask task;
        task.caption = QStringLiteral("Перенаправление «%1» → «%2»").arg(title, plan.target);
        task.work = [batch, title] {
            const TRedirectCreation r = batch->Create(title);
            TBotTaskResult out;
            out.ok = r.ok;
            // An existing page is left as it is and reported like a written one.
            if (!r.ok) out.message = QStringLiteral("«%1» не создана: %2").arg(title, r.problem);
            else out.message = QStringLiteral("Статья \"%1\" сохранена в энциклопедию").arg(title);
            if (r.ok && r.existed)
                out.message += r.pointsToTarget
                                   ? QStringLiteral("\nстраница уже была, не изменена")
                                   : QStringLiteral("\nстраница уже была и не перенаправляет на «%1»; не изменена")
                                         .arg(batch->target());
            for (const QString& w : r.warnings) out.message += u'\n' + w;
            return out;
        };
        // AddTask returning 0 means the queue took nothing, so the title becomes a failure without
        // counting toward m_pending.
        if (s.bot->AddTask(std::move(task)) == 0) {
            m_failures << QStringLiteral("«%1»: очередь Бота заполнена").arg(title);
            continue;
        }
        ++queued;
        ++m_pending;
    }
    if (queued > 0 && botWindow) botWindow->StartRefresh();
    // With nothing queued and nothing pending, no onFinished call would report the failures, so
    // they are reported here. For example, three titles all refused give a three-line message and
    // synonymsFinished(0, 3).
    if (queued == 0 && !m_failures.isEmpty() && m_pending == 0) {
        if (m_w.ShowMessage) m_w.ShowMessage(QStringLiteral("Перенаправления не созданы:\n") + m_failures.join(u'\n'));
        Q_EMIT synonymsFinished(0, int(m_failures.size()));
    }
    return queued;
}

void TBotUi::onFinished(const TBotTaskResult& r) {
    // Results that arrive during shutdown are dropped without touching counters or widgets.
    if (m_w.destroyed() || m_w.session().MainFormDestroyed) return;
    // Every result from the bot counts one off m_pending, floored at 0.
    m_pending = std::max(0, m_pending - 1);
    if (botWindow) {
        botWindow->AddLine(r.caption + QStringLiteral(": ") + (r.ok ? QStringLiteral("готово") : QStringLiteral("ошибка")) +
                           (r.message.isEmpty() ? QString() : QStringLiteral(" — ") + r.message));
        botWindow->RefreshStringGrid();
    }
    if (r.ok) {
        ++m_written;
        // Only the first line of the message goes to the status panel; the "already existed" notes
        // and warnings stay in the log.
        m_w.statusPanels[1]->setText(r.message.section(u'\n', 0, 0));
    } else {
        m_failures << r.message;
        m_w.statusPanels[1]->clear();
    }
    Q_EMIT botTaskFinished(r);
    // For example, with 3 queued, 2 succeeding and 1 failing, the third result brings one message
    // listing the failure and emits synonymsFinished(2, 1).
    if (m_pending == 0) {
        if (!m_failures.isEmpty() && m_w.ShowMessage)
            m_w.ShowMessage(QStringLiteral("Перенаправления не созданы:\n") + m_failures.join(u'\n'));
        Q_EMIT synonymsFinished(m_written, int(m_failures.size()));
    }
}

}  // namespace velmar::ui
