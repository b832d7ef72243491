// Pages and redirects the program creates on the test wiki, and the bot's
// own login: titles that need encoding arrive as typed, an existing page is
// never written over, redirects resolve to their target, and a failed login
// says why without the password.

#include "common/qstring_printer.h"
#include "sync/bot.h"
#include "sync/curl_http_client.h"
#include "sync/page_creation.h"
#include "sync/synonyms.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QRandomGenerator>

#include <mutex>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// A suffix no earlier run has used, so that every page is new.
QString stamp() {
    // Millisecond time plus a random number below 100000 makes a title suffix that a rerun will
    // not repeat.
    return u"%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(QRandomGenerator::global()->bounded(100000));
}

class BotWikiTest : public test::WikiTest {
protected:
    // Every test starts with the editor account logged in. The pause hook returns at once, so any
    // wait the creation code asks for takes no time.
    void SetUp() override {
        test::WikiTest::SetUp();
        session = std::make_unique<TWikiSession>(server, std::make_unique<TCurlHttpClient>());
        session->SetAccount(u"Editor"_s, u"EditorPass-12345"_s);
        ASSERT_TRUE(session->LoginToVelmarWiki());
        options.pause = [](std::chrono::milliseconds) {};
    }
    std::unique_ptr<TWikiSession> session;
    TEditFormOptions options;
};

// &, +, % and guillemets must survive URL and form encoding, and the title must read back exactly.
// A # cannot be part of a page title, so that case must be refused before any post.
TEST_F(BotWikiTest, TitlesThatNeedEncodingAreCreatedAndReadBack) {
    const QString s = stamp();
    struct Case {
        QString title;
        bool valid;
    } cases[] = {
        {u"A & B "_s + s, true},
        {u"A+B "_s + s, true},
        {u"50% "_s + s, true},
        {u"Статья о «кавычках» "_s + s, true},
        {u"C# "_s + s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The page text carries the same special characters, to check the body's encoding as well
        // as the title's.
        const QString text = u"Текст страницы «%1»: 50% & <b>жирный</b>"_s.arg(c.title);
        const TPageCreation r = CreateWikiPageIfMissing(*session, c.title, text, options);
        EXPECT_EQ(r.ok, c.valid) << r.problem.toStdString();
        if (!c.valid) {
            EXPECT_EQ(r.posts, 0);
            continue;
        }
        EXPECT_FALSE(r.existed);
        EXPECT_EQ(r.posts, 1);
        // Read back with content, the page must have one revision by the editor holding exactly
        // the text sent.
        const TWikAPIPages pages = LoadPages(*session, {c.title}, u"timestamp|user|content"_s);
        const TWikiApiPage* page = pages.FindPageByTitle(c.title);
        ASSERT_TRUE(page && !page->missing);
        EXPECT_EQ(page->title, c.title);
        ASSERT_EQ(page->revisions.size(), 1);
        EXPECT_EQ(page->revisions[0].user, u"Editor"_s);
        EXPECT_EQ(page->revisions[0].content, text);

        // Asked again: the page is there, nothing is sent, the text stays.
        const TPageCreation again = CreateWikiPageIfMissing(*session, c.title, u"другой текст"_s, options);
        EXPECT_TRUE(again.ok);
        EXPECT_TRUE(again.existed);
        EXPECT_EQ(again.posts, 0);
        const TWikAPIPages after = LoadPages(*session, {c.title}, u"timestamp|user|content"_s);
        ASSERT_TRUE(after.FindPageByTitle(c.title));
        EXPECT_EQ(after.FindPageByTitle(c.title)->revisions.value(0).content, text);
    }
}

// A session that never logged in must refuse to post. The logged-in session then confirms that the
// page is still missing.
TEST_F(BotWikiTest, ANotLoggedInSessionWritesNothing) {
    TWikiSession anonymous(server, std::make_unique<TCurlHttpClient>());
    const QString title = u"Без входа "_s + stamp();
    const TPageCreation r = CreateWikiPageIfMissing(anonymous, title, u"x"_s, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.posts, 0);
    const TWikAPIPages pages = LoadPages(*session, {title}, u"timestamp|user"_s);
    ASSERT_TRUE(pages.FindPageByTitle(title));
    EXPECT_TRUE(pages.FindPageByTitle(title)->missing);
}

TEST_F(BotWikiTest, SynonymsRunInTheBotsChannelsAndPointToTheTarget) {
    const QString s = stamp();
    // The pages there before are made on a session of their own: the one
    // that writes the redirects has no edit token yet when they start side by side.
    TWikiSession other(server, std::make_unique<TCurlHttpClient>());
    other.SetAccount(u"Editor"_s, u"EditorPass-12345"_s);
    ASSERT_TRUE(other.LoginToVelmarWiki());
    const QString target = u"Цель перенаправлений "_s + s;
    ASSERT_TRUE(CreateWikiPageIfMissing(other, target, u"Статья, на которую ведут синонимы"_s, options).ok);
    const QString taken = u"Занятая страница "_s + s;
    ASSERT_TRUE(CreateWikiPageIfMissing(other, taken, u"Своя статья"_s, options).ok);

    // Eight inputs give five titles. The lower-case "синоним один" is dropped as a second form of
    // the first title, the blank entry and the target itself are dropped, and the taken page stays
    // in.
    const QStringList asked = {u"Синоним один "_s + s, u"синоним один "_s + s, u"Синоним & два "_s + s,
                               u"Синоним_три_"_s + s, u"  "_s, target, taken, u"Синоним четыре "_s + s};
    // The target is padded with spaces; the plan trims it, since results are compared with the
    // bare title.
    const TSynonymsPlan plan = PlanSynonyms(u" "_s + target + u" "_s, asked);
    ASSERT_TRUE(plan.problem.isEmpty());
    ASSERT_EQ(plan.titles.size(), 5) << plan.titles.join(u" | "_s).toStdString();

    // The bot runs the redirect tasks on at most three channels at once.
    TBotClass bot(server, std::make_unique<TCurlHttpClient>());
    bot.SetMaxChannels(3);
    TRedirectBatch batch(*session, plan.target, options);
    std::mutex m;
    QHash<QString, TRedirectCreation> results;
    for (const QString& title : plan.titles) {
        TBotTask t;
        t.caption = title;
        // Tasks run at the same time, so results is only written under the mutex.
        t.work = [&, title] {
            const TRedirectCreation r = batch.Create(title);
            std::lock_guard l(m);
            results.insert(title, r);
            return TBotTaskResult{0, title, r.ok, r.problem};
        };
        ASSERT_GT(bot.AddTask(std::move(t)), 0);
    }
    ASSERT_TRUE(bot.WaitIdle(120000));
    // peakRunning shows the channel limit held while tasks overlapped.
    EXPECT_LE(bot.peakRunning(), 3);
    ASSERT_EQ(results.size(), 5);
    auto client = session->NewClient(true);
    for (const QString& title : plan.titles) {
        SCOPED_TRACE(title.toStdString());
        const TRedirectCreation& r = results[title];
        EXPECT_TRUE(r.ok) << r.problem.toStdString();
        // Every title but the taken page must now resolve as a redirect.
        EXPECT_EQ(RedirectTargetOf(*client, server, title).isEmpty(), title == taken);
        if (title == taken) {
            EXPECT_TRUE(r.existed);
            EXPECT_FALSE(r.pointsToTarget) << "an existing page is left as it was";
            continue;
        }
        EXPECT_FALSE(r.existed);
        EXPECT_TRUE(r.pointsToTarget);
        EXPECT_EQ(RedirectTargetOf(*client, server, title), target);
        const TWikAPIPages pages = LoadPages(*client, server, {title}, u"timestamp|user|content"_s);
        const TWikiApiPage* page = pages.FindPageByTitle(title);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->revisions.size(), 1) << "a repeated title is written once";
        EXPECT_EQ(page->revisions.value(0).content, u"#REDIRECT [["_s + target + u"]]"_s);
    }
    // The taken page still holds its own text, so the batch wrote nothing over it.
    const TWikAPIPages own = LoadPages(*client, server, {taken}, u"timestamp|user|content"_s);
    EXPECT_EQ(own.FindPageByTitle(taken)->revisions.value(0).content, u"Своя статья"_s);
}

