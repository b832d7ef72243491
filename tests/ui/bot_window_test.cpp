// The editors' "Бот" menu without a network: the bot window's channel table
// (idle and busy), the "Синонимы" window's list and its refusals, and the
// account window's settings reaching the bot's copy.

#include "common/qstring_printer.h"
#include "sync/bot.h"
#include "ui/account_dialog.h"
#include "ui/bot_ui.h"
#include "ui/bot_window.h"
#include "ui/synonyms_window.h"
#include "ui/wiki_ui.h"
#include "ui_test_support.h"
#include "window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace velmar;
using namespace velmar::ui;
using namespace Qt::StringLiterals;

namespace {

// Builds one string per column of the given row, using an empty string where the cell has no item,
// so rows whose later cells were never filled still compare equal to lists ending in empty
// entries.
QStringList gridRow(const QTableWidget& g, int row) {
    QStringList cells;
    for (int c = 0; c < g.columnCount(); ++c) cells << (g.item(row, c) ? g.item(row, c)->text() : QString());
    return cells;
}

// Three cases: the "Бот" menu is visible only when buttonaccesscode=vetum is set, a request for
// 500 channels is expected to end up as 100, and the reader's build still sizes the table from
// maxprocesses.
TEST(BotWindow, TheMenuIsTheEditorsAndTheWindowShowsTheChannels) {
    struct Case {
        const char* label;
        QStringList settings;
        bool editor;
        // The number of channel rows expected in the table, which is not always the number asked
        // for in the settings.
        int channels;
    } cases[] = {
        {"editor mode, three channels", {u"buttonaccesscode=vetum"_s, u"maxprocesses=3"_s}, true, 3},
        {"editor mode, 500 asked", {u"buttonaccesscode=vetum"_s, u"maxprocesses=500"_s}, true, 100},
        {"the reader's build", {u"maxprocesses=3"_s}, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh fixture for each case, so one case's settings never reach the next.
        test::WindowFixture f(c.settings);
        TBotUi& botUi = *f.window->botUi;
        EXPECT_EQ(botUi.pmBot->menuAction()->isVisible(), c.editor);
        EXPECT_EQ(botUi.pmBot->title(), u"Бот"_s);
        EXPECT_EQ(botUi.acBotWindow->text(), u"Окно Бота"_s);
        EXPECT_EQ(botUi.acSynonyms->text(), u"Синонимы"_s);
        int runs = 0;
        // The hook stands in for running the window modally: it gets the built window, checks it
        // and returns the dialog result. Counting the calls shows that the trigger reached the
        // hook exactly once.
        botUi.RunBotWindow = [&](TForm4& w) {
            ++runs;
            EXPECT_EQ(w.windowTitle(), u"Текущие задания Бота"_s);
            EXPECT_EQ(w.btnClose->text(), u"Закрыть"_s);
            // One header row plus one row per channel: 3 channels give 4 rows, and the 500 asked
            // give 101.
            EXPECT_EQ(w.sgr->rowCount(), c.channels + 1);
            EXPECT_EQ(w.sgr->columnCount(), 6);
            EXPECT_EQ(w.sgr->columnWidth(1), 142);
            EXPECT_EQ(gridRow(*w.sgr, 0), (QStringList{u"№"_s, u"Текущее состояние"_s, u"Задача"_s, u"Начало"_s,
                                                      u"Время работы"_s, u"На очереди"_s}));
            // Channel rows are numbered from 1. Each shows "канал свободен" and leaves the other
            // four columns empty.
            for (int r = 1; r <= c.channels; ++r)
                EXPECT_EQ(gridRow(*w.sgr, r), (QStringList{QString::number(r), u"канал свободен"_s, {}, {}, {}, {}}));
            // With no task running, the refresh timer must not be running.
            EXPECT_FALSE(w.refreshTimer->isActive()) << "nothing runs: no redraws";
            return int(QDialog::Accepted);
        };
        // The hook runs inside the trigger call, so the count can be checked right after it.
        botUi.acBotWindow->trigger();
        EXPECT_EQ(runs, 1);
    }
}

// Two channels and three tasks that block until released, so both channels are busy and the third
// task has to queue.
TEST(BotWindow, ABusyChannelIsRedrawnUntilItIsFree) {
    test::WindowFixture f({u"buttonaccesscode=vetum"_s, u"maxprocesses=2"_s});
    TBotUi& botUi = *f.window->botUi;
    TBotClass& bot = *f.session->bot;
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // Each task's work waits on the shared condition variable until the flag is set. The workers
    // use m, cv and open by reference, and these stay alive because the hook below waits for all
    // three tasks to finish.
    for (int i = 0; i < 3; ++i) {
        TBotTask t;
        t.caption = u"ждёт"_s;
        t.work = [&] {
            std::unique_lock l(m);
            cv.wait(l, [&] { return open; });
            return TBotTaskResult{0, {}, true, u"Статья \"Ждёт\" сохранена в энциклопедию"_s};
        };
        bot.AddTask(std::move(t));
    }
    // The window is opened only after both channels have taken a task, so its first drawing shows
    // them busy.
    ASSERT_TRUE(test::spinUntil([&] { return bot.processcount() == 2; }));
    bool checked = false;
    botUi.RunBotWindow = [&](TForm4& w) {
        EXPECT_TRUE(w.refreshTimer->isActive());
        // Columns 1 and 2 are the state and the task number: channel 1 runs task 1 and channel 2
        // runs task 2.
        EXPECT_EQ(gridRow(*w.sgr, 1).mid(1, 2), (QStringList{u"выполняется задание"_s, u"1"_s}));
        // Column 5 ("На очереди") of channel 1 shows task 3, the one waiting behind task 1.
        EXPECT_EQ(gridRow(*w.sgr, 1)[5], u"3"_s) << "the second task waiting in channel 1";
        EXPECT_EQ(gridRow(*w.sgr, 2).mid(1, 2), (QStringList{u"выполняется задание"_s, u"2"_s}));
        {
            // The flag is set under the mutex and the waiters are woken afterwards, so no worker
            // can check the predicate between the change and the notify and then sleep for good.
            std::lock_guard l(m);
            open = true;
        }
        cv.notify_all();
        // The timer redraws until every channel is free, then stops.
        EXPECT_TRUE(test::spinUntil([&] { return !w.refreshTimer->isActive(); }, 15000));
        EXPECT_EQ(gridRow(*w.sgr, 1)[1], u"канал свободен"_s);
        EXPECT_EQ(gridRow(*w.sgr, 2)[1], u"канал свободен"_s);
        // The memo gets one line made of the task caption followed by ": готово" for each finished
        // task, so three tasks give three lines.
        EXPECT_TRUE(test::spinUntil([&] { return w.memo->toPlainText().count(u"ждёт: готово"_s) == 3; }));
        checked = true;
        return int(QDialog::Accepted);
    };
    botUi.acBotWindow->trigger();
    // Shows that the hook reached its end and not just its start.
    EXPECT_TRUE(checked);
}

TEST(BotWindow, SynonymsWindowKeepsItsListAndRefusesABlankTarget) {
    // The synonyms window is built on its own, without a main window, so its hooks can be driven
    // directly.
    TForm5 w;
    EXPECT_EQ(w.windowTitle(), u"Синонимы"_s);
    // The three add clicks use these answers in order. Surrounding spaces are expected to be
    // trimmed ("Первый"), and the empty answer adds nothing.
    QStringList answers = {u"  Первый "_s, u""_s, u"Второй"_s};
    bool cancel = false;
    // Returning false stands for a cancelled question. The fourth click runs with cancel set, so
    // takeFirst is never reached once the list is used up.
    w.AskTitle = [&](QString& t) {
        if (cancel) return false;
        t = answers.takeFirst();
        return true;
    };
    QStringList messages;
    w.ShowMessage = [&](const QString& m) { messages << m; };
    for (int i = 0; i < 3; ++i) w.btnAdd->click();
    cancel = true;
    w.btnAdd->click();
    EXPECT_EQ(w.titles(), (QStringList{u"Первый"_s, u"Второй"_s})) << "an empty answer adds nothing";

    // No row is current yet, so remove does nothing.
    w.btnRemove->click();
    EXPECT_EQ(w.titles().size(), 2) << "nothing selected: nothing removed";
    w.lbTitles->setCurrentRow(0);
    w.btnRemove->click();
    EXPECT_EQ(w.titles(), QStringList{u"Второй"_s});

    // The window is shown so that isVisible can tell whether the refused OK left it open.
    w.show();
    // A target made only of spaces counts as blank.
    w.edTarget->setText(u"   "_s);
    w.btnOk->click();
    EXPECT_TRUE(w.isVisible()) << "a blank target is refused";
    // A refused OK leaves the result at Rejected and gives exactly one message.
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], u"Не указана статья, на которую нужно создать перенаправления"_s);
    // With a real target the same button accepts, and target() returns the text as typed.
    w.edTarget->setText(u"Цель"_s);
    w.btnOk->click();
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(w.target(), u"Цель"_s);
}

