#include "common/qstring_printer.h"
#include "corpus/corpus.h"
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

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A copy of the sample home whose first article is set to be the wiki page
// wikititle, saved, so that its cache file is the baseline of the test.
class ArticleDownloadTest : public test::WikiTest {
protected:
    void SetUp() override {
        test::WikiTest::SetUp();
        qputenv("VELMAR_TEST_DATA", VELMAR_TEST_DATA_DIR);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::copySampleHome(dir.path()));
        corpus = loadCorpus();
        ASSERT_FALSE(corpus->allarticles.empty());
    }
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
        a.id_group = 2;
        a.parcont1 = u"Старая запись"_s;
        a.versiondate = DateToDateTime(QDate(2009, 1, 1));
        corpus->SaveBook(a.id_book);
        cacheFile = corpus->bookCacheFile(a.id_book);
        baseline = fileBytes(cacheFile);
        EXPECT_FALSE(baseline.isEmpty());
        return a;
    }
    static std::unique_ptr<TWikiSession> session(const QString& address) {
        auto s = std::make_unique<TWikiSession>(address, std::make_unique<TCurlHttpClient>());
        EXPECT_TRUE(s->editorsload()) << address.toStdString();
        return s;
    }

    QTemporaryDir dir;
    std::unique_ptr<TCorpus> corpus;
    mutable QStringList messages;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        corpus = loadCorpus();
        TZvSearchArticle& a = prepare(c.wikititle);
        const qint32 id = a.Fid;
        const auto wiki = session(server);
        const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
        ASSERT_TRUE(r.ok) << r.problem.toStdString();
        if (c.text.isEmpty()) {
            EXPECT_TRUE(r.changed.isEmpty());
            EXPECT_EQ(a.parcont1, u"Старая запись"_s);
            EXPECT_EQ(fileBytes(cacheFile), baseline);
            continue;
        }
        EXPECT_EQ(r.changed, QStringList{u"текст"_s});
        EXPECT_EQ(a.parcont1, c.text);
        EXPECT_FALSE(a.articleNeedUpdate) << "the text just taken is the newest";
        // What the cache file now holds.
        const auto reloaded = loadCorpus();
        const TZvSearchArticle* stored = reloaded->GetArticleByID(id);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->parcont1, c.text);
        EXPECT_EQ(DateTimeToQDateTime(stored->versiondate), c.revision);
        // A second download finds nothing new and leaves the file alone.
        const QByteArray after = fileBytes(cacheFile);
        const TDownloadResult again = DownloadArticle(*wiki, *corpus, a);
        EXPECT_TRUE(again.ok);
        EXPECT_TRUE(again.changed.isEmpty()) << again.changed.join(u',').toStdString();
        EXPECT_EQ(fileBytes(cacheFile), after);
    }
}

TEST_F(ArticleDownloadTest, BrokenAnswersLeaveArticleAndCacheFile) {
    struct Case {
        const char* mode;  // of the wiki's fault.php
        const char* label;
    } cases[] = {
        {"500", "status 500 with a readable body"},
        {"html", "an HTML page with status 200"},
        {"stopped", "the server stops in the middle of the answer"},
        {"truncated", "an answer cut off inside the text"},
        {"error", "an error element with status 200"},
        {"unbalanced", "a text with an unclosed {{"},
        {"empty", "an empty text"},
    };
    TZvSearchArticle& a = prepare(u"Сбой"_s);
    TZvSearchArticle before;
    a.MakeCopy(before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto wiki = session(server + u"/fault.php/"_s + QString::fromLatin1(c.mode));
        const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.problem.isEmpty());
        EXPECT_TRUE(r.changed.isEmpty());
        EXPECT_EQ(a.parcont1, before.parcont1);
        EXPECT_EQ(a.versiondate, before.versiondate);
        EXPECT_EQ(a.otherdataxml, before.otherdataxml);
        EXPECT_EQ(fileBytes(cacheFile), baseline);
    }
    // The same server answering properly is taken, so the cases above failed for their fault.
    const auto wiki = session(server + u"/fault.php/ok"_s);
    const TDownloadResult r = DownloadArticle(*wiki, *corpus, a);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_EQ(a.parcont1, u"Текст сбойного сервера &lt;i&gt;"_s);
    EXPECT_NE(fileBytes(cacheFile), baseline);
}

TEST_F(ArticleDownloadTest, CommandLinePrintsWhatChanged) {
    const qint32 id = prepare(u"A &amp; B"_s).Fid;
    const QStringList args{u"--home"_s, dir.path(), u"sync"_s, u"download"_s, u"--server"_s, server,
                           QString::number(id)};
    // A home with a word index: the words of the taken text join it.
    ASSERT_EQ(test::runCli({u"--home"_s, dir.path(), u"reindex"_s}).exitCode, 0);
    const QStringList wordArticles{u"--home"_s, dir.path(), u"word-articles"_s, u"текст"_s};
    EXPECT_FALSE(test::runCli(wordArticles).text().split(u'\n').contains(QString::number(id)));

    const test::CliRun first = test::runCli(args);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.text().contains(u"загружено: текст"_s)) << first.text().toStdString();
    EXPECT_EQ(loadCorpus()->GetArticleByID(id)->parcont1, u"Текст с &lt;b&gt; и 50%"_s);
    EXPECT_TRUE(test::runCli(wordArticles).text().split(u'\n').contains(QString::number(id)))
        << test::runCli(wordArticles).text().toStdString();
    const test::CliRun second = test::runCli(args);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.text().contains(u"без изменений"_s)) << second.text().toStdString();

    const QByteArray before = fileBytes(cacheFile);
    const test::CliRun broken = test::runCli({u"--home"_s, dir.path(), u"sync"_s, u"download"_s, u"--server"_s,
                                              server + u"/fault.php/stopped"_s, QString::number(id)});
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.text().contains(u"ошибка загрузки"_s)) << broken.text().toStdString();
    EXPECT_EQ(fileBytes(cacheFile), before);
}

}  // namespace
