/*
 * Runs the curl client against the live test wiki and its probe script, which writes the request
 * it received back into the body as lines such as "uri=", "cookie=" and "post:". Every test makes
 * its own TCurlHttpClient, so no setting or cookie carries from one test to another. Clients made
 * by NewClient are looked at only for cookies, the redirect limit and the proxy. Error statuses
 * are expected back as answers. Refused connections, redirect loops and redirects or requests to
 * non-HTTP schemes are expected as EHttpError.
 */
#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/url_encoding.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

class HttpClientTest : public test::WikiTest {
protected:
    // The query is appended as given, with no encoding here, so callers pass values that are
    // already encoded where encoding matters.
    QString probe(const QString& query) const { return server + u"/probe.php?"_s + query; }
};

TEST_F(HttpClientTest, TextFileAnswer) {
    TCurlHttpClient client;
    const THttpResponse r = client.Get(server + u"/bureaucrats.txt"_s);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.contentType.startsWith(u"text/plain"_s)) << r.contentType.toStdString();
    // The body is expected byte for byte, with the CRLF line end kept as the file has it.
    EXPECT_TRUE(r.text().startsWith(u"1.90\r\n"_s));
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotAnException) {
    TCurlHttpClient client;
    // 4xx and 5xx statuses arrive as responses with ok() false, not as exceptions, so callers have
    // to check the status themselves.
    for (int status : {404, 500, 503}) {
        const THttpResponse r = client.Get(probe(u"status="_s + QString::number(status)));
        EXPECT_EQ(r.status, status);
        EXPECT_FALSE(r.ok());
    }
}

TEST_F(HttpClientTest, Redirects) {
    // The target is encoded as one component so its own "?" and "=" stay inside the redirect
    // parameter instead of splitting the probe's query.
    const QString target = EncodeURLComponent(server + u"/probe.php?x=1"_s);
    struct Case {
        const char* label;
        int maxRedirects;
        QString url;
        int status;  // 0: EHttpError expected
    } cases[] = {
        {"followed within the limit", 10, probe(u"redirect="_s + target), 200},
        {"not followed with limit 0", 0, probe(u"redirect="_s + target), 302},
        {"a loop ends with an error", 5, probe(u"loop=1"_s), 0},
        {"never to another scheme", 10, probe(u"redirect=file%3A%2F%2F%2Fetc%2Fpasswd"_s), 0},
        {"never to ftp", 10, probe(u"redirect=ftp%3A%2F%2F127.0.0.1%2Fx"_s), 0},
    };
    // Each case gets a fresh client so one case's redirect limit does not carry into the next.
    for (const Case& c : cases) {
        TCurlHttpClient client;
        client.SetMaxRedirects(c.maxRedirects);
        // Status 0 cases must throw. Those are a loop that runs past a limit of 5, and a Location
        // with a file: or ftp: scheme, which is never followed.
        if (c.status == 0) {
            EXPECT_THROW(client.Get(c.url), EHttpError) << c.label;
            continue;
        }
        const THttpResponse r = client.Get(c.url);
        EXPECT_EQ(r.status, c.status) << c.label;
        // At 200 the body is the target's echo, which proves the redirect was followed. At 302
        // (limit 0) the redirect itself comes back, and its Location is the decoded absolute
        // target.
        if (c.status == 200) {
            EXPECT_TRUE(r.text().startsWith(u"uri=/probe.php?x=1\n"_s)) << c.label;
        } else {
            EXPECT_EQ(r.location, server + u"/probe.php?x=1"_s) << c.label;
        }
    }
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError) {
    TCurlHttpClient client;
    client.SetTimeouts(2000, 2000);
    // Nothing listens on port 1, so the first call fails on connect. The ftp URL shows that a
    // non-HTTP scheme fails even when it is asked for directly.
    EXPECT_THROW(client.Get(u"http://127.0.0.1:1/"_s), EHttpError);
    EXPECT_THROW(client.Get(u"ftp://127.0.0.1/"_s), EHttpError);
}

