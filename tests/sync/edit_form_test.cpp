// The edit-form writer on scripted answers: which fields it reads and sends,
// when it tries again, and what counts as a written page.

#include "common/qstring_printer.h"
#include "scripted_client.h"
#include "sync/edit_form.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// The hidden part of a MediaWiki 1.39 edit page, with a search form before it.
const QString kFormPage = uR"(<html><body>
<form action="/index.php" id="searchform"><input type="hidden" value="Служебная:Поиск" name="title"></form>
<form class="mw-editform" id="editform" name="editform" method="post" action="/index.php?title=X&amp;action=submit" enctype="multipart/form-data">
<input type="hidden" value="ℳ𝒲♥𝓊𝓃𝒾𝒸ℴ𝒹ℯ" name="wpUnicodeCheck"/>
<div id="antispam-container" style="display: none;"><input type="text" name="wpAntispam" id="wpAntispam" value=""/></div>
<input type='hidden' value="d4c3b2a1" name="editingStatsId" id="editingStatsId"/>
<input type="hidden" value="0" name="parentRevId"/>
<input type="hidden" value="text/x-wiki" name="format"/>
<input type="hidden" value="wikitext" name="model"/>
<input type="hidden" value="20261213081500" name="wpStarttime"/>
<input type="hidden" value="20261213081459" name="wpEdittime"/>
<input type="hidden" value="0" name="editRevId"/>
<input id="wpTextbox1" name="wpTextbox1" type="text" value="">
<input type="hidden" name="wpScrolltop" id="wpScrolltop"/>
<input type="hidden" value="d41d8cd98f00b204e9800998ecf8427e" name="wpAutoSummary"/>
<input type="hidden" value="0" name="oldid"/>
<input TYPE="HIDDEN" value="1a2b3c4d5e6f+\" name="wpEditToken"/>
<input type="hidden" name="mode" value="text"/>
<input type="hidden" value="a &quot;quoted&quot; &amp; &#x41;" name="wpExtra"/>
<input type="hidden" value="1" name="wpUltimateParam"/>
</form><input type="hidden" value="after" name="afterForm"></body></html>)"_s;

