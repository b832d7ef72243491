/*
 * Runs article downloads against the test wiki and against a local hostile server, then checks
 * what lands in the article and in its book's cache file. For each test, ArticleDownloadTest
 * copies the sample home into a temporary folder and loads it into a TCorpus. prepare() points the
 * first article at a wiki title, gives it an old text and version date, saves its book, and keeps
 * the cache file bytes as the baseline. Each case builds a TWikiSession and loads its editors list
 * with editorsload() before DownloadArticle runs, then compares the article fields and the cache
 * file with that baseline. The last test runs the same flow through the command-line program.
 */
#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "support/crash_harness.h"
#include "support/hostile_server.h"
#include "support/test_home.h"
#include "sync/article_download.h"
#include "sync/curl_http_client.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Reads a whole file so it can be compared byte for byte. A file that cannot be opened gives an
// empty array, and prepare() rejects that as a baseline.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the sample home whose first article is set to be the wiki page
// wikititle, saved, so that its cache file is the baseline of the test.
class ArticleDownloadTest : public test::WikiTest {
protected:
    // The base setup runs first. The sample home must be copied into the temporary folder before
    // loadCorpus() opens it. The ASSERTs stop the test at the first failing step, because
    // prepare() takes the front of allarticles and needs at least one article.
    void SetUp() override {
        test::WikiTest::SetUp();
        qputenv("VELMAR_TEST_DATA", VELMAR_TEST_DATA_DIR);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::copySampleHome(dir.path()));
        corpus = loadCorpus();
        ASSERT_FALSE(corpus->allarticles.empty());
    }
    // Builds a fresh TCorpus on the home path with a trailing slash and routes ShowMessage into
    // messages. It loads the combo data before all books. Tests call it again to drop whatever an
    // earlier case left in memory, and to read back what a download saved.
    std::unique_ptr<TCorpus> loadCorpus() const {
        auto c = std::make_unique<TCorpus>(dir.path() + u'/');
        c->ShowMessage = [this](const QString& m) { messages.append(m); };
        c->LoadData2ComboBook();
        c->LoadAllBooks();
        return c;
    }
    // The first letter-group article, pointed at the wiki page title.
    TZvSearchArticle& prepare(const QString& wikititle) {
        TZvSearchArticle& a = *corpus->allarticles.front();
        a.wikititle = wikititle;
        // parcont1 gets a known old text and the version date is set in 2009. Every revision the
        // cases expect is dated 2012 or later, so an editor's revision counts as newer. The
        // unchanged cases can also check parcont1 against this exact text.
        a.id_group = 2;
        a.parcont1 = u"Старая запись"_s;
        a.versiondate = DateToDateTime(QDate(2009, 1, 1));
        // The book is saved before the cache file is read, so baseline holds exactly these values.
        // Any later save that alters them shows up as a byte difference.
        corpus->SaveBook(a.id_book);
        cacheFile = corpus->bookCacheFile(a.id_book);
        baseline = fileBytes(cacheFile);
        EXPECT_FALSE(baseline.isEmpty());
        return a;
    }
    // Uses a curl client with its default limits. A failed editors load is only recorded together
    // with the address, so the session is returned and used anyway.
    static std::unique_ptr<TWikiSession> session(const QString& address) {
        auto s = std::make_unique<TWikiSession>(address, std::make_unique<TCurlHttpClient>());
        EXPECT_TRUE(s->editorsload()) << address.toStdString();
        return s;
    }

    // Declared before corpus. Being a QTemporaryDir, it is removed with its contents when the
    // fixture is destroyed.
    QTemporaryDir dir;
    std::unique_ptr<TCorpus> corpus;
    // Mutable because the const loadCorpus() installs a callback that appends to it.
    mutable QStringList messages;
    // Set by prepare(): the prepared article's book cache file, and its bytes right after the
    // save.
    QString cacheFile;
    QByteArray baseline;
};