// The hook accepts with a target but adds no titles, so nothing may be queued.
TEST(BotWindow, SynonymsWithAnEmptyListQueueNothing) {
    test::WindowFixture f({u"buttonaccesscode=vetum"_s});
    TBotUi& botUi = *f.window->botUi;
    int runs = 0;
    botUi.RunSynonymsWindow = [&](TForm5& w) {
        ++runs;
        w.edTarget->setText(u"Цель"_s);
        return int(QDialog::Accepted);
    };
    botUi.acSynonyms->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(botUi.pending(), 0);
    // The bot's qcnt(1) also stays at zero.
    EXPECT_EQ(f.session->bot->qcnt(1), 0);
    // Called directly with a blank target, QueueSynonyms returns 0 and reports through the
    // fixture. The single message also shows that the earlier empty-list run reported nothing.
    EXPECT_EQ(botUi.QueueSynonyms(u" "_s, {u"A"_s}), 0);
    EXPECT_EQ(f.messages, QStringList{u"Не указана статья, на которую нужно создать перенаправления"_s});
}

TEST(BotWindow, TheAccountWindowFillsAndSetsTheBotsCopy) {
    // The login, password and channel count set here are expected to reach the bot's copy of the
    // parameters when the window is built.
    test::WindowFixture f({u"buttonaccesscode=vetum"_s, u"Login=Editor"_s, u"Password=Pass-1"_s, u"maxprocesses=4"_s});
    TWikiUi& wiki = *f.window->wikiUi;
    TBotClass& bot = *f.session->bot;
    EXPECT_EQ(bot.params().login, u"Editor"_s);
    EXPECT_EQ(bot.FMaxChannels(), 4);
    // OK: the bot's copy and the file take the fields.
    wiki.RunAccountWindow = [&](TForm2& dlg) {
        EXPECT_EQ(dlg.edLogin->text(), u"Editor"_s);
        EXPECT_EQ(dlg.cbChannels->currentText(), u"4"_s);
        dlg.edLogin->setText(u"Другой"_s);
        // Index 6 gives 7 channels, and index 1 in the cancel case gives 2, so the list runs from
        // 1 upward.
        dlg.cbChannels->setCurrentIndex(6);
        return int(QDialog::Accepted);
    };
    wiki.acBotSettings->trigger();
    EXPECT_EQ(bot.params().login, u"Другой"_s);
    EXPECT_EQ(bot.FMaxChannels(), 7);
    // Accepting also writes the channel count to the Main section of the settings file.
    EXPECT_EQ(f.settings().ReadInteger(u"Main"_s, u"maxprocesses"_s, 0), 7);
    // Cancel: the bot's copy goes back to the file's.
    wiki.RunAccountWindow = [&](TForm2& dlg) {
        dlg.edLogin->setText(u"Третий"_s);
        dlg.cbChannels->setCurrentIndex(1);
        // Inside the cancel hook, the test itself pushes the dialog's fields into the bot through
        // an account built on the spot, so the bot holds 2 channels while the window is open.
        // After Rejected, the bot's copy must be read back from the file ("Другой", 7).
        bot.ReadBotParams([&] {
            TWikiAccount a;
            dlg.ReadToAccount(a);
            return a;
        }());
        EXPECT_EQ(bot.FMaxChannels(), 2);
        return int(QDialog::Rejected);
    };
    wiki.acBotSettings->trigger();
    EXPECT_EQ(bot.params().login, u"Другой"_s);
    EXPECT_EQ(bot.FMaxChannels(), 7);
}

}  // namespace

