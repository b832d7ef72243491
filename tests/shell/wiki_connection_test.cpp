// The session's encyclopedia connection without a server: the account and
// proxy of settings.ini reach the wiki session, tasks are queued only for
// loaded articles with the titles they had then, and a failed task changes
// nothing.

#include "shell/wiki_connection.h"

#include "common/qstring_printer.h"
#include "corpus/home_fixture.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "support/test_home.h"
#include "sync/fake_http_client.h"
#include "sync/wiki_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::TempHome;

namespace {

// Start options that skip loading the word index and the morphology, so a session starts quickly,
// with a fixed 1920x1080 screen.
TStartOptions quickStart() {
    TStartOptions o;
    o.screen = QSize(1920, 1080);
    o.loadWordIndex = false;
    o.loadMorphology = false;
    return o;
}

// Each case writes a settings.ini whose WikiServer points at port 1 on loopback, and adds its own
// keys under [Main].
TEST(WikiConnection, TheAccountOfTheSettingsReachesTheWikiSession) {
    struct Case {
        const char* label;
        QStringList keys;
        QString login;
        THttpProxy proxy;
    } cases[] = {
        {"no account: anonymous reading", {}, QString(), {}},
        {"an account, no proxy",
         {u"Login= Editor "_s, u"Password=EditorPass-12345"_s, u"proxyserver=proxy.local"_s},
         u"Editor"_s,
         {}},
        {"a proxy with authentication",
         {u"useproxy=1"_s, u"useproxyauth=1"_s, u"proxyserver=proxy.local"_s, u"proxyport=8081"_s,
          u"proxylogin=p"_s, u"proxypassw=q"_s},
         QString(),
         {u"proxy.local"_s, 8081, u"p"_s, u"q"_s}},
    };
    // In the second case the login " Editor " is expected back trimmed, and proxyserver alone,
    // without useproxy=1, leaves the proxy empty. The third case needs useproxy and useproxyauth
    // together for host, port, login and password to reach the client.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempHome home;
        // The server is written with a trailing slash, and the session is expected to report it
        // without one.
        home.writeLines(u"settings.ini"_s, QStringList{u"[Main]"_s, u"WikiServer=http://127.0.0.1:1/"_s} + c.keys);
        TSession s(home.path());
        StartSession(s, quickStart());
        StartWikiConnection(s, {}, false);
        ASSERT_TRUE(s.wiki);
        EXPECT_EQ(s.wiki->server(), u"http://127.0.0.1:1"_s);
        EXPECT_EQ(s.wiki->login(), c.login);
        EXPECT_EQ(s.wiki->NewClient(false)->Proxy(), c.proxy);
        EXPECT_FALSE(WikiReachable(s)) << "unknown until the watch has loaded the editors list";
        StopWikiConnection(s);
    }
}

// Queuing must fail with no connection and for an id no loaded article has.
TEST(WikiConnection, TasksAreQueuedForLoadedArticlesAndAFailedOneChangesNothing) {
    TempHome home;
    home.writeLines(u"data/groups.txt"_s, {u"id;name;short"_s, u"1;Учение;ЗВ"_s});
    TSession s(home.path());
    StartSession(s, quickStart());
    EXPECT_FALSE(QueueArticleTask(s, TTaskType::TT_CHECK_ARTICLE, 1)) << "no connection yet";
    StartWikiConnection(s, {}, false);
    EXPECT_FALSE(QueueArticleTask(s, TTaskType::TT_CHECK_ARTICLE, 123456)) << "no such article";

    // A load result marked with errors must come back as failed, carry its problem text unchanged
    // and list no changed articles.
    TTaskInfoItem failed;
    failed.actid = TTaskType::TT_LOAD_ARTICLE;
    failed.sid = 123456;
    failed.errors = true;
    failed.problem = u"the wiki answered with status 500"_s;
    const TTaskOutcome out = ApplyTaskResult(s, failed);
    EXPECT_TRUE(out.failed);
    EXPECT_EQ(out.problem, failed.problem);
    EXPECT_TRUE(out.changed.isEmpty());

    StopWikiConnection(s);
    // The task manager is still there after the connection stops, and reports its main form as
    // destroyed.
    EXPECT_TRUE(s.tasks->MainFormDestroyed());
}

// The task takes the article's titles when it is queued: renaming the
// article's page right after changes nothing the worker asks for.
TEST(WikiConnection, AQueuedCheckAsksForTheTitlesOfTheMomentItWasQueued) {
    // The arguments are static because the application object made from them lives on after this
    // test. One is made only when none exists yet, since the wait below needs processEvents.
    static int argc = 1;
    static char name[] = "session_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    QTemporaryDir dir;
    // The test changes a copy of the sample home, never the checked-in folder.
    ASSERT_TRUE(test::copySampleHome(dir.path()));
    TSession s(dir.path() + u'/');
    StartSession(s, quickStart());
    ASSERT_FALSE(s.corpus->allarticles.empty());
    TZvSearchArticle& a = *s.corpus->allarticles.front();
    a.wikititle = u"Старое название"_s;
    // No answers: the check fails, and what it asked for is recorded.
    auto web = std::make_shared<test::FakeWeb>();
    // The fake web has no answers, so the check fails. It is shared so the requests it recorded
    // can still be read here.
    s.wiki = std::make_unique<TWikiSession>(u"http://wiki.test"_s, std::make_unique<test::FakeHttpClient>(web));
    s.tasks = std::make_unique<TTaskManager>(*s.wiki);
    int ended = 0;
    // OnTermination runs once per finished task and checks that the failed task kept the old
    // title.
    s.tasks->OnTermination = [&](TTaskInfoItem& t) {
        ++ended;
        EXPECT_TRUE(t.errors);
        EXPECT_TRUE(t.titles.contains(u"Старое название"_s));
    };
    ASSERT_TRUE(QueueArticleTask(s, TTaskType::TT_CHECK_ARTICLE, a.id()));
    // The title changes after queuing, so the request can only hold the new one if the task read
    // the article late.
    a.wikititle = u"Новое название"_s;
    // Pumps events for up to 10 s until the termination callback has run.
    QDeadlineTimer deadline(10000);
    while (ended == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    ASSERT_EQ(ended, 1);
    // The request list is read under the fake web's lock.
    std::lock_guard guard(web->lock);
    ASSERT_EQ(web->requests.size(), 1);
    // Titles travel percent-encoded, so they are decoded before searching.
    EXPECT_TRUE(QUrl::fromPercentEncoding(web->requests[0].toUtf8()).contains(u"Старое название"_s))
        << web->requests[0].toStdString();
    EXPECT_FALSE(QUrl::fromPercentEncoding(web->requests[0].toUtf8()).contains(u"Новое"_s));
    // The task manager goes before the locals its callback refers to leave scope.
    s.tasks.reset();
}

}  // namespace