TEST_F(ArticleDownloadTest, TextComesBackAsTheWikiHoldsIt) {
    struct Case {
        const char* label;
        QString wikititle;
        QString text;  // "" when the download must change nothing
        QDateTime revision;
    } cases[] = {
        {"escaped markup and a percent sign", u"A &amp; B"_s, u"Текст с &lt;b&gt; и 50%"_s,
         QDateTime(QDate(2013, 1, 1), QTime(12, 0), Qt::UTC)},
        {"an escaped ampersand and quotes", u"A=b"_s, u"Равенство a=b &amp; \"кавычки\""_s,
         QDateTime(QDate(2013, 1, 2), QTime(12, 0), Qt::UTC)},
        {"newest revision by an editor", u"Правка редактора"_s, u"Текст редактора"_s,
         QDateTime(QDate(2012, 5, 6), QTime(7, 8, 9), Qt::UTC)},
        {"newest revision by someone off the list", u"Проверка обновлений"_s, {}, {}},
    };
    // Each case reloads the corpus, prepares the article again and builds a new session, so one
    // case's save cannot leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        corpus = loadCorpus();
        TZvSearchArticle& a = prepare(c.wikititle);
        // The id is kept because a reloaded corpus holds different article objects, and
        // GetArticleByID finds the same article among them.
        const qint32 id = a.Fid;
        const auto wiki = session(server);
        const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
        ASSERT_TRUE(r.ok) << r.problem.toStdString();
        // This is the case whose newest revision is by a user off the editors list. The result is
        // ok but nothing is taken, and the cache file must still match the baseline.
        if (c.text.isEmpty()) {
            EXPECT_TRUE(r.changed.isEmpty());
            EXPECT_EQ(a.parcont1, u"Старая запись"_s);
            EXPECT_EQ(fileBytes(cacheFile), baseline);
            continue;
        }
        EXPECT_EQ(r.changed, QStringList{u"текст"_s});
        // The stored text is compared with the escaped form, including entities like &lt;b&gt; and
        // the single percent sign. The download must therefore keep the text as the wiki holds it,
        // without unescaping.
        EXPECT_EQ(a.parcont1, c.text);
        EXPECT_FALSE(a.articleNeedUpdate) << "the text just taken is the newest";
        // What the cache file now holds.
        const auto reloaded = loadCorpus();
        const TZvSearchArticle* stored = reloaded->GetArticleByID(id);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->parcont1, c.text);
        // The stored version is the revision's timestamp, not the time of the download. For
        // example, the editor case expects 2012-05-06 07:08:09 UTC.
        EXPECT_EQ(DateTimeToQDateTime(stored->versiondate), c.revision);
        // A second download finds nothing new and leaves the file alone.
        const QByteArray after = fileBytes(cacheFile);
        // Reuses the session and the same article object, whose version now equals the revision.
        // No revision is newer, so nothing is written.
        const TDownloadResult again = DownloadArticle(*wiki, *corpus, a);
        EXPECT_TRUE(again.ok);
        EXPECT_TRUE(again.changed.isEmpty()) << again.changed.join(u',').toStdString();
        EXPECT_EQ(fileBytes(cacheFile), after);
    }
}

