// The task manager against the test wiki: tasks run on its workers and come
// back on the thread that made the manager; a failed query is an error,
// never an empty answer; results after Close() are dropped; a check of 56
// titles goes in two queries.

#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/task_manager.h"
#include "support/event_loop.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <map>

using namespace velmar;
using namespace Qt::StringLiterals;
using test::waitFor;

namespace {

class TaskManagerNetworkTest : public test::WikiTest {
protected:
    // The base SetUp runs first, and then coreApp(), whose thread the callbacks are checked
    // against.
    void SetUp() override {
        test::WikiTest::SetUp();
        test::coreApp();
    }
    // Each session gets its own curl client, so a session with a different address shares nothing
    // with the others.
    std::unique_ptr<TWikiSession> session(const QString& address) const {
        return std::make_unique<TWikiSession>(address, std::make_unique<TCurlHttpClient>());
    }
};

TEST_F(TaskManagerNetworkTest, TasksComeBackOnTheManagersThreadWithTheAnswer) {
    struct Case {
        const char* label;
        TTaskType kind;
        QString title;
        QString content;  // of the newest revision; "" when not asked for
    } cases[] = {
        {"check: dates and authors", TTaskType::TT_CHECK_ARTICLE, u"Правка редактора"_s, QString()},
        {"download: with the text", TTaskType::TT_LOAD_ARTICLE, u"Правка редактора"_s, u"Текст редактора"_s},
        {"download of an escaped text", TTaskType::TT_LOAD_ARTICLE, u"A & B"_s, u"Текст с &lt;b&gt; и 50%"_s},
    };
    const auto s = session(server);
    TTaskManager manager(*s);
    std::map<int, TTaskInfoItem> done;
    QList<int> started;
    bool onOtherThread = false;
    // Both callbacks record whether they ran off the application's thread, and the test expects
    // neither one ever to do so.
    manager.OnStart = [&](const TTaskInfoItem& t) {
        onOtherThread |= QThread::currentThread() != test::coreApp().thread();
        started << t.sid;
    };
    manager.OnTermination = [&](TTaskInfoItem& t) {
        onOtherThread |= QThread::currentThread() != test::coreApp().thread();
        // Each sid may terminate only once.
        EXPECT_EQ(done.count(t.sid), 0u) << "once";
        done[t.sid] = t;
    };
    int sid = 0;
    for (const Case& c : cases) {
        TTaskInfoItem t;
        t.actid = c.kind;
        t.sid = ++sid;
        // Each task also asks for a page that does not exist, and the answer must still list that
        // page as missing.
        t.titles = {c.title, u"Нет такой страницы"_s};
        ASSERT_TRUE(manager.AddTask(t));
    }
    // All three still count as pending: no result has come back yet.
    EXPECT_EQ(manager.Pending(), 3);
    ASSERT_TRUE(waitFor([&] { return done.size() == 3; }));
    EXPECT_FALSE(onOtherThread);
    // Workers may start tasks in any order, so the sids are sorted before they are compared.
    std::sort(started.begin(), started.end());
    EXPECT_EQ(started, (QList<int>{1, 2, 3}));
    EXPECT_EQ(manager.ProcessCount1(), 0);
    EXPECT_EQ(manager.Pending(), 0);
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        // The sids were given as 1 to 3 in case order, so done[i + 1] belongs to case i.
        const TTaskInfoItem& t = done[i + 1];
        EXPECT_FALSE(t.errors) << t.problem.toStdString();
        const TWikiApiPage* page = t.pages.FindPageByTitle(c.title);
        ASSERT_NE(page, nullptr);
        const TRevisionItem* rev = page->GetNewestRevision();
        ASSERT_NE(rev, nullptr);
        EXPECT_EQ(rev->user, u"Editor"_s);
        // A check task asks for no text, so content stays empty. The escaped case expects
        // "&lt;b&gt;" literally, so the answer's XML escaping must be undone once, not twice.
        EXPECT_EQ(rev->content, c.content);
        const TWikiApiPage* missing = t.pages.FindPageByTitle(u"Нет такой страницы"_s);
        ASSERT_NE(missing, nullptr);
        EXPECT_TRUE(missing->missing);
    }
}