TEST_F(HttpClientTest, CookiesAndPerCallClients) {
    TCurlHttpClient shared;
    shared.SetProxy({});
    ASSERT_EQ(shared.Get(probe(u"setcookie=wiki_session&value=abc123"_s)).status, 200);
    EXPECT_TRUE(shared.Cookies().contains(u"wiki_session=abc123"_s));
    // The cookie set by one answer goes out with the next request of the same client.
    EXPECT_TRUE(shared.Get(probe(u"x=2"_s)).text().contains(u"cookie=wiki_session=abc123\n"_s));

    // NewClient(true) starts with the parent's cookies and its redirect limit of 10.
    // NewClient(false) sends an empty cookie line.
    const auto withCookies = shared.NewClient(true);
    EXPECT_EQ(withCookies->MaxRedirects(), 10);
    EXPECT_TRUE(withCookies->Get(probe(u"x=3"_s)).text().contains(u"cookie=wiki_session=abc123\n"_s));
    const auto without = shared.NewClient(false);
    EXPECT_TRUE(without->Get(probe(u"x=4"_s)).text().contains(u"cookie=\n"_s));

    // A cookie the per-call client receives stays its own.
    ASSERT_EQ(withCookies->Get(probe(u"setcookie=other&value=1"_s)).status, 200);
    // Cookies are copied one way only: what the copy receives never flows back to the parent.
    EXPECT_FALSE(shared.Cookies().contains(u"other=1"_s));

    shared.ClearCookies();
    EXPECT_TRUE(shared.Cookies().isEmpty());
}

TEST_F(HttpClientTest, ProxySettingsAreCopied) {
    TCurlHttpClient shared;
    const THttpProxy proxy{u"proxy.example"_s, 3128, u"user"_s, u"secret"_s};
    shared.SetProxy(proxy);
    // Both kinds of new client carry the parent's proxy, credentials included.
    EXPECT_EQ(shared.NewClient(false)->Proxy(), proxy);
    EXPECT_EQ(shared.NewClient(true)->Proxy(), proxy);
}

TEST_F(HttpClientTest, PostedFieldsArriveAsTyped) {
    const QList<QPair<QString, QString>> fields = {
        {u"wpName"_s, u"Редактор"_s}, {u"wpPassword"_s, u"50%41 & b=c+d"_s}, {u"empty"_s, QString()}};
    for (bool multipart : {true, false}) {
        TCurlHttpClient client;
        // Both multipart and urlencoded posts must deliver the Cyrillic text, the literal "%41",
        // "&", "=", "+" and the empty value unchanged, encoded exactly once.
        const QString body = client.PostForm(probe(u"x=5"_s), fields, multipart).text();
        EXPECT_TRUE(body.contains(u"post:wpName=Редактор\n"_s)) << multipart << body.toStdString();
        EXPECT_TRUE(body.contains(u"post:wpPassword=50%41 & b=c+d\n"_s)) << multipart << body.toStdString();
        EXPECT_TRUE(body.contains(u"post:empty=\n"_s)) << multipart;
        // The next request of the same handle is a GET again.
        EXPECT_FALSE(client.Get(probe(u"x=6"_s)).text().contains(u"post:"_s)) << multipart;
    }
}

TEST_F(HttpClientTest, EncodedTitleReachesTheServerOnce) {
    TCurlHttpClient client;
    // EncodeURL encodes the Cyrillic letters, "|", the space and the bare "%", but keeps the valid
    // %D0%90 escape. The server must see that result exactly, with nothing encoded a second time
    // by the client.
    const QString url = EncodeURL(probe(u"t=Шаблон|%D0%90 50%"_s));
    EXPECT_TRUE(client.Get(url).text().startsWith(
        u"uri=/probe.php?t=%D0%A8%D0%B0%D0%B1%D0%BB%D0%BE%D0%BD%7C%D0%90%2050%25\n"_s));
}

}  // namespace
