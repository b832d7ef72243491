// Uploads to the test wiki: what lands on the page, under whose name, and
// that a rejected edit changes nothing of the article.

#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "support/test_home.h"
#include "sync/article_download.h"
#include "sync/article_upload.h"
#include "sync/curl_http_client.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"
#include "test_wiki.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Gives an empty array when the file cannot be opened.
QByteArray fileBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A text no earlier run has written, so every upload is a new revision.
QString marker() {
    // Milliseconds since the epoch plus a random 32-bit number, so two runs in the same
    // millisecond still differ.
    return u"%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(QRandomGenerator::global()->generate());
}

class ArticleUploadTest : public test::WikiTest {
protected:
    // Logs in as Editor before every test, so uploads through session are made under that account.
    // The articles are added in memory, dated, and saved to create their cache files.
    void SetUp() override {
        test::WikiTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        corpus = std::make_unique<TCorpus>(dir.path());
        session = std::make_unique<TWikiSession>(server, std::make_unique<TCurlHttpClient>());
        ASSERT_TRUE(session->editorsload());
        session->SetAccount(u"Editor"_s, u"EditorPass-12345"_s);
        ASSERT_TRUE(session->LoginToVelmarWiki());
        // pause does nothing, so any waits the upload makes between tries cost no time in tests.
        options.pause = [](std::chrono::milliseconds) {};

        // Book 1 of the canon (two verses) and a letter of book 30.
        verse = &add(501, 1, 1, 10, u"Книга Света"_s, u"Тест загрузки, стих 7"_s);
        verse->newpname = u"7"_s;
        add(502, 1, 1, 11, u"Книга Света"_s, u"Тест загрузки, стих 8"_s).newpname = u"8"_s;
        letter = &add(503, 30, 2, 1, u"Письма 1931 года"_s, u"Тест загрузки: письмо \"50%\" & ответ"_s);
        letter->letterfrom = u"Л.С."_s;
        letter->letterdate = u"12.03.1931"_s;
        const TDateTime old = DateToDateTime(QDate(2009, 1, 1));
        // All three articles get the same 2009 version and update version, older than any revision
        // the wiki will return.
        for (const auto& a : corpus->allarticles) a->versiondate = a->updateversiondate = old;
        corpus->SaveBook(1);
        corpus->SaveBook(30);
    }

    TZvSearchArticle& add(qint32 id, qint32 book, qint32 group, qint32 order, const QString& bookname,
                          const QString& wikititle) {
        auto a = std::make_unique<TZvSearchArticle>(id);
        a->id_book = book;
        a->id_group = group;
        a->id_order = order;
        a->bookname = bookname;
        a->wikititle = wikititle;
        corpus->allarticles.push_back(std::move(a));
        return *corpus->allarticles.back();
    }

    // The newest revision of a page, read back through the query interface.
    TRevisionItem newest(const QString& pageName) {
        const QString title = TitleOfPageName(pageName);
        const TWikAPIPages pages = LoadPages(*session, {title}, u"timestamp|user|content"_s);
        const TWikiApiPage* page = pages.FindPageByTitle(title);
        if (!page || !page->GetNewestRevision()) return {};
        return *page->GetNewestRevision();
    }

    // The version the cache file holds for an article.
    TDateTime storedVersion(qint32 book, qint32 id) {
        TCorpus reread(dir.path());
        reread.LoadBook(book);
        const TZvSearchArticle* a = reread.GetArticleByID(id);
        return a ? a->versiondate : -1;
    }

    QTemporaryDir dir;
    std::unique_ptr<TCorpus> corpus;
    std::unique_ptr<TWikiSession> session;
    TEditFormOptions options;
    TZvSearchArticle* verse = nullptr;
    TZvSearchArticle* letter = nullptr;
};

TEST_F(ArticleUploadTest, VerseLandsWithItsExactTextAndVersion) {
    // The text has a CRLF, an entity and a single percent sign. The checks below require that the
    // sent text keeps one % and does not double it.
    verse->parcont1 = u"Первая строка %1, 50%\r\nВторая &amp; последняя"_s.arg(marker());
    const TUploadResult text = SaveArticleToWiki(*corpus, *verse, *session, nullptr, true, options);
    ASSERT_TRUE(text.ok) << text.problem.toStdString();
    // The page name is the wikititle with spaces turned into underscores.
    EXPECT_EQ(text.pageName, u"Тест_загрузки,_стих_7"_s);
    EXPECT_TRUE(text.text.contains(u"50%"_s) && !text.text.contains(u"50%%"_s));
    const TRevisionItem rev = newest(text.pageName);
    EXPECT_EQ(rev.user, u"Editor"_s);
    EXPECT_EQ(rev.content, text.text) << "the page holds exactly the text sent";
    EXPECT_TRUE(text.versionUpdated) << text.versionProblem.toStdString();
    // The version taken is the revision's own timestamp, in the article and in its saved book.
    EXPECT_EQ(verse->versiondate, rev.timestamp);
    EXPECT_EQ(verse->updateversiondate, rev.timestamp);
    EXPECT_EQ(storedVersion(1, 501), rev.timestamp) << "the cache file holds the new version";

    // The main page includes the text page and leads to the next verse.
    const TUploadResult main = SaveArticleToWiki(*corpus, *verse, *session, nullptr, false, options);
    ASSERT_TRUE(main.ok) << main.problem.toStdString();
    EXPECT_EQ(main.pageName, u"Книга_Света,_7"_s);
    EXPECT_EQ(newest(main.pageName).content, main.text);
    EXPECT_TRUE(main.text.contains(u"{{Тест_загрузки,_стих_7|}}"_s));
    // The navigation ends with the contents page and the page of verse 8, the article added after
    // this one.
    EXPECT_TRUE(main.text.contains(u"|Книга Света, Оглавление|Книга_Света,_8}}"_s));
}

