// Creating pages and redirects on scripted answers: a page is written only
// when the wiki says it is missing and the form carries an edit token, and
// the titles go into the requests percent-encoded.

#include "common/qstring_printer.h"
#include "scripted_client.h"
#include "sync/page_creation.h"
#include "sync/synonyms.h"

#include <gtest/gtest.h>

#include <QUrl>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

using test::reply;
using test::ScriptedClient;
using S = ScriptedClient::Step;

// Builds an edit form shaped like the wiki's, with hidden fields in a fixed order that ends with
// wpUltimateParam. withToken and withAutoSummary let a case leave out the edit token or
// wpAutoSummary.
QString formPage(bool withToken, bool withAutoSummary = true) {
    QString page = uR"(<html><body><form class="mw-editform" id="editform" name="editform" method="post" action="/x">
<input type="hidden" value="ℳ𝒲♥𝓊𝓃𝒾𝒸ℴ𝒹ℯ" name="wpUnicodeCheck"/>
<input type="hidden" value="20261213081500" name="wpStarttime"/>
<input type="hidden" value="20261213081500" name="wpEdittime"/>
<input type="hidden" value="0" name="parentRevId"/>
)"_s;
    if (withAutoSummary) page += u"<input type=\"hidden\" value=\"d41d8cd98f00b204e9800998ecf8427e\" name=\"wpAutoSummary\"/>\n"_s;
    // The token ends in "+\", characters that must survive extraction and posting unchanged; a
    // later test checks that exact value.
    if (withToken) page += u"<input type=\"hidden\" value=\"abc123+\\\" name=\"wpEditToken\"/>\n"_s;
    page += u"<input type=\"hidden\" value=\"1\" name=\"wpUltimateParam\"/>\n</form></body></html>"_s;
    return page;
}

// The title is HTML-escaped, so a title such as "A & B" keeps the XML valid, and the parser has to
// unescape it before it can match the asked title.
THttpResponse missingPage(const QString& title) {
    return reply(200, uR"(<?xml version="1.0"?><api batchcomplete=""><query><pages><page _idx="-1" ns="0" title="%1" missing=""/></pages></query></api>)"_s
                          .arg(title.toHtmlEscaped()));
}

// The newest revision's user decides whether an existing page counts as the account's own
// ("Editor") or as someone else's.
THttpResponse existingPage(const QString& title, const QString& user) {
    return reply(200, uR"(<?xml version="1.0"?><api batchcomplete=""><query><pages><page _idx="7" pageid="7" ns="0" title="%1"><revisions><rev user="%2" timestamp="2026-12-13T08:15:02Z"/></revisions></page></pages></query></api>)"_s
                          .arg(title.toHtmlEscaped(), user));
}

// The 302 a save returns: spaces become underscores and the title is percent-encoded, as in the
// test that checks request encoding.
THttpResponse savedRedirect(const QString& title) {
    QString t = title;
    t.replace(u' ', u'_');
    return reply(302, {}, u"http://wiki/index.php?title="_s + QString::fromLatin1(QUrl::toPercentEncoding(t)));
}

// An error element inside a status-200 answer, which must count as a failure.
const THttpResponse kApiError =
    reply(200, uR"(<?xml version="1.0"?><api><error code="readapidenied" info="You need read permission"/></api>)"_s);

