// The background tasks as the main window sees them: each kind's result
// applied once on the UI thread (status panel 1), the temp clean-up and the
// backup copies ending silently, a backup that cannot be written told, and
// nothing applied once the window is being destroyed.

#include "common/qstring_printer.h"
#include "shell/session_tasks.h"
#include "sync/task_manager.h"
#include "ui/bookmark_panel.h"
#include "ui/bookmark_sets_panel.h"
#include "ui/main_window.h"
#include "ui_test_support.h"
#include "window_fixture.h"

#include <QDir>
#include <QLabel>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

const QString kBusy = u"Сохранение в вики ..."_s;

// A task of the kind whose work only sets errors (no network).
TTaskInfoItem taskOf(TTaskType kind, bool errors, int* done) {
    TTaskInfoItem t;
    t.actid = kind;
    t.titl = u"Новая статья"_s;
    t.work = [errors](TTaskInfoItem& x, TTaskContext&) {
        x.errors = errors;
        if (errors) x.problem = u"нет ответа"_s;
    };
    t.done = [done](TTaskInfoItem&) { ++*done; };
    return t;
}

// The window's own quiet check of the bookmark sets (5 s after start) would
// add a task of its own to the counts these tests watch on a slow machine.
void stopOwnTasks(test::WindowFixture& fx) { fx.window->pnDownloadZaklSets->TimerCheckForBmkColl->stop(); }

TEST(MainWindowTasks, EachResultIsAppliedOnceInStatusPanelOne) {
    struct Case {
        const char* label;
        TTaskType kind;
        bool errors;
        QString panel;  // status panel 1 afterwards
    } cases[] = {
        {"a page written", TTaskType::TT_SAVE_ARTICLE_2, false, u"Статья \"Новая статья\" сохранена в энциклопедию"_s},
        {"a page not written", TTaskType::TT_SAVE_ARTICLE_2, true, QString()},
        {"a failed list fetch", TTaskType::TT_LOAD_BOOKMARKLIST, true, QString()},
        {"a failed quiet list fetch", TTaskType::TT_CHECK_BOOKMARKLIST, true, QString()},
        {"a failed set download", TTaskType::TT_LOAD_BOOKMARKS, true, QString()},
        {"the temp clean-up ends silently", TTaskType::TT_CLEAR_TEMP, false, kBusy},
        {"also when it fails", TTaskType::TT_CLEAR_TEMP, true, kBusy},
    };
    test::WindowFixture fx;
    stopOwnTasks(fx);
    ASSERT_TRUE(fx.session->tasks);
    TTaskManager& tasks = *fx.session->tasks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fx.window->statusPanels[1]->setText(kBusy);
        int done = 0;
        ASSERT_TRUE(tasks.AddTask(taskOf(c.kind, c.errors, &done)));
        ASSERT_TRUE(test::spinUntil([&] { return done == 1; }));
        EXPECT_EQ(fx.window->statusPanels[1]->text(), c.panel);
        test::spinUntil([] { return false; }, 50);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(tasks.ProcessCount1(), 0);
    }
}

TEST(MainWindowTasks, BackupCopiesAreWrittenByTasksAndAFailureIsTold) {
    test::WindowFixture fx({u"autosavebmks=1"_s});
    stopOwnTasks(fx);
    const QString temp = fx.session->folders.temp();
    auto copies = [&] { return QDir(temp).entryList({u"zvsearch_*.xml"_s}, QDir::Files); };
    const int before = int(copies().size());
    ASSERT_TRUE(fx.window->bookmarkPanel->WriteBackup());
    fx.window->bookmarkPanel->BackupAfterAddition();
    ASSERT_TRUE(test::spinUntil([&] { return int(copies().size()) == before + 2; })) << before << " then " << copies().join(u' ').toStdString() << " pending " << fx.session->tasks->Pending();
    ASSERT_TRUE(test::spinUntil([&] { return fx.session->tasks->Pending() == 0; }));
    EXPECT_EQ(fx.session->tasks->ProcessCount1(), 0);
    EXPECT_TRUE(fx.messages.isEmpty()) << fx.messages.join(u'\n').toStdString();

    // temp/ gone: the worker's failure comes back as a message on the UI thread.
    ASSERT_TRUE(QDir(temp).removeRecursively());
    ASSERT_TRUE(fx.window->bookmarkPanel->WriteBackup());
    ASSERT_TRUE(test::spinUntil([&] { return !fx.messages.isEmpty(); }));
    EXPECT_TRUE(fx.messages[0].startsWith(u"Не удалось сохранить резервную копию закладок: "_s))
        << fx.messages[0].toStdString();
    EXPECT_EQ(fx.session->tasks->ProcessCount1(), 0);
}

TEST(MainWindowTasks, NothingIsAppliedOnceTheWindowIsBeingDestroyed) {
    test::WindowFixture fx;
    TTaskManager& tasks = *fx.session->tasks;
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    int done = 0;
    TTaskInfoItem t = taskOf(TTaskType::TT_SAVE_ARTICLE_2, false, &done);
    t.work = [&](TTaskInfoItem&, TTaskContext&) {
        ++running;
        while (!release) QThread::msleep(1);
    };
    // Four hold the workers; the fifth waits in the queue.
    for (int i = 0; i < kTaskWorkers + 1; ++i) ASSERT_TRUE(tasks.AddTask(t));
    ASSERT_TRUE(test::spinUntil([&] { return running == kTaskWorkers; }));
    fx.window->statusPanels[1]->setText(kBusy);
    fx.window->FormDestroy();
    EXPECT_TRUE(fx.session->MainFormDestroyed);
    EXPECT_TRUE(tasks.MainFormDestroyed());
    release = true;
    test::spinUntil([] { return false; }, 300);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(running, kTaskWorkers) << "the queued task was dropped";
    EXPECT_EQ(fx.window->statusPanels[1]->text(), kBusy);
}

}  // namespace