TEST_F(ArticleUploadTest, LetterLandsWithItsExactText) {
    // The quotes are escaped and there is an img tag. The checks below expect plain quotes and an
    // image link named after book 30.
    letter->parcont1 = u"<p>Письмо %1: 50% и &quot;кавычки&quot; <img src=images/30/p1.jpg></p>"_s.arg(marker());
    letter->linktoscan1 = u"1931"_s;
    const TUploadResult r = SaveArticleToWiki(*corpus, *letter, *session, nullptr, true, options);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    // Spaces become underscores, the quote becomes %22 and & becomes %26, while the percent sign
    // stays as it is: "50%" turns into %2250%%22.
    EXPECT_EQ(r.pageName, u"Тест_загрузки:_письмо_%2250%%22_%26_ответ"_s);
    const TRevisionItem rev = newest(r.pageName);
    EXPECT_EQ(rev.user, u"Editor"_s);
    EXPECT_EQ(rev.content, r.text);
    // LetterInfo carries letterfrom in its first field and letterdate in its third; the other
    // fields are empty.
    EXPECT_TRUE(rev.content.startsWith(u"{{LetterInfo|Л.С.||12.03.1931|||}}<p>Письмо "_s)) << rev.content.toStdString();
    EXPECT_TRUE(rev.content.contains(u": 50% и \"кавычки\" [[Изображение:Book30_p1.jpg]]</p>"_s)) << rev.content.toStdString();
    EXPECT_TRUE(rev.content.endsWith(u"[[Категория:Письма Л.С.Тарвена]]\r\n[[Категория:Письма 1931 года]]"_s))
        << "author and book category";
    EXPECT_EQ(letter->versiondate, rev.timestamp);
    EXPECT_EQ(storedVersion(30, 503), rev.timestamp);
}

TEST_F(ArticleUploadTest, RejectedEditsChangeNothing) {
    // Returns a tamper step that removes every form field with the given name before the edit is
    // posted.
    auto drop = [](const char* name) {
        return [name](TFormFields& f) { f.removeIf([name](const auto& p) { return p.first == QLatin1String(name); }); };
    };
    struct Case {
        const char* label;
        std::function<void(TFormFields&)> tamper;
        bool loggedOut;
        QString inProblem;
    } cases[] = {
        {"no wpUltimateParam: a preview", drop("wpUltimateParam"), false, u"incomplete"_s},
        {"no wpUnicodeCheck: a warning", drop("wpUnicodeCheck"), false, u"Unicode"_s},
        {"a stale token: the session is lost",
         [](TFormFields& f) {
             // Overwrites the edit token with a fixed value that the session did not issue.
             for (auto& p : f)
                 if (p.first == u"wpEditToken"_s) p.second = u"0123456789abcdef0123456789abcdef+\\"_s;
         },
         false, u"session"_s},
        {"logged out: saved under the address, not the account", {}, true, u"not by the account"_s},
    };
    // Taken once before all cases: every rejected case must leave these same bytes and this same
    // version.
    const QByteArray cacheBefore = fileBytes(corpus->bookCacheFile(30));
    ASSERT_FALSE(cacheBefore.isEmpty());
    const TDateTime versionBefore = letter->versiondate;
    for (const Case& c : cases) {
        letter->parcont1 = u"Отклонённая правка %1"_s.arg(marker());
        TEditFormOptions o = options;
        o.tamper = c.tamper;
        // A client with no login. It is passed only in the logged-out case, where the edit is sent
        // under the address instead of the account.
        const auto anonymous = session->NewClient(false);
        const TUploadResult r =
            SaveArticleToWiki(*corpus, *letter, *session, c.loggedOut ? anonymous.get() : nullptr, true, o);
        EXPECT_FALSE(r.ok) << c.label;
        EXPECT_TRUE(r.problem.contains(c.inProblem)) << c.label << ": " << r.problem.toStdString();
        // The problem text must not carry the account's password.
        EXPECT_FALSE(r.problem.contains(u"EditorPass"_s)) << c.label;
        EXPECT_EQ(r.edit.tries, 1) << c.label << ": a rejection is not tried again";
        EXPECT_EQ(letter->versiondate, versionBefore) << c.label;
        EXPECT_EQ(fileBytes(corpus->bookCacheFile(30)), cacheBefore) << c.label;
        const TRevisionItem rev = newest(r.pageName);
        // A logged-out edit does land, but under another name, so the user is checked. For the
        // other cases the content is checked.
        if (c.loggedOut)
            EXPECT_NE(rev.user, u"Editor"_s) << c.label;
        else
            EXPECT_NE(rev.content, r.text) << c.label << ": the text did not land";
    }
}

}  // namespace

