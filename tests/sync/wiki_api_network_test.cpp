/*
 * Runs the wiki API calls against the test wiki started by test::WikiTest, through a session whose
 * HTTP client counts every request. The count shows how many queries LoadPages sends, e.g. two for
 * 56 titles. One test sends an over-long query by hand to show that the wiki reports the error
 * with status 200. Others check that asked titles are matched to the normalised titles the wiki
 * answers with. The last shows that an error status and a refused connection raise different
 * exceptions.
 */
#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/url_encoding.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Passes every request to a real client and counts them.
class CountingClient final : public THttpClient {
public:
    // The counter is shared, so clients made through NewClient add to the same total the fixture
    // reads.
    CountingClient(std::unique_ptr<THttpClient> inner, std::shared_ptr<std::atomic<int>> count)
        : m_inner(std::move(inner)), m_count(std::move(count)) {}
    void SetMaxRedirects(int n) override { m_inner->SetMaxRedirects(n); }
    int MaxRedirects() const override { return m_inner->MaxRedirects(); }
    void SetProxy(const THttpProxy& p) override { m_inner->SetProxy(p); }
    THttpProxy Proxy() const override { return m_inner->Proxy(); }
    void SetTimeouts(int c, int s) override { m_inner->SetTimeouts(c, s); }
    void SetAnswerLimits(qint64 b, int t) override { m_inner->SetAnswerLimits(b, t); }
    // Only Get and PostForm are counted; settings and cookie calls pass through without touching
    // the count.
    THttpResponse Get(const QString& url) override {
        ++*m_count;
        return m_inner->Get(url);
    }
    THttpResponse PostForm(const QString& url, const QList<QPair<QString, QString>>& f, bool m) override {
        ++*m_count;
        return m_inner->PostForm(url, f, m);
    }
    QStringList Cookies() const override { return m_inner->Cookies(); }
    QByteArrayList ExportCookies() const override { return m_inner->ExportCookies(); }
    void ImportCookies(const QByteArrayList& l) override { m_inner->ImportCookies(l); }
    void ClearCookies() override { m_inner->ClearCookies(); }
    // Each new client is wrapped again with the same counter, so requests made through per-call
    // clients are counted as well.
    std::unique_ptr<THttpClient> NewClient(bool withCookies) const override {
        return std::make_unique<CountingClient>(m_inner->NewClient(withCookies), m_count);
    }

private:
    std::unique_ptr<THttpClient> m_inner;
    std::shared_ptr<std::atomic<int>> m_count;
};

// The session owns the counting client, while requests is a separate shared pointer, so a test can
// read the total after the session has made its own clients.
class WikiApiTest : public test::WikiTest {
protected:
    void SetUp() override {
        test::WikiTest::SetUp();
        session = std::make_unique<TWikiSession>(server, std::make_unique<CountingClient>(
                                                             std::make_unique<TCurlHttpClient>(), requests));
    }
    // Atomic because every wrapped client increments the one counter; tests read it with load().
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<TWikiSession> session;
};

// LoadPages splits 56 titles into two queries and merges both answers into one list of 56 pages.
// The seeded revision of page NN is at second NN, so the seconds check proves each page was
// matched to its own title across both batches.
TEST_F(WikiApiTest, FiftySixTitlesInTwoQueries) {
    QStringList titles;
    // Zero-padded numbers, Страница 01 to Страница 56, match the seeded page names.
    for (int i = 1; i <= 56; ++i) titles.append(u"Страница %1"_s.arg(i, 2, 10, QChar(u'0')));
    const TWikAPIPages answer = LoadPages(*session, titles, u"timestamp|user"_s);
    EXPECT_EQ(requests->load(), 2);
    ASSERT_EQ(answer.pages.size(), 56);
    for (int i = 1; i <= 56; ++i) {
        const TWikiApiPage* page = answer.FindPageByTitle(titles[i - 1]);
        ASSERT_NE(page, nullptr) << i;
        const TRevisionItem* rev = page->GetNewestRevision();
        ASSERT_NE(rev, nullptr) << i;
        EXPECT_EQ(rev->user, u"Editor"_s);
        EXPECT_EQ(DateTimeToQDateTime(rev->timestamp).time().second(), i);
    }
}

