// The session's encyclopedia connection without a server: the account and
// proxy of settings.ini reach the wiki session, tasks are queued only for
// loaded articles, and a failed task changes nothing.

#include "shell/wiki_connection.h"

#include "common/qstring_printer.h"
#include "corpus/home_fixture.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "sync/wiki_session.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::TempHome;

namespace {

TStartOptions quickStart() {
    TStartOptions o;
    o.screen = QSize(1920, 1080);
    o.loadWordIndex = false;
    o.loadMorphology = false;
    return o;
}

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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempHome home;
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

TEST(WikiConnection, TasksAreQueuedForLoadedArticlesAndAFailedOneChangesNothing) {
    TempHome home;
    home.writeLines(u"data/groups.txt"_s, {u"id;name;short"_s, u"1;Учение;ЗВ"_s});
    TSession s(home.path());
    StartSession(s, quickStart());
    EXPECT_FALSE(QueueArticleTask(s, TTaskType::TT_CHECK_ARTICLE, 1)) << "no connection yet";
    StartWikiConnection(s, {}, false);
    EXPECT_FALSE(QueueArticleTask(s, TTaskType::TT_CHECK_ARTICLE, 123456)) << "no such article";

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
    EXPECT_TRUE(s.tasks->MainFormDestroyed());
}

}  // namespace