TEST(PageCreation, WritesOnlyAConfirmedMissingPageWithAnEditToken) {
    const QString t = u"Новая статья"_s;
    struct Case {
        const char* label;
        QString title;
        std::vector<S> script;
        bool ok;
        bool existed;
        int posts;
        QString inProblem;
    } cases[] = {
        {"a missing page is written", t, {S{missingPage(t)}, S{reply(200, formPage(true))}, S{savedRedirect(t)}, S{existingPage(t, u"Editor"_s)}},
         true, false, 1, {}},
        {"an existing page is left alone", t, {S{existingPage(t, u"Stranger"_s)}}, true, true, 0, {}},
        {"an API error", t, {S{kApiError}}, false, false, 0, u"error"_s},
        {"no answer from the API", t, {S{}}, false, false, 0, u"no answer"_s},
        {"an answer about another page", t, {S{missingPage(u"Другая"_s)}}, false, false, 0, u"не ответила"_s},
        {"forms without an edit token", t,
         {S{missingPage(t)}, S{reply(200, formPage(false))}, S{missingPage(t)}, S{reply(200, formPage(false))}}, false, false, 0,
         u"no edit form"_s},
        {"a lost answer, and the page is then the account's", t,
         {S{missingPage(t)}, S{reply(200, formPage(true))}, S{}, S{existingPage(t, u"Editor"_s)}}, true, false, 1, {}},
        {"a lost answer, and the page is still missing", t,
         {S{missingPage(t)}, S{reply(200, formPage(true))}, S{}, S{missingPage(t)}, S{reply(200, formPage(true))},
          S{savedRedirect(t)}, S{existingPage(t, u"Editor"_s)}},
         true, false, 2, {}},
        {"a lost answer, and someone else made the page", t,
         {S{missingPage(t)}, S{reply(200, formPage(true))}, S{}, S{existingPage(t, u"Stranger"_s)}}, true, true, 1, {}},
        {"the wiki shows a preview: no second submit", t,
         {S{missingPage(t)}, S{reply(200, formPage(true))}, S{reply(200, u"<html>Предварительный просмотр</html>"_s)}}, false,
         false, 1, u"without saving"_s},
        {"a section sign in the title: no request", u"C#"_s, {}, false, false, 0, u"«#»"_s},
        {"an escape in the title: no request", u"Abc%41"_s, {}, false, false, 0, u"шестнадцатеричными"_s},
        {"a blank title: no request", u"  "_s, {}, false, false, 0, u"пустое"_s},
    };
    // The script must be used up exactly. A case fails if the code stops short of the steps given,
    // and any extra request throws "script ended".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedClient client;
        client.script.assign(c.script.begin(), c.script.end());
        TEditFormOptions options;
        // Two tries and a pause that does nothing let the retry cases run at once. That is why
        // "forms without an edit token" scripts two rounds of query and form.
        options.maxTries = 2;
        options.pause = [](std::chrono::milliseconds) {};
        // Example: in "a lost answer, and the page is still missing" the first submit gets no
        // answer and the re-query still shows the page missing. A second round fetches the form
        // and posts again, so posts is 2. If the re-query shows a Stranger instead, existed is
        // true and ok stays true after one post.
        const TPageCreation r = CreateWikiPageIfMissing(client, u"http://wiki"_s, u"Editor"_s, c.title, u"текст 50%"_s, options);
        EXPECT_EQ(r.ok, c.ok) << r.problem.toStdString();
        EXPECT_EQ(r.existed, c.existed);
        // Posts are counted both by the client and by the result's own counter, and the two must
        // agree.
        EXPECT_EQ(client.posted.size(), c.posts);
        EXPECT_EQ(r.posts, c.posts);
        EXPECT_TRUE(client.script.empty()) << "stopped early";
        EXPECT_TRUE(r.problem.contains(c.inProblem)) << r.problem.toStdString();
        if (c.ok) {
            EXPECT_TRUE(r.problem.isEmpty());
        }
        // A title that fails the local checks must be refused before any request, so these cases
        // give an empty script and expect no request at all.
        if (c.script.empty()) {
            EXPECT_TRUE(client.requests.isEmpty());
        }
    }
}