// One query with all 56 titles is rejected by the wiki, yet with status 200, so only the error
// element in the body marks the failure. Both ParseAPIXML and LoadXML must throw EWikiAnswerError
// rather than return an empty answer.
TEST_F(WikiApiTest, TooManyTitlesInOneQueryIsAFailure) {
    QStringList titles;
    for (int i = 1; i <= 56; ++i) titles.append(u"Страница %1"_s.arg(i, 2, 10, QChar(u'0')));
    // Sent as one query by hand, the wiki answers 200 with an error element.
    QStringList encoded;
    // Each title is encoded as a component, then joined with an encoded pipe, the separator
    // between several titles.
    for (const QString& t : titles) encoded.append(EncodeURLComponent(t));
    const THttpResponse r = session->NewClient()->Get(
        server + u"/api.php?action=query&prop=revisions&titles="_s + encoded.join(u"%7C"_s) +
        u"&rvprop=timestamp%7Cuser&format=xml"_s);
    EXPECT_EQ(r.status, 200);
    EXPECT_THROW(ParseAPIXML(r.text()), EWikiAnswerError);
    EXPECT_THROW(LoadXML(*session, titles, u"timestamp|user"_s), EWikiAnswerError);
}

// Titles are asked as the program writes them and come back normalised: first letter raised,
// Template: turned into Шаблон:, underscores into blanks. FindPageByTitle must still find each one
// by its asked form. Content with entities and a percent sign must arrive exactly. All seven
// titles go out in one request.
TEST_F(WikiApiTest, TitlesAsTheProgramAsksForThem) {
    struct Case {
        QString asked;
        QString title;
        QString user;
        QString content;
    } cases[] = {
        {u"A & B"_s, u"A & B"_s, u"Editor"_s, u"Текст с &lt;b&gt; и 50%"_s},
        {u"a=b"_s, u"A=b"_s, u"Editor"_s, u"Равенство a=b &amp; \"кавычки\""_s},
        {u"яблоко"_s, u"Яблоко"_s, u"Editor"_s, u"Плод"_s},
        {u"Template:Пример"_s, u"Шаблон:Пример"_s, u"Admin"_s, u"Шаблон"_s},
        {u"Проверка_обновлений"_s, u"Проверка обновлений"_s, u"Stranger"_s, u"Чужая правка"_s},
        {u"Правка редактора"_s, u"Правка редактора"_s, u"Editor"_s, u"Текст редактора"_s},
    };
    QStringList titles;
    for (const Case& c : cases) titles.append(c.asked);
    titles.append(u"Нет такой страницы"_s);
    const TWikAPIPages answer = LoadPages(*session, titles, u"timestamp|user|content"_s);
    EXPECT_EQ(requests->load(), 1);
    for (const Case& c : cases) {
        const TWikiApiPage* page = answer.FindPageByTitle(c.asked);
        ASSERT_NE(page, nullptr) << c.asked.toStdString();
        EXPECT_EQ(page->title, c.title);
        const TRevisionItem* rev = page->GetNewestRevision();
        ASSERT_NE(rev, nullptr) << c.asked.toStdString();
        EXPECT_EQ(rev->user, c.user) << c.asked.toStdString();
        EXPECT_EQ(rev->content, c.content) << c.asked.toStdString();
    }
    const TWikiApiPage* missing = answer.FindPageByTitle(u"Нет такой страницы"_s);
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->missing);
    EXPECT_EQ(missing->GetNewestRevision(), nullptr);
}

TEST_F(WikiApiTest, AnErrorStatusIsAFailure) {
    // A base under a path the wiki does not serve gets an HTTP error status, reported as
    // EWikiAnswerError. Nothing listens on port 1 of localhost, so there the transport fails and
    // EHttpError is thrown instead.
    const TWikiSession elsewhere(server + u"/nowhere"_s, std::make_unique<TCurlHttpClient>());
    EXPECT_THROW(LoadPages(elsewhere, {u"Яблоко"_s}, u"timestamp|user"_s), EWikiAnswerError);
    const TWikiSession nobody(u"http://127.0.0.1:1"_s, std::make_unique<TCurlHttpClient>());
    EXPECT_THROW(LoadPages(nobody, {u"Яблоко"_s}, u"timestamp|user"_s), EHttpError);
}

}  // namespace
