// The task runner against the test wiki: tasks run on the worker and come
// back on the thread that made the runner; a failed query is an error, never
// an empty answer; results after Close() are dropped.

#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/task_runner.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// The runner delivers through the event loop of its thread.
QCoreApplication& app() {
    // argc and argv are static because QCoreApplication keeps references to them for its whole
    // life. An application that already exists is reused instead.
    static int argc = 1;
    static char name[] = "sync_network_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *static_cast<QCoreApplication*>(instance);
}

// Processes events until done() or the time is up.
template <class F>
bool waitFor(F done, int ms = 15000) {
    // The default is 15 seconds, since these tests talk to a real server. done() is checked again
    // after the loop, so the result is the condition itself and not just whether time ran out.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        // Handles events in slices of at most 50 ms, then sleeps briefly so the loop does not
        // spin.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return done();
}

class TaskRunnerTest : public test::WikiTest {
protected:
    void SetUp() override {
        test::WikiTest::SetUp();
        app();
    }
    // Each session gets its own curl client. Runners are built on *session, so the tests hold the
    // session in a variable declared before the runner.
    std::unique_ptr<TWikiSession> session(const QString& address) const {
        return std::make_unique<TWikiSession>(address, std::make_unique<TCurlHttpClient>());
    }
};

TEST_F(TaskRunnerTest, TasksComeBackOnTheRunnersThreadWithTheAnswer) {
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
    TTaskRunner runner(*s);
    QList<TTaskInfoItem> done;
    QList<int> started;
    bool onOtherThread = false;
    runner.OnStart = [&](const TTaskInfoItem& t) { started << t.sid; };
    runner.OnTermination = [&](TTaskInfoItem& t) {
        onOtherThread |= QThread::currentThread() != app().thread();
        done << t;
    };
    int sid = 0;
    for (const Case& c : cases) {
        TTaskInfoItem t;
        t.actid = c.kind;
        t.sid = ++sid;
        // Each task also asks for a page that does not exist, which must come back marked missing
        // rather than left out.
        t.titles = {c.title, u"Нет такой страницы"_s};
        ASSERT_TRUE(runner.AddTask(t));
    }
    // When AddTask returns, OnStart has already fired for all three, in queue order, with no event
    // processing in between.
    EXPECT_EQ(started, (QList<int>{1, 2, 3}));
    // All three count as in progress until their results are handled on this thread.
    EXPECT_EQ(runner.ProcessCount(), 3);
    ASSERT_TRUE(waitFor([&] { return done.size() == 3; }));
    EXPECT_FALSE(onOtherThread);
    EXPECT_EQ(runner.ProcessCount(), 0);
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        const TTaskInfoItem& t = done[i];
        EXPECT_EQ(t.sid, i + 1) << "in the order queued";
        EXPECT_FALSE(t.errors) << t.problem.toStdString();
        const TWikiApiPage* page = t.pages.FindPageByTitle(c.title);
        ASSERT_NE(page, nullptr);
        const TRevisionItem* rev = page->GetNewestRevision();
        ASSERT_NE(rev, nullptr);
        EXPECT_EQ(rev->user, u"Editor"_s);
        // For the check case the expected content is empty, because text was not asked for.
        EXPECT_EQ(rev->content, c.content);
        const TWikiApiPage* missing = t.pages.FindPageByTitle(u"Нет такой страницы"_s);
        ASSERT_NE(missing, nullptr);
        EXPECT_TRUE(missing->missing);
    }
}

TEST_F(TaskRunnerTest, AFailedQueryIsAnErrorWithNoPages) {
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
    // Each case points a session at a faulting path of the test wiki, or at a local port with
    // nobody listening. Every one must end with errors set and no pages.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto s = session(c.server);
        // A fresh session and runner for each case, so one failure cannot carry over into the
        // next.
        TTaskRunner runner(*s);
        std::optional<TTaskInfoItem> result;
        runner.OnTermination = [&](TTaskInfoItem& t) { result = t; };
        TTaskInfoItem t;
        t.actid = TTaskType::TT_LOAD_ARTICLE;
        t.sid = 7;
        t.titles = {u"Правка редактора"_s};
        ASSERT_TRUE(runner.AddTask(t));
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_TRUE(result->errors);
        EXPECT_FALSE(result->problem.isEmpty());
        EXPECT_TRUE(result->pages.pages.isEmpty());
        EXPECT_EQ(runner.ProcessCount(), 0);
    }
}

TEST_F(TaskRunnerTest, ResultsAfterCloseAreDropped) {
    const auto s = session(server);
    // Held by pointer, so this runner can be closed and kept alive while the second one is
    // destroyed outright.
    auto runner = std::make_unique<TTaskRunner>(*s);
    int delivered = 0;
    runner->OnTermination = [&](TTaskInfoItem&) { ++delivered; };
    TTaskInfoItem t;
    t.titles = {u"Правка редактора"_s};
    ASSERT_TRUE(runner->AddTask(t));
    // Wait until the worker has posted its result, but do not handle it yet.
    QThread::msleep(1500);
    // Close happens while the posted result sits unhandled; processing events afterwards must not
    // deliver it.
    runner->Close();
    // A closed runner refuses new tasks.
    EXPECT_FALSE(runner->AddTask(t));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(delivered, 0);
    // A runner destroyed with a result still queued drops it as well.
    auto second = std::make_unique<TTaskRunner>(*s);
    second->OnTermination = [&](TTaskInfoItem&) { ++delivered; };
    ASSERT_TRUE(second->AddTask(t));
    QThread::msleep(1500);
    second.reset();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    EXPECT_EQ(delivered, 0);
}

}  // namespace