// The page puts value before name, which checks that attribute order does not matter. A backslash
// and characters outside the basic plane are kept as they are. Entities are decoded. An input
// without a value gives an empty string, not the next input's value. An unknown field also gives
// an empty string.
TEST(EditForm, ValueFromXMLTag) {
    struct Case {
        const char* label;
        QString field;
        QString value;
    } cases[] = {
        {"the token with its backslash", u"wpEditToken"_s, u"1a2b3c4d5e6f+\\"_s},
        {"a start time", u"wpStarttime"_s, u"20261213081500"_s},
        {"characters outside the basic plane", u"wpUnicodeCheck"_s, u"ℳ𝒲♥𝓊𝓃𝒾𝒸ℴ𝒹ℯ"_s},
        {"a field without a value is empty, not the next field's", u"wpScrolltop"_s, QString()},
        {"an empty value", u"wpAntispam"_s, QString()},
        {"references are decoded", u"wpExtra"_s, u"a \"quoted\" & A"_s},
        {"a missing field", u"wpNothing"_s, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueFromXMLTag(c.field, kFormPage), c.value) << c.label;
}

// A fixed leading set comes first: start and edit times, the text, save, summary, token,
// autosummary, section and recreate. The form's other hidden inputs follow, with none of the
// leading names repeated, and wpUltimateParam comes last. The text input wpAntispam and the inputs
// of the search form and after the form are left out.
TEST(EditForm, EveryHiddenFieldOfTheFormOnceUltimateLast) {
    // The CRLF, percent sign, ampersand and angle brackets must all reach wpTextbox1 unchanged.
    const QString text = u"Строка 1\r\nСтрока 2: 50% & <b>"_s;
    const TFormFields fields = BuildEditSubmitFields(kFormPage, text);
    QStringList names;
    for (const auto& f : fields) names << f.first;
    EXPECT_EQ(names, (QStringList{u"wpStarttime"_s, u"wpEdittime"_s, u"wpTextbox1"_s, u"wpSave"_s, u"wpSummary"_s,
                                  u"wpEditToken"_s, u"wpAutoSummary"_s, u"wpSection"_s, u"wpRecreate"_s,
                                  u"wpScrolltop"_s, u"wpUnicodeCheck"_s, u"editingStatsId"_s, u"parentRevId"_s,
                                  u"format"_s, u"model"_s, u"editRevId"_s, u"oldid"_s, u"mode"_s, u"wpExtra"_s,
                                  u"wpUltimateParam"_s}));
    auto value = [&](const QString& name) {
        for (const auto& f : fields)
            if (f.first == name) return f.second;
        return u"<none>"_s;
    };
    EXPECT_EQ(value(u"wpTextbox1"_s), text) << "the text goes as it is: no doubled percent, no escaping";
    EXPECT_EQ(value(u"wpEditToken"_s), u"1a2b3c4d5e6f+\\"_s);
    EXPECT_EQ(value(u"wpUnicodeCheck"_s), u"ℳ𝒲♥𝓊𝓃𝒾𝒸ℴ𝒹ℯ"_s);
    EXPECT_EQ(value(u"wpUltimateParam"_s), u"1"_s);
    EXPECT_EQ(value(u"wpRecreate"_s), u"1"_s);
    EXPECT_EQ(value(u"title"_s), u"<none>"_s) << "fields of other forms are not sent";
    EXPECT_EQ(value(u"afterForm"_s), u"<none>"_s);
}

using test::ScriptedClient;
using test::reply;

// Builds an API reply whose newest revision is by the given user. The writer reads it to confirm
// who saved the page.
QString revisions(const QString& user) {
    return uR"(<?xml version="1.0"?><api batchcomplete=""><query><pages><page _idx="5" pageid="5" ns="0" title="Книга Света, 1.1"><revisions><rev user="%1" timestamp="2026-12-13T08:15:02Z"/></revisions></page></pages></query></api>)"_s
        .arg(user);
}

// A script gives the answers to the form GET, the POST and the revisions query; S{} is a step with
// no answer. Failures to get the form are retried with pauses of 1000 and then 2000 ms, up to 3
// tries. A POST with no answer or a 5xx answer is retried with a fresh form. A preview, a lost
// session or a redirect to the login page ends the attempt after one try. A save by a user other
// than Editor, or an unreadable revision, counts as a failure.
TEST(EditForm, WhatCountsAsAWrittenPage) {
    const THttpResponse form = reply(200, kFormPage);
    const THttpResponse saved = reply(303, {}, u"http://wiki/index.php?title=%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0_%D0%A1%D0%B2%D0%B5%D1%82%D0%B0,_1.1"_s);
    const THttpResponse byEditor = reply(200, revisions(u"Editor"_s));
    using S = ScriptedClient::Step;
    struct Case {
        const char* label;
        std::vector<S> script;
        bool ok;
        int tries;
        int posts;
        QList<long> pauses;    // ms
        QString inProblem;
    } cases[] = {
        {"saved at once", {S{form}, S{saved}, S{byEditor}}, true, 1, 1, {}, {}},
        {"the form fails twice, then the edit goes through", {S{}, S{reply(502)}, S{form}, S{saved}, S{byEditor}},
         true, 3, 1, {1000, 2000}, {}},
        {"no form in three tries: no submit", {S{}, S{}, S{}}, false, 3, 0, {1000, 2000}, u"after 3 tries"_s},
        {"a submit without answer is tried again with a fresh form",
         {S{form}, S{}, S{form}, S{saved}, S{byEditor}}, true, 2, 2, {1000}, {}},
        {"a server error on submit is tried again", {S{form}, S{reply(503)}, S{form}, S{reply(500)}, S{form}, S{reply(503)}},
         false, 3, 3, {1000, 2000}, u"status 503"_s},
        {"a preview instead of a save",
         {S{form}, S{reply(200, u"Некоторые части формы редактирования не достигли сервера"_s)}}, false, 1, 1, {},
         u"incomplete edit form"_s},
        {"a lost session", {S{form}, S{reply(200, u"из-за потери данных сессии"_s)}}, false, 1, 1, {}, u"session"_s},
        {"a redirect to the login page", {S{form}, S{reply(302, {}, u"http://wiki/index.php?title=Служебная:Вход"_s)}},
         false, 1, 1, {}, u"without saving"_s},
        {"saved, but under the computer's address", {S{form}, S{saved}, S{reply(200, revisions(u"127.0.0.1"_s))}},
         false, 1, 1, {}, u"127.0.0.1"_s},
        {"saved, but the revision cannot be read", {S{form}, S{saved}, S{}}, false, 1, 1, {}, u"not be confirmed"_s},
        {"a page that is not an edit form", {S{reply(200, u"<html>Обслуживание</html>"_s)}, S{form}, S{saved}, S{byEditor}},
         true, 2, 1, {1000}, {}},
    };
    for (const Case& c : cases) {
        ScriptedClient client;
        client.script.assign(c.script.begin(), c.script.end());
        QList<long> pauses;
        TEditFormOptions options;
        // Records each requested pause instead of sleeping, so the backoff is checked without
        // waiting.
        options.pause = [&](std::chrono::milliseconds ms) { pauses.append(long(ms.count())); };
        const TEditResult r = WriteWikiPage(client, u"http://wiki"_s, u"Книга_Света,_1.1"_s, u"текст"_s, u"Editor"_s, options);
        EXPECT_EQ(r.ok, c.ok) << c.label << ": " << r.problem.toStdString();
        EXPECT_EQ(r.tries, c.tries) << c.label;
        EXPECT_EQ(client.posted.size(), c.posts) << c.label;
        EXPECT_EQ(pauses, c.pauses) << c.label;
        // An empty script means every scripted answer was consumed, so the writer made exactly the
        // expected requests.
        EXPECT_TRUE(client.script.empty()) << c.label << ": stopped early";
        if (!c.ok) {
            EXPECT_TRUE(r.problem.contains(c.inProblem)) << c.label << ": " << r.problem.toStdString();
        }
        if (c.ok) {
            EXPECT_TRUE(r.problem.isEmpty()) << c.label;
        }
        // Each POST ran with redirects off, so a 302 or 303 answer is examined itself rather than
        // followed. MaxRedirects must be back at 10 afterwards.
        for (int redirects : client.redirectsAtPost) {
            EXPECT_EQ(redirects, 0) << c.label << ": the answer is read, not followed";
        }
        EXPECT_EQ(client.MaxRedirects(), 10) << c.label << ": the client's setting is put back";
        if (!client.requests.isEmpty()) {
            // The first request is a GET of the edit form. The title is percent-encoded, with the
            // comma sent as %2C.
            EXPECT_EQ(client.requests.first(),
                      u"GET http://wiki/index.php?title=%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0_%D0%A1%D0%B2%D0%B5%D1%82%D0%B0%2C_1.1&action=edit"_s)
                << c.label;
        }
    }
}

// The tamper hook edits the fields before the POST. Dropping wpUltimateParam must remove it from
// what is sent. The preview answer makes the write fail.
TEST(EditForm, TamperHookChangesTheSubmit) {
    ScriptedClient client;
    client.script = {{reply(200, kFormPage)}, {reply(200, u"превью"_s)}};
    TEditFormOptions options;
    options.tamper = [](TFormFields& f) { f.removeIf([](const auto& p) { return p.first == u"wpUltimateParam"_s; }); };
    const TEditResult r = WriteWikiPage(client, u"http://wiki"_s, u"P"_s, u"t"_s, u"Editor"_s, options);
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(client.posted.size(), 1);
    for (const auto& f : client.posted.first()) EXPECT_NE(f.first, u"wpUltimateParam"_s);
}

}  // namespace