TEST_F(TaskManagerNetworkTest, AFailedQueryIsAnErrorWithNoPages) {
    struct Case {
        const char* label;
        QString server;
    } cases[] = {
        {"status 500", server + u"/fault.php/500"_s},
        {"an HTML page", server + u"/fault.php/html"_s},
        {"stopped mid-answer", server + u"/fault.php/stopped"_s},
        {"an error element", server + u"/fault.php/error"_s},
        {"nobody listening", u"http://127.0.0.1:1"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto s = session(c.server);
        TTaskManager manager(*s);
        std::optional<TTaskInfoItem> result;
        manager.OnTermination = [&](TTaskInfoItem& t) { result = t; };
        TTaskInfoItem t;
        t.actid = TTaskType::TT_LOAD_ARTICLE;
        t.sid = 7;
        t.titles = {u"Правка редактора"_s};
        ASSERT_TRUE(manager.AddTask(t));
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_TRUE(result->errors);
        EXPECT_FALSE(result->problem.isEmpty());
        EXPECT_TRUE(result->pages.pages.isEmpty());
        // Even a failed task leaves no process counted.
        EXPECT_EQ(manager.ProcessCount1(), 0);
    }
}

TEST_F(TaskManagerNetworkTest, ResultsAfterCloseAreDropped) {
    const auto s = session(server);
    auto manager = std::make_unique<TTaskManager>(*s);
    int delivered = 0;
    manager->OnTermination = [&](TTaskInfoItem&) { ++delivered; };
    TTaskInfoItem t;
    t.actid = TTaskType::TT_CHECK_ARTICLE;
    t.titles = {u"Правка редактора"_s};
    ASSERT_TRUE(manager->AddTask(t));
    // Wait until the worker has posted its result, but do not handle it yet.
    QThread::msleep(1500);
    // Close comes before the event loop has handled the posted result. The result must then be
    // dropped, and any later AddTask refused.
    manager->Close();
    EXPECT_FALSE(manager->AddTask(t));
    // The 200 ms of event processing gives a queued result its chance to arrive, so delivered
    // staying 0 shows it was dropped.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(delivered, 0);
    // A manager destroyed with a result still queued drops it as well.
    auto second = std::make_unique<TTaskManager>(*s);
    second->OnTermination = [&](TTaskInfoItem&) { ++delivered; };
    ASSERT_TRUE(second->AddTask(t));
    QThread::msleep(1500);
    second.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(delivered, 0);
}

// The check of an article with many titles, queued as a task: the wiki takes
// at most 50 a query, so the task asks twice and has all 56.
TEST_F(TaskManagerNetworkTest, FiftySixTitlesOfACheckTask) {
    const auto s = session(server);
    TTaskManager manager(*s);
    std::optional<TTaskInfoItem> result;
    manager.OnTermination = [&](TTaskInfoItem& t) { result = t; };
    TTaskInfoItem t;
    t.actid = TTaskType::TT_CHECK_ARTICLE;
    // The titles run from "Страница 01" to "Страница 56", padded to two digits. 56 is more than
    // the 50 a query takes, so the result must merge two answers into 56 pages.
    for (int i = 1; i <= 56; ++i) t.titles.append(u"Страница %1"_s.arg(i, 2, 10, QChar(u'0')));
    ASSERT_TRUE(manager.AddTask(t));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    ASSERT_FALSE(result->errors) << result->problem.toStdString();
    ASSERT_EQ(result->pages.pages.size(), 56);
    for (const QString& title : t.titles) {
        const TWikiApiPage* page = result->pages.FindPageByTitle(title);
        ASSERT_NE(page, nullptr) << title.toStdString();
        EXPECT_FALSE(page->missing) << title.toStdString();
    }
}

}  // namespace