namespace {

// A second after an editor's window is shown, the account window opens by
// itself when no login is set; never in the reader's build or with a login.
TEST(BotWindow, TheAccountWindowOpensByItselfWithoutALogin) {
    // The window should open by itself only for an editor with no login. The other two cases must
    // stay closed.
    struct Case {
        const char* label;
        QStringList settings;
        bool opens;
    } cases[] = {
        {"an editor without a login", {u"buttonaccesscode=vetum"_s}, true},
        {"an editor with a login", {u"buttonaccesscode=vetum"_s, u"Login=Editor"_s}, false},
        {"the reader's build", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        test::WindowFixture f(c.settings);
        // Showing the window starts the delayed check.
        f.window->show();
        // True while any TForm2 child of the main window is visible.
        auto opened = [&] {
            const QList<TForm2*> open = f.window->findChildren<TForm2*>();
            return std::any_of(open.begin(), open.end(), [](TForm2* d) { return d->isVisible(); });
        };
        if (!c.opens) {
            // 1.8 s is longer than the one-second delay, so a window that was going to open would
            // have done so.
            EXPECT_FALSE(test::spinUntil(opened, 1800));
            continue;
        }
        ASSERT_TRUE(test::spinUntil(opened, 5000));
        // Takes the first TForm2 child, expecting only one account window.
        TForm2* dlg = f.window->findChild<TForm2*>();
        // Its OK takes the account as the menu command's does.
        dlg->edLogin->setText(u"Editor"_s);
        dlg->edPassword->setText(u"Pass-1"_s);
        // OK has to store the account in three places: the bot's copy, the session's account and
        // the Login key of the settings file.
        dlg->btnOk->click();
        ASSERT_TRUE(test::spinUntil([&] { return !opened(); }));
        EXPECT_EQ(f.session->bot->params().login, u"Editor"_s);
        EXPECT_EQ(f.session->account.login, u"Editor"_s);
        EXPECT_EQ(f.settings().ReadString(u"Main"_s, u"Login"_s, QString()), u"Editor"_s);
        // Once only.
        EXPECT_FALSE(test::spinUntil(opened, 1500));
    }
}

}  // namespace
