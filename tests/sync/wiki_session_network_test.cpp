/*
 * Tests TWikiSession against the test wiki: loading the list of trusted editors, logging in,
 * handing login cookies to per-call clients, and the pause between failed login attempts. Each
 * test makes its own session with a curl client, so no cookies or attempt counts carry over
 * between tests.
 */
#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

class SessionTest : public test::WikiTest {
protected:
    // An empty base selects the test wiki's own address.
    std::unique_ptr<TWikiSession> newSession(const QString& base = {}) {
        return std::make_unique<TWikiSession>(base.isEmpty() ? server : base, std::make_unique<TCurlHttpClient>());
    }
};

TEST_F(SessionTest, EditorsListOfTheWiki) {
    const auto session = newSession();
    // The loaded list starts with the version string that loadvers returns, and that entry stays
    // in editorslist as well.
    ASSERT_TRUE(session->editorsload());
    EXPECT_EQ(session->loadvers(), u"1.90"_s);
    EXPECT_EQ(session->editorslist(), (QStringList{u"1.90"_s, u"Admin"_s, u"Editor"_s}));
    EXPECT_TRUE(session->IsTrustedEditor(u"Editor"_s));
    EXPECT_FALSE(session->IsTrustedEditor(u"Stranger"_s));
}

// A refused connection and a page that is not the list both make editorsload fail and leave the
// list empty.
TEST_F(SessionTest, EditorsListUnreachable) {
    struct Case {
        const char* label;
        QString base;
    } cases[] = {
        {"nothing listens", u"http://127.0.0.1:1"_s},
        {"a folder without the list (the wiki answers with a page)", server + u"/nowhere"_s},
    };
    for (const Case& c : cases) {
        const auto session = newSession(c.base);
        EXPECT_FALSE(session->editorsload()) << c.label;
        EXPECT_FALSE(session->editorsloaded()) << c.label;
        EXPECT_TRUE(session->editorslist().isEmpty()) << c.label;
    }
}

TEST_F(SessionTest, LoginAndCopiedCookies) {
    struct Case {
        const char* label;
        QString login;
    } cases[] = {
        {"as registered", u"Editor"_s},
        {"first letter in lower case", u"editor"_s},
    };
    for (const Case& c : cases) {
        const auto session = newSession();
        // The login is accepted with either case of first letter, and the wiki reports the user as
        // Editor both times.
        session->SetAccount(c.login, u"EditorPass-12345"_s);
        ASSERT_TRUE(session->LoginToVelmarWiki()) << c.label;
        EXPECT_EQ(session->connectstatus(), 1) << c.label;
        // The session id carries the wiki_session cookie.
        EXPECT_TRUE(session->session_id().startsWith(u"wiki_session="_s)) << session->session_id().toStdString();

        // A per-call client with the copied cookies is logged in; one without is anonymous.
        const auto withCookies = session->NewClient(true);
        EXPECT_EQ(LoggedInUser(*withCookies, server), u"Editor"_s) << c.label;
        const auto anonymous = session->NewClient(false);
        EXPECT_EQ(LoggedInUser(*anonymous, server), u""_s) << c.label;
    }
}

// After a failed login, LoginIfDue makes no attempt until LoginPause(1) has passed. Calls at each
// of the first 29 seconds change nothing, so that pause is at least 30 seconds. When it is due, it
// tries again and sets the next attempt LoginPause(2) later.
TEST_F(SessionTest, WrongPasswordFailsAndBacksOff) {
    const auto session = newSession();
    session->SetAccount(u"Editor"_s, u"not-the-password"_s);
    const auto start = TWikiSession::Clock::now();
    EXPECT_FALSE(session->LoginIfDue(start));
    EXPECT_EQ(session->connectstatus(), 0);
    EXPECT_EQ(session->session_id(), u""_s);
    EXPECT_EQ(session->loginAttempts(), 1);
    EXPECT_EQ(LoggedInUser(*session->NewClient(true), server), u""_s);

    // The watch asks every second; the session waits out the pause, then tries
    // again with a longer one.
    for (int second = 1; second < 30; ++second)
        EXPECT_FALSE(session->LoginIfDue(start + std::chrono::seconds(second)));
    EXPECT_EQ(session->loginAttempts(), 1);
    const auto second = start + TWikiSession::LoginPause(1);
    EXPECT_FALSE(session->LoginIfDue(second));
    EXPECT_EQ(session->loginAttempts(), 2);
    EXPECT_EQ(session->nextLoginAttempt(), second + TWikiSession::LoginPause(2));

    // The right password (a changed account) logs in at once.
    session->SetAccount(u"Editor"_s, u"EditorPass-12345"_s);
    // A new account is tried at once, although the pause set by the previous failure has not run
    // out.
    EXPECT_TRUE(session->LoginIfDue(second + std::chrono::seconds(1)));
    EXPECT_EQ(session->connectstatus(), 1);
    // Logged in: no further attempts.
    EXPECT_TRUE(session->LoginIfDue(second + std::chrono::seconds(2)));
    // Three attempts in all: the call after logging in made none.
    EXPECT_EQ(session->loginAttempts(), 3);
}

// An unknown account fails like a wrong password: status 0 and no session id.
TEST_F(SessionTest, WrongAccountLeavesSessionAnonymous) {
    const auto session = newSession();
    session->SetAccount(u"Nobody-Such"_s, u"EditorPass-12345"_s);
    EXPECT_FALSE(session->LoginToVelmarWiki());
    EXPECT_EQ(session->connectstatus(), 0);
    EXPECT_EQ(session->session_id(), u""_s);
}

}  // namespace
