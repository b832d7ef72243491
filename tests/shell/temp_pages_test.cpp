/*
 * Checks ClearTempPages and QueueClearTempPages. ClearTempPages deletes .html files from a temp
 * folder once they are at least five days old and returns how many it removed. QueueClearTempPages
 * runs the same clean-up as a task of the session's TTaskManager. The task test needs a
 * QCoreApplication, and it pumps the event loop until OnTermination reports the end of the task.
 */
#include "shell/temp_pages.h"

#include "corpus/home_fixture.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/session_tasks.h"
#include "sync/curl_http_client.h"
#include "sync/task_manager.h"
#include "sync/wiki_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmar {
namespace {

// The file is closed after writing and reopened before its modification time is set, so the time
// set last is the one that stays.
void touch(const QString& path, const QDateTime& mtime) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
}

TEST(TempPages, OnlyOldHtmlPagesAreDeleted) {
    QTemporaryDir dir;
    const QString t = dir.path() + QStringLiteral("/");
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0));
    struct Case {
        const char* name;
        int ageHours;
        bool deleted;
    };
    // The suffix is matched without regard to case but must be exactly .html. One hour short of
    // five days is kept, while six days is deleted.
    const Case cases[] = {
        {"old.html", 6 * 24, true},
        {"OLD2.HTML", 6 * 24, true},
        {"recent.html", 4 * 24, false},
        {"edge.html", 5 * 24 - 1, false},
        {"old.xml", 30 * 24, false},    // bookmark backup copies live here too
        {"old.htm", 30 * 24, false},
        {"old.html.bak", 30 * 24, false},
    };
    for (const Case& c : cases) touch(t + QString::fromLatin1(c.name), now.addSecs(-3600LL * c.ageHours));
    // A folder whose name ends in .html is not a page and must survive.
    QDir(t).mkdir(QStringLiteral("sub.html"));

    // Only old.html and OLD2.HTML qualify, so the count is 2.
    EXPECT_EQ(ClearTempPages(t, now), 2);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(t + QString::fromLatin1(c.name)), !c.deleted) << c.name;
    EXPECT_TRUE(QFileInfo(t + QStringLiteral("sub.html")).isDir());
}

TEST(TempPages, MissingFolderDeletesNothing) {
    // A folder that does not exist gives 0 and no error.
    EXPECT_EQ(ClearTempPages(QStringLiteral("/nonexistent-velmar-temp/")), 0);
}

// At start the clean-up runs as a task (kind 9) of the session's manager, off
// the UI thread; it ends silently, and without a manager nothing is queued.
TEST(TempPages, TheCleanUpRunsAsATask) {
    static int argc = 1;
    static char name[] = "session_tests";
    static char* argv[] = {name, nullptr};
    // One application object serves the whole process. The static argc and argv outlive it, as the
    // constructor requires.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    test::TempHome home;
    home.writeLines(QStringLiteral("data/groups.txt"), {QStringLiteral("id;name;short")});
    TSession s(home.path());
    TStartOptions o;
    o.loadWordIndex = false;
    o.loadMorphology = false;
    StartSession(s, o);
    const QString t = s.folders.temp();
    QDir().mkpath(t);
    const QDateTime now = QDateTime::currentDateTime();
    touch(t + QStringLiteral("old.html"), now.addDays(-6));
    touch(t + QStringLiteral("new.html"), now.addDays(-1));
    // With no task manager nothing is queued, false comes back, and old pages stay in place.
    EXPECT_FALSE(QueueClearTempPages(s, now)) << "no task manager yet";
    EXPECT_TRUE(QFileInfo::exists(t + QStringLiteral("old.html")));

    // The task manager is built on a wiki session, so one is made first.
    s.wiki = std::make_unique<TWikiSession>(QStringLiteral("http://127.0.0.1:1"), std::make_unique<TCurlHttpClient>());
    s.tasks = std::make_unique<TTaskManager>(*s.wiki);
    int ended = 0;
    s.tasks->OnTermination = [&](TTaskInfoItem& task) {
        ++ended;
        EXPECT_EQ(task.actid, TTaskType::TT_CLEAR_TEMP);
        EXPECT_FALSE(task.errors) << task.problem.toStdString();
    };
    ASSERT_TRUE(QueueClearTempPages(s, now));
    // The events are pumped for at most ten seconds while waiting for the single termination.
    QDeadlineTimer deadline(10000);
    while (ended == 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(QFileInfo::exists(t + QStringLiteral("old.html")));
    EXPECT_TRUE(QFileInfo::exists(t + QStringLiteral("new.html")));
    // No process is left running once the task has ended.
    EXPECT_EQ(s.tasks->ProcessCount1(), 0);
    // The manager is destroyed here, while the ended counter its callback captured still exists.
    s.tasks.reset();
}

}  // namespace
}  // namespace velmar