namespace {

// Three transport failures whose message includes a token in the query. The reported problem keeps
// the URL only up to its path, then the error and the try count. The no-op pause keeps the retries
// instant.
TEST(EditForm, TransportErrorsAreReportedWithoutTheQuery) {
    ScriptedClient client;
    const QString message = u"http://wiki/index.php?title=P&action=edit&token=SECRET: Connection refused"_s;
    for (int i = 0; i < 3; ++i) client.script.push_back({std::nullopt, message});
    TEditFormOptions options;
    options.pause = [](std::chrono::milliseconds) {};
    const TEditResult r = WriteWikiPage(client, u"http://wiki"_s, u"P"_s, u"t"_s, u"Editor"_s, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.problem, u"http://wiki/index.php: Connection refused (after 3 tries)"_s);
}

TEST(EditForm, APageWithoutTheEditFormIsReadWhole) {
    // Without an edit form, hidden inputs are read from the whole page. Unquoted attribute values
    // are accepted, and an input without a value is kept with an empty string.
    const QString page = u"<div><input type=hidden name=wpEditToken value=abc+\\><input type=\"hidden\" name=\"x\"></div>"_s;
    EXPECT_EQ(HiddenFormFields(page), (TFormFields{{u"wpEditToken"_s, u"abc+\\"_s}, {u"x"_s, QString()}}));
}

}  // namespace