// Every hostile answer of the encyclopedia tests in one table: the test
// wiki's fault.php modes and a hostile server of the test's own. Each must
// fail the download and leave the article and every file of the home byte
// for byte as they were.
TEST_F(ArticleDownloadTest, HostileAnswersLeaveTheReadersDataByteForByte) {
    using test::HostileServer;
    using Conn = HostileServer::Connection;
    // An answer of the query interface with a newer text by an editor: what
    // the broken variants below must not be taken for.
    const auto apiAnswer = [](const QByteArray& title, const QByteArray& slot, const QByteArray& prolog = {}) {
        // Builds the query answer as raw bytes, so a case can put a prolog such as the entity DTD
        // before the XML or cut the answer short. The revision is by Editor and dated 2020, newer
        // than the 2009 version prepare() sets, so an intact answer would be taken.
        return prolog + R"(<?xml version="1.0"?><api batchcomplete=""><query><pages><page _idx="1" pageid="1" ns="0" title=")" +
               title + R"("><revisions><rev user="Editor" timestamp="2020-01-01T00:00:00Z"><slots><slot contentmodel="wikitext" contentformat="text/x-wiki" role="main" xml:space="preserve">)" +
               slot + "</slot></slots></rev></revisions></page></pages></query></api>";
    };
    // The well-formed answer the broken variants start from. The closing part of the test shows
    // that a server serving it unchanged is accepted.
    const QByteArray good = apiAnswer("Сбой", "Текст враждебного сервера");
    // The editors list is served properly, so only the query is hostile.
    const auto hostile = [](std::function<void(Conn&)> query) -> HostileServer::Handler {
        return [query](Conn& c) {
            // The list names Editor, the author of every apiAnswer revision. A failed download
            // therefore cannot be put down to the author being off the list.
            if (c.path().endsWith("/bureaucrats.txt"))
                c.send(HostileServer::answer(200, "text/plain", "1.90\r\nAdmin\r\nEditor\r\n"));
            else
                query(c);
        };
    };
    // Entity l0 is a short text, and each of l1 to l9 is ten references to the one before. So l9
    // stands for 10^9 copies of l0; the case below puts &l9; in the slot.
    QByteArray laughs = "<!DOCTYPE api [<!ENTITY l0 \"ха\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">";
    laughs += "]>";

    struct Case {
        const char* label;
        const char* mode;                // of the wiki's fault.php, or null
        HostileServer::Handler handler;  // of the hostile server, when no mode
        bool mustFail = true;            // false: an answer that has nothing to take may succeed
    } cases[] = {
        {"status 500 with a readable body", "500", {}},
        {"an HTML page with status 200", "html", {}},
        {"the server stops in the middle of the answer", "stopped", {}},
        {"an answer cut off inside the text", "truncated", {}},
        {"an error element with status 200", "error", {}},
        {"a text with an unclosed {{", "unbalanced", {}},
        {"an empty text", "empty", {}},
        {"fewer bytes than announced, then the connection closes", nullptr, hostile([&](Conn& c) {
             // The full answer is announced but its last 40 bytes are never sent, so the body is
             // shorter than promised when the connection closes.
             const QByteArray a = HostileServer::answer(200, "text/xml", good);
             c.send(a.left(a.size() - 40));
         })},
        {"status 500 with a good answer", nullptr,
         hostile([&](Conn& c) { c.send(HostileServer::answer(500, "text/xml", good)); })},
        {"status 404 with a good answer", nullptr,
         hostile([&](Conn& c) { c.send(HostileServer::answer(404, "text/xml", good)); })},
        {"HTML labelled as XML", nullptr, hostile([&](Conn& c) {
             c.send(HostileServer::answer(200, "text/xml", "<!DOCTYPE html><html><body>Текст</body></html>"));
         })},
        {"a huge answer without a length", nullptr, hostile([&](Conn& c) {
             // There is no Content-Length and Connection is close, so the body only ends when the
             // server closes. After 200 bytes of the good answer, it streams up to 64 blocks of 1
             // MiB each and stops early once send() fails.
             c.send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + good.left(200));
             const QByteArray block(1 << 20, 'x');
             for (int i = 0; i < 64 && c.send(block); ++i) {
             }
         })},
        {"a huge length announced", nullptr, hostile([&](Conn& c) {
             // Announces 10^12 bytes but sends only the short answer.
             c.send("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 1000000000000\r\n\r\n" + good);
         })},
        {"endless redirects to itself", nullptr, hostile([](Conn& c) {
             // Each request is redirected to its own path, so following redirects never ends. The
             // connection count check below bounds how many requests this costs.
             c.send(HostileServer::answer(302, "text/plain", "", "Location: " + c.path() + "\r\n"));
         })},
        {"a redirect to a local file", nullptr, hostile([](Conn& c) {
             c.send(HostileServer::answer(302, "text/plain", "", "Location: file:///etc/passwd\r\n"));
         })},
        {"a slow server: a byte every 100 ms", nullptr, hostile([&](Conn& c) {
             const QByteArray a = HostileServer::answer(200, "text/xml", good);
             // Sends the good answer one byte per 100 ms and stops as soon as send() or sleep()
             // returns false, so the handler ends once either call fails.
             for (qsizetype i = 0; i < a.size() && c.send(a.mid(i, 1)) && c.sleep(100); ++i) {
             }
         })},
        {"a silent server", nullptr, hostile([](Conn& c) { c.sleep(10000); })},
        {"a page title with path separators", nullptr, hostile([&](Conn& c) {
             // The title holds ../ segments and names a book file, but the answer is otherwise
             // well formed. It has nothing to take for the requested page, so the download may
             // succeed (mustFail false), yet the home must stay unchanged.
             c.send(HostileServer::answer(200, "text/xml", apiAnswer("../../data/book_1.zvbook", "Текст")));
         }),
         false},
        {"entities nested ten deep (a billion laughs)", nullptr, hostile([&](Conn& c) {
             c.send(HostileServer::answer(200, "text/xml", apiAnswer("Сбой", "&l9;", laughs)));
         })},
        {"an entity that never ends, the text cut after it", nullptr, hostile([&](Conn& c) {
             // The slot holds a doubly escaped entity, and the answer is cut just before </slot>,
             // so the text's end and every closing tag after it are missing.
             const QByteArray a = apiAnswer("Сбой", "Текст &amp;amp;lt;b");
             c.send(HostileServer::answer(200, "text/xml", a.left(a.indexOf("</slot>"))));
         })},
        {"a revision that is never closed", nullptr, hostile([&](Conn& c) {
             // Only </rev> is removed, so the XML is unbalanced while every other tag is in place.
             QByteArray a = good;
             a.replace("</rev>", "");
             c.send(HostileServer::answer(200, "text/xml", a));
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        corpus = loadCorpus();  // each case from the same start, whatever the one before did
        TZvSearchArticle& a = prepare(u"Сбой"_s);
        // The article copy and the folder snapshot are taken after prepare() saved, so they
        // describe the exact state a failed download must leave.
        TZvSearchArticle before;
        a.MakeCopy(before);
        const test::FolderSnapshot home = test::snapshotFolder(dir.path());
        std::unique_ptr<HostileServer> own;
        // A mode case puts the mode as the last path part after fault.php. With no mode, the
        // address is replaced below by the local server's URL.
        QString address = server + u"/fault.php/"_s + QString::fromLatin1(c.mode ? c.mode : "");
        if (!c.mode) {
            own = std::make_unique<HostileServer>(c.handler, 20, 30000);
            ASSERT_FALSE(own->url().isEmpty());
            address = own->url();
        }
        // Limits of the test's size; the program's own are far larger.
        auto client = std::make_unique<TCurlHttpClient>();
        client->SetTimeouts(2000, 1000);
        // The first answer limit is 4 << 20 = 4,194,304 bytes. Both the 64 MiB stream and the
        // 10^12-byte announcement exceed it.
        client->SetAnswerLimits(4 << 20, 3000);
        auto wiki = std::make_unique<TWikiSession>(address, std::move(client));
        // ASSERT here, so that a failed editors load is not counted against the download.
        ASSERT_TRUE(wiki->editorsload()) << address.toStdString();
        const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
        // Only the path-separator case may succeed. Every case, including that one, must still
        // report no change.
        if (c.mustFail) {
            EXPECT_FALSE(r.ok);
            EXPECT_FALSE(r.problem.isEmpty());
        }
        EXPECT_TRUE(r.changed.isEmpty());
        // Checked field by field, then the cache file against the baseline, then the whole home
        // against the snapshot. A write to any other file of the home also fails the case.
        EXPECT_EQ(a.parcont1, before.parcont1);
        EXPECT_EQ(a.versiondate, before.versiondate);
        EXPECT_EQ(a.otherdataxml, before.otherdataxml);
        EXPECT_EQ(fileBytes(cacheFile), baseline);
        EXPECT_TRUE(test::snapshotFolder(dir.path()) == home) << "a file of the home changed";
        // At most 13 requests per download, which bounds above all the endless redirect case.
        if (own) EXPECT_LE(own->connections(), 13) << "bounded number of requests";
    }
    // The same servers answering properly are taken, so the cases above failed for their fault.
    corpus = loadCorpus();
    TZvSearchArticle& a = prepare(u"Сбой"_s);
    {
        // The good answer through the same hostile() wrapper. The scope stops this server before
        // the fault.php check below.
        HostileServer own(hostile([&](Conn& c) { c.send(HostileServer::answer(200, "text/xml", good)); }));
        const auto wiki = session(own.url());
        const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
        ASSERT_TRUE(r.ok) << r.problem.toStdString();
        EXPECT_EQ(a.parcont1, u"Текст враждебного сервера"_s);
        // prepare() runs again after the accepted download to restore and save the old text and
        // date, so the fault.php ok download below also has something newer to take.
        prepare(u"Сбой"_s);
    }
    const auto wiki = session(server + u"/fault.php/ok"_s);
    const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    // The text keeps its entity escapes, as in the first test.
    EXPECT_EQ(a.parcont1, u"Текст сбойного сервера &lt;i&gt;"_s);
    EXPECT_NE(fileBytes(cacheFile), baseline);
}

TEST_F(ArticleDownloadTest, CommandLinePrintsWhatChanged) {
    // The same title as the first case of the first test, so the expected text is the same.
    const qint32 id = prepare(u"A &amp; B"_s).Fid;
    const QStringList args{u"--home"_s, dir.path(), u"sync"_s, u"download"_s, u"--server"_s, server,
                           QString::number(id)};
    // A home with a word index: the words of the taken text join it.
    ASSERT_EQ(test::runCli({u"--home"_s, dir.path(), u"reindex"_s}).exitCode, 0);
    const QStringList wordArticles{u"--home"_s, dir.path(), u"word-articles"_s, u"текст"_s};
    // The output is split into lines and compared as whole lines, so the id must be a line of its
    // own and not just appear inside another number. Before the download it is absent.
    EXPECT_FALSE(test::runCli(wordArticles).text().split(u'\n').contains(QString::number(id)));

    const test::CliRun first = test::runCli(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // The output line names what changed; here that is only the text.
    EXPECT_TRUE(first.text().contains(u"загружено: текст"_s)) << first.text().toStdString();
    EXPECT_EQ(loadCorpus()->GetArticleByID(id)->parcont1, u"Текст с &lt;b&gt; и 50%"_s);
    EXPECT_TRUE(test::runCli(wordArticles).text().split(u'\n').contains(QString::number(id)))
        << test::runCli(wordArticles).text().toStdString();
    // A second run with the same arguments finds nothing new and still exits with 0.
    const test::CliRun second = test::runCli(args);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.text().contains(u"без изменений"_s)) << second.text().toStdString();

    // Taken after the two successful runs, so the failed run must leave the file as the second run
    // left it.
    const QByteArray before = fileBytes(cacheFile);
    const test::CliRun broken = test::runCli({u"--home"_s, dir.path(), u"sync"_s, u"download"_s, u"--server"_s,
                                              server + u"/fault.php/stopped"_s, QString::number(id)});
    // A fault.php mode makes the command exit with 1 and print a load error.
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.text().contains(u"ошибка загрузки"_s)) << broken.text().toStdString();
    EXPECT_EQ(fileBytes(cacheFile), before);
}

}  // namespace
