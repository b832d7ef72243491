/*
 * Runs TWikiSession against a FakeWeb, whose answers map gives the reply for each URL and whose
 * requests list records what was asked. Each test builds its own Loaded, so no session or fake web
 * is shared between cases. editorsload fetches the list, which is then read through editorsloaded,
 * loadvers and IsTrustedEditor. LoginPause is checked as a pure function of the failure count, and
 * LoginIfDue is checked without an account.
 */
#include "common/qstring_printer.h"
#include "fake_http_client.h"
#include "sync/wiki_session.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

const QString kServer = u"http://wiki.test"_s;
// Canned list answers are keyed by this exact URL, so editorsload only sees them if it requests
// this path under kServer.
const QString kListUrl = kServer + u"/bureaucrats.txt"_s;

// web is declared before session so it exists when the client is built. The shared_ptr lets the
// test keep editing answers after the session has taken ownership of the client through the
// unique_ptr.
struct Loaded {
    std::shared_ptr<FakeWeb> web = std::make_shared<FakeWeb>();
    TWikiSession session{kServer, std::make_unique<FakeHttpClient>(web)};
};

// Each body is served with status 200. The first line becomes loadvers and names nobody; every
// later non-empty line is a name. From the cases, "editor" matches "Editor", and "Иван_Петров"
// matches a list line with a space. An empty line or an empty body leaves the list loaded and
// accepts nobody, not even "", " " or "_".
TEST(EditorsList, WhatTheListMeans) {
    struct Case {
        const char* label;
        QByteArray body;
        QString loadvers;
        QStringList trusted;
        QStringList untrusted;
    } cases[] = {
        {"CR LF lines", "1.90\r\nAdmin\r\nEditor\r\n", u"1.90"_s, {u"Admin"_s, u"Editor"_s, u"editor"_s},
         {u"Stranger"_s, u""_s, u"1.90"_s}},
        {"LF and CR lines", "2.0\nИван Петров\rEditor", u"2.0"_s, {u"Иван Петров"_s, u"Иван_Петров"_s, u"Editor"_s},
         {u"Иван"_s}},
        {"an empty line trusts nobody", "1.90\r\n\r\nAdmin\r\n", u"1.90"_s, {u"Admin"_s}, {u""_s, u" "_s, u"_"_s}},
        {"an empty list: reachable, nobody trusted", "", u""_s, {}, {u""_s, u"Admin"_s}},
        {"the version line names nobody", "Admin\r\n", u"Admin"_s, {}, {u"Admin"_s}},
    };
    for (const Case& c : cases) {
        Loaded t;
        t.web->answers[kListUrl] = answer(200, c.body);
        EXPECT_TRUE(t.session.editorsload()) << c.label;
        EXPECT_TRUE(t.session.editorsloaded()) << c.label;
        EXPECT_EQ(t.session.loadvers(), c.loadvers) << c.label;
        // The label and the user name go into each failure message, so the failing row of the
        // table can be told apart.
        for (const QString& user : c.trusted) EXPECT_TRUE(t.session.IsTrustedEditor(user)) << c.label << " " << user.toStdString();
        for (const QString& user : c.untrusted) EXPECT_FALSE(t.session.IsTrustedEditor(user)) << c.label << " " << user.toStdString();
    }
}

// A good list is loaded first and then replaced by a failing answer. Every non-200 status, an HTML
// page sent with 200, and a missing answer must all make the load fail without dropping the
// version or the names already held.
TEST(EditorsList, OnlyATextAnswer200Counts) {
    struct Case {
        const char* label;
        bool answered;
        THttpResponse response;
    } cases[] = {
        {"not found", true, answer(404, "1.91\r\nMallory\r\n")},
        {"server error", true, answer(500, "1.91\r\nMallory\r\n")},
        {"a redirect", true, answer(302, "1.91\r\nMallory\r\n")},
        {"an HTML page with 200", true, answer(200, "<html>\r\nMallory\r\n", u"text/html; charset=UTF-8"_s)},
        {"no answer", false, {}},
    };
    for (const Case& c : cases) {
        Loaded t;
        t.web->answers[kListUrl] = answer(200, "1.90\r\nEditor\r\n");
        ASSERT_TRUE(t.session.editorsload());
        // Removing the entry first means the "no answer" case leaves the URL unanswered instead of
        // still serving the good list.
        t.web->answers.remove(kListUrl);
        if (c.answered) t.web->answers[kListUrl] = c.response;
        EXPECT_FALSE(t.session.editorsload()) << c.label;
        EXPECT_FALSE(t.session.editorsloaded()) << c.label;
        // The list keeps what it held.
        EXPECT_EQ(t.session.loadvers(), u"1.90"_s) << c.label;
        EXPECT_TRUE(t.session.IsTrustedEditor(u"Editor"_s)) << c.label;
        EXPECT_FALSE(t.session.IsTrustedEditor(u"Mallory"_s)) << c.label;
    }
}

// With no failures there is no pause. From one failure on, the pause is at least 30 s, never
// shrinks and never exceeds 30 min. Two failures give 60 s, and by 39 failures the cap of 1800 s
// has been reached.
TEST(LoginPauses, GrowToACap) {
    using std::chrono::seconds;
    EXPECT_EQ(TWikiSession::LoginPause(0), seconds(0));
    seconds previous(0);
    for (int failures = 1; failures < 40; ++failures) {
        const seconds pause = TWikiSession::LoginPause(failures);
        EXPECT_GE(pause, seconds(30)) << failures;
        EXPECT_GE(pause, previous) << failures;
        EXPECT_LE(pause, seconds(30 * 60)) << failures;
        previous = pause;
    }
    EXPECT_EQ(TWikiSession::LoginPause(2), seconds(60));
    // previous holds the pause for 39 failures, the last value computed in the loop.
    EXPECT_EQ(previous, seconds(30 * 60));
}

// Without an account, LoginIfDue returns false, counts no attempt, sends no request and leaves
// connectstatus at 0.
TEST(Login, NoAccountReadsAnonymously) {
    Loaded t;
    EXPECT_FALSE(t.session.LoginIfDue());
    EXPECT_EQ(t.session.loginAttempts(), 0);
    EXPECT_TRUE(t.web->requests.isEmpty());
    EXPECT_EQ(t.session.connectstatus(), 0);
}

}  // namespace