// Each case builds a separate bot with its own client and account. SetExtraSecrets adds one more
// string to keep out of messages. On failure lastProblem must give a reason without the password.
TEST_F(BotWikiTest, TheBotLogsInWithItsOwnClientAndAFailureHidesThePassword) {
    struct Case {
        const char* label;
        QString server;
        QString password;
        bool ok;
    } cases[] = {
        {"the editor's account", server, u"EditorPass-12345"_s, true},
        {"a wrong password", server, u"Wrong-Pass-777"_s, false},
        {"no server there", u"http://127.0.0.1:1"_s, u"Wrong-Pass-777"_s, false},
    };
    // The session's cookie is saved to show that a bot login neither shares nor replaces it.
    const QString sessionCookie = session->session_id();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TBotClass bot(c.server, std::make_unique<TCurlHttpClient>());
        TWikiAccount a;
        a.login = u"Editor"_s;
        a.passw = c.password;
        bot.ReadBotParams(a);
        bot.SetExtraSecrets({u"vetum"_s});
        EXPECT_EQ(bot.LogIntoWiki(), c.ok) << bot.lastProblem().toStdString();
        // connectstatus is 1 after a successful login and 0 after a failed one.
        EXPECT_EQ(bot.connectstatus(), c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_FALSE(bot.lastProblem().isEmpty());
            EXPECT_FALSE(bot.lastProblem().contains(c.password)) << bot.lastProblem().toStdString();
        }
        // The session's own login is not touched.
        EXPECT_EQ(session->connectstatus(), 1);
        EXPECT_EQ(session->session_id(), sessionCookie);
    }
}

}  // namespace