namespace {

TEST_F(ArticleUploadTest, AnyTextToAnyPageUnderAnyAccount) {
    // SaveWikiArticle logs in first, so a session that was never logged in works.
    TWikiSession stranger(server, std::make_unique<TCurlHttpClient>());
    ASSERT_TRUE(stranger.editorsload());
    stranger.SetAccount(u"Stranger"_s, u"StrangerPass-12345"_s);
    // The text has a percent sign, an ampersand and a template, all of which must reach the page
    // unchanged.
    const QString text = u"Переименованная статья %1: 50% & {{Шаблон}}"_s.arg(marker());
    const TEditResult r = SaveWikiArticle(text, u"Тест_переименования"_s, stranger, nullptr, options);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_EQ(r.user, u"Stranger"_s);
    const TRevisionItem rev = newest(u"Тест_переименования"_s);
    EXPECT_EQ(rev.content, text);
    EXPECT_EQ(rev.user, u"Stranger"_s);

    // An article written by someone off the editors list is on the wiki, but
    // its version is not taken: the check only trusts editors.
    letter->parcont1 = u"Письмо постороннего %1"_s.arg(marker());
    const TDateTime before = letter->versiondate;
    const TUploadResult up = SaveArticleToWiki(*corpus, *letter, stranger, nullptr, true, options);
    ASSERT_TRUE(up.ok) << up.problem.toStdString();
    EXPECT_EQ(newest(up.pageName).user, u"Stranger"_s);
    EXPECT_FALSE(up.versionUpdated);
    EXPECT_TRUE(up.versionProblem.contains(u"trusted"_s)) << up.versionProblem.toStdString();
    // The version keeps its old value because the newest revision is by Stranger.
    EXPECT_EQ(letter->versiondate, before);
}

}  // namespace

namespace {

// What an upload writes comes back unchanged through the download: the
// percent sign single, links to articles and titles in id form again, the
// navigation and categories taken off.
TEST_F(ArticleUploadTest, UploadThenDownloadGivesTheText) {
    // An index title with id 9 and no book, so an id link to 9 can be turned into its wikititle.
    auto title = std::make_unique<TZvSearchArticle>(9);
    title->id_book = -1;
    title->wikititle = u"Огонь"_s;
    corpus->all_index_articles.push_back(std::move(title));
    // Links in id form: #artid501# names the verse added in SetUp, and #9# names the title above.
    // The upload turns both into page titles.
    const QString storedText = u"<p>Письмо %1: 50% готово, см. [[#artid501#|стих]] и [[#9#|огонь]].</p>"_s.arg(marker());
    letter->parcont1 = storedText;
    const TUploadResult r = SaveArticleToWiki(*corpus, *letter, *session, nullptr, true, options);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_TRUE(r.text.contains(u"[[Тест загрузки, стих 7|стих]] и [[Огонь|огонь]]"_s)) << r.text.toStdString();

    // A copy with its text cleared, so any text present after the check can only have come from
    // the wiki.
    TZvSearchArticle copy;
    letter->MakeCopy(copy);
    copy.parcont1.clear();
    const TWikAPIPages pages = LoadPages(*session, MakeTitleForCheck(copy), u"timestamp|user|content"_s);
    // The check uses IsTrustedEditor of the logged-in session, whose account is the one that made
    // the upload.
    CheckForUpdatesFromXML(copy, pages, [this](const QString& u) { return session->IsTrustedEditor(u); }, *corpus);
    EXPECT_EQ(copy.parcont1, storedText) << "navigation, categories and the letter's data are taken off again";
    EXPECT_EQ(copy.letterfrom, u"Л.С."_s);
    EXPECT_EQ(copy.letterdate, u"12.03.1931"_s);
}

}  // namespace

namespace {

// A verse's text page comes back as the lines it was made of.
TEST_F(ArticleUploadTest, VerseUploadThenDownload) {
    const QString storedText = u"Строка %1, 50%\r\nВторая строка"_s.arg(marker());
    verse->parcont1 = storedText;
    const TUploadResult r = SaveArticleToWiki(*corpus, *verse, *session, nullptr, true, options);
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    TZvSearchArticle copy;
    verse->MakeCopy(copy);
    copy.parcont1.clear();
    // The upload set versiondate to the new revision's time. Setting it to 0 puts it before every
    // revision, so the check takes the page again.
    copy.versiondate = 0;
    const TWikAPIPages pages = LoadPages(*session, MakeTitleForCheck(copy), u"timestamp|user|content"_s);
    CheckForUpdatesFromXML(copy, pages, [this](const QString& u) { return session->IsTrustedEditor(u); }, *corpus);
    EXPECT_EQ(copy.parcont1, storedText) << "the verse templates are taken off again";
}

}  // namespace