TEST(PageCreation, TheSubmitCarriesTheTextAsItIsTheBotSummaryAndTheFormLast) {
    const QString t = u"Новая статья"_s;
    ScriptedClient client;
    client.script = {S{missingPage(t)}, S{reply(200, formPage(true, false))}, S{savedRedirect(t)},
                     S{existingPage(t, u"Editor"_s)}};
    const TPageCreation r = CreateWikiPageIfMissing(client, u"http://wiki"_s, u"Editor"_s, t, u"{{Шаблон}} 50% & <b>"_s);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    ASSERT_EQ(client.posted.size(), 1);
    const auto& fields = client.posted.first();
    auto value = [&](const QString& name) {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        return u"<absent>"_s;
    };
    // The page text is posted verbatim, with braces, "%", "&" and "<" untouched.
    EXPECT_EQ(value(u"wpTextbox1"_s), u"{{Шаблон}} 50% & <b>"_s);
    EXPECT_EQ(value(u"wpSummary"_s), kBotSummary);
    EXPECT_EQ(value(u"wpEditToken"_s), u"abc123+\\"_s);
    // A field the form lacks is still posted, with an empty value, and the next lines check that
    // it is reported as a warning.
    EXPECT_EQ(value(u"wpAutoSummary"_s), QString()) << "a field the form lacks goes empty";
    // Fields keep the form's order, so wpUltimateParam stays last.
    EXPECT_EQ(fields.last().first, u"wpUltimateParam"_s);
    EXPECT_EQ(r.warnings, QStringList{u"Не обнаружен параметр wpAutoSummary"_s});
}

TEST(PageCreation, TitlesGoIntoTheRequestsPercentEncoded) {
    struct Case {
        QString title;
        QString inRequest;
    } cases[] = {
        {u"A & B"_s, u"A_%26_B"_s},
        {u"A+B"_s, u"A%2BB"_s},
        {u"50%"_s, u"50%25"_s},
        {u"Статья"_s, u"%D0%A1%D1%82%D0%B0%D1%82%D1%8C%D1%8F"_s},
        {u"X=b?c/d"_s, u"X%3Db%3Fc%2Fd"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(WikiTitleForRequest(c.title), c.inRequest);
        // An empty string from CheckNewPageTitle means the title is accepted.
        EXPECT_EQ(CheckNewPageTitle(c.title), QString());
        ScriptedClient client;
        client.script = {S{missingPage(c.title)}, S{reply(200, formPage(true))}, S{savedRedirect(c.title)},
                         S{existingPage(c.title, u"Editor"_s)}};
        const TPageCreation r = CreateWikiPageIfMissing(client, u"http://wiki"_s, u"Editor"_s, c.title, u"x"_s);
        EXPECT_TRUE(r.ok) << r.problem.toStdString();
        // The four requests are the API query, the GET of the edit form, the POST of the submit,
        // and the query that reads the page back.
        ASSERT_EQ(client.requests.size(), 4);
        // The trailing "&" shows the encoded title ends there and is not just a prefix of a longer
        // value.
        EXPECT_TRUE(client.requests[0].contains(u"titles="_s + c.inRequest + u"&"_s)) << client.requests[0].toStdString();
        EXPECT_EQ(client.requests[1], u"GET http://wiki/index.php?title="_s + c.inRequest + u"&action=edit"_s);
        EXPECT_EQ(client.requests[2], u"POST http://wiki/index.php?title="_s + c.inRequest + u"&action=submit"_s);
    }
}

TEST(PageCreation, GetValueFromTagNamesAMissingField) {
    const QString page = formPage(true, false);
    struct Case {
        QString field;
        QString value;
        QStringList missing;
    } cases[] = {
        {u"wpEditToken"_s, u"abc123+\\"_s, {}},
        {u"wpStarttime"_s, u"20261213081500"_s, {}},
        {u"wpAutoSummary"_s, QString(), {u"Не обнаружен параметр wpAutoSummary"_s}},
    };
    for (const Case& c : cases) {
        QStringList missing;
        // GetValueFromTag returns an empty value for an absent field and appends a message naming
        // that field to the list it is given.
        EXPECT_EQ(GetValueFromTag(c.field, page, &missing), c.value) << c.field.toStdString();
        EXPECT_EQ(missing, c.missing) << c.field.toStdString();
    }
}

TEST(Synonyms, PlanRefusesABlankTargetAndWritesEachTitleOnce) {
    struct Case {
        const char* label;
        QString target;
        QStringList titles;
        QStringList planned;
        int skipped;
        bool refused;
    } cases[] = {
        {"a blank target", u"   "_s, {u"A"_s}, {}, 0, true},
        {"a target the wiki cannot take", u"C#"_s, {u"A"_s}, {}, 0, true},
        {"repeats as the wiki reads titles", u"Цель"_s,
         {u"Синоним"_s, u" синоним "_s, u"Другой_синоним"_s, u"Другой синоним"_s, u""_s, u"  "_s}, {u"Синоним"_s, u"Другой_синоним"_s}, 0,
         false},
        {"the target itself and a bad title are skipped", u"Цель"_s, {u"цель"_s, u"A[1]"_s, u"A & B"_s}, {u"A & B"_s}, 2, false},
        {"an empty list", u"Цель"_s, {}, {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TSynonymsPlan plan = PlanSynonyms(c.target, c.titles);
        EXPECT_EQ(!plan.problem.isEmpty(), c.refused) << plan.problem.toStdString();
        EXPECT_EQ(plan.titles, c.planned);
        EXPECT_EQ(plan.skipped.size(), c.skipped) << plan.skipped.join(u"; "_s).toStdString();
    }
    // RedirectText trims the target before wrapping it in the redirect markup.
    EXPECT_EQ(RedirectText(u" Цель "_s), u"#REDIRECT [[Цель]]"_s);
}

TEST(Synonyms, ARedirectIsReadBackAfterItIsWritten) {
    const QString t = u"Синоним"_s;
    auto resolved = [](const QString& to) {
        // The read-back answer lists the redirect from the synonym and the page it resolves to,
        // which decides pointsToTarget.
        return reply(200, uR"(<?xml version="1.0"?><api batchcomplete=""><query><redirects><r from="Синоним" to="%1"/></redirects><pages><page pageid="9" ns="0" title="%1"/></pages></query></api>)"_s
                              .arg(to.toHtmlEscaped()));
    };
    const THttpResponse notRedirect = reply(200, uR"(<?xml version="1.0"?><api batchcomplete=""><query><pages><page pageid="9" ns="0" title="Синоним"/></pages></query></api>)"_s);
    const std::vector<S> written = {S{missingPage(t)}, S{reply(200, formPage(true))}, S{savedRedirect(t)},
                                    S{existingPage(t, u"Editor"_s)}};
    struct Case {
        const char* label;
        std::vector<S> script;
        bool ok, existed, points;
    } cases[] = {
        {"written and pointing to the target", {}, true, false, true},
        {"written but pointing elsewhere", {}, false, false, false},
        {"there before, pointing to the target", {S{existingPage(t, u"Stranger"_s)}, S{resolved(u"A & B"_s)}}, true, true, true},
        {"there before, not a redirect", {S{existingPage(t, u"Stranger"_s)}, S{notRedirect}}, true, true, false},
    };
    // The two written cases reuse the four-step write script and add the read-back answer after
    // it. When the redirect resolves elsewhere, ok is false.
    cases[0].script = written;
    cases[0].script.push_back(S{resolved(u"A & B"_s)});
    cases[1].script = written;
    cases[1].script.push_back(S{resolved(u"Другая"_s)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedClient client;
        client.script.assign(c.script.begin(), c.script.end());
        const TRedirectCreation r = CreateRedirect(client, u"http://wiki"_s, u"Editor"_s, t, u"A & B"_s);
        EXPECT_EQ(r.ok, c.ok) << r.problem.toStdString();
        EXPECT_EQ(r.existed, c.existed);
        EXPECT_EQ(r.pointsToTarget, c.points);
        EXPECT_TRUE(client.script.empty());
        // Only a written redirect posts, and the text it posts is the redirect markup with the
        // target unescaped.
        if (!c.existed) {
            ASSERT_EQ(client.posted.size(), 1);
            for (const auto& [n, v] : client.posted.first())
                if (n == u"wpTextbox1"_s) {
                    EXPECT_EQ(v, u"#REDIRECT [[A & B]]"_s);
                }
        }
    }
}

}  // namespace
