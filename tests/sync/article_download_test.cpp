// Applying answers with content to articles, on recorded answers.

#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "corpus/sqlite_database.h"
#include "support/test_home.h"
#include "sync/article_download.h"
#include "sync/update_check.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// One page revision of a recorded answer. answer() turns a list of these into a parsed API answer.
struct Rev {
    QString title;
    QString user;
    QString stamp;
    QString text;  // wiki text; escaped here as the API escapes it
};

// & is replaced first, so the & of the entities added after it is not escaped again. For example,
// "a<b" becomes "a&lt;b", not "a&amp;lt;b".
QString escaped(QString s) {
    s.replace(u'&', u"&amp;"_s);
    s.replace(u'<', u"&lt;"_s);
    s.replace(u'>', u"&gt;"_s);
    s.replace(u'"', u"&quot;"_s);
    return s;
}

// Numbers the pages from 1 and gives each page one revision. It escapes the title and text but not
// the user or timestamp, then parses the XML with ParseAPIXML. An empty list gives a pages element
// with no page.
TWikAPIPages answer(const QList<Rev>& revs) {
    QString xml = u"<?xml version=\"1.0\"?><api batchcomplete=\"\"><query><pages>"_s;
    int id = 1;
    for (const Rev& r : revs) {
        xml += u"<page _idx=\"%1\" pageid=\"%1\" ns=\"0\" title=\"%2\"><revisions><rev user=\"%3\" timestamp=\"%4\">"
               "<slots><slot contentmodel=\"wikitext\" role=\"main\" xml:space=\"preserve\">%5</slot></slots>"
               "</rev></revisions></page>"_s.arg(id++)
                   .arg(escaped(r.title), r.user, r.stamp, escaped(r.text));
    }
    return ParseAPIXML(xml + u"</pages></query></api>"_s);
}

// The editors check passed to the code under test. Only "Editor" counts, so revisions by
// "Stranger" are not taken.
bool editor(const QString& user) { return user == u"Editor"; }

class ApplyContentTest : public testing::Test {
protected:
    // The corpus is built on the temporary folder with nothing loaded, and the article is filled
    // in by hand. Its 2009 version is older than every recorded revision, so each editor revision
    // is newer.
    ApplyContentTest() : corpus(dir.path() + u'/') {
        corpus.ShowMessage = [this](const QString& m) { messages.append(m); };
        a.Fid = 7;
        a.id_book = 30;
        a.id_group = 2;
        a.parname = u"x"_s;
        a.wikititle = u"Письмо"_s;
        a.parcont1 = u"Старый"_s;
        a.versiondate = DateToDateTime(QDate(2009, 1, 1));
    }
    // Declared before corpus, so it already exists when the constructor takes its path.
    QTemporaryDir dir;
    TCorpus corpus;
    QStringList messages;
    TZvSearchArticle a;
};

TEST_F(ApplyContentTest, LetterInfoFillsTheLetterFields) {
    const TWikAPIPages pages = answer({{u"Письмо"_s, u"Editor"_s, u"2013-01-01T00:00:00Z"_s,
                                        u"{{LetterInfo|Иван|Пётр|05.03.35|Изд|Москва|Киев}}Текст письма"_s}});
    // The LetterInfo template is taken off the text and its fields fill the letter fields, so both
    // the text and the letter data are reported.
    const QStringList changed = CheckForUpdatesFromXML(a, pages, editor, corpus);
    EXPECT_EQ(changed, (QStringList{u"текст"_s, u"данные письма"_s}));
    EXPECT_EQ(a.parcont1, u"Текст письма"_s);
    EXPECT_EQ(a.letterfrom, u"Иван"_s);
    EXPECT_EQ(a.lettertoaddr, u"Киев"_s);
    EXPECT_EQ(DateTimeToQDateTime(a.dtletter).date(), QDate(1935, 3, 5)) << "a two-digit year is of the last century";
    EXPECT_TRUE(a.otherdataxml.contains(u"<letterfrom>Иван</letterfrom>"_s)) << a.otherdataxml.toStdString();
    EXPECT_TRUE(CheckForUpdatesFromXML(a, pages, editor, corpus).isEmpty()) << "the same answer again changes nothing";

    // Only the letter's data changed on the wiki.
    const QStringList again = CheckForUpdatesFromXML(
        a,
        answer({{u"Письмо"_s, u"Editor"_s, u"2013-01-01T00:00:00Z"_s,
                 u"{{LetterInfo|Иван|Пётр|05.03.35|Изд|Москва|Одесса}}Текст письма"_s}}),
        editor, corpus);
    // parcont1 is not reported because its text is the same as before.
    EXPECT_EQ(again, QStringList{u"данные письма"_s});
    EXPECT_EQ(a.lettertoaddr, u"Одесса"_s);
}

TEST_F(ApplyContentTest, CorrectionsArePairsAndOnlyParsedOnesReplaceTheOld) {
    // The old pairs, which each case either keeps or replaces.
    a.corr_bylo = QStringList{u"старое"_s};
    a.corr_stalo = QStringList{u"новое"_s};
    // The page name carries the fixture's id_book 30 and parname "x".
    const QString title = u"Шаблон:Исправления30.x"_s;
    struct Case {
        const char* label;
        QList<Rev> revs;
        QStringList bylo, stalo;
    } cases[] = {
        {"two pairs and an odd last template",
         {{title, u"Editor"_s, u"2013-01-01T00:00:00Z"_s,
           u"{{IspravlRowBylo||а}}{{IspravlRowStalo||б}}{{в}}{{г}}{{д}}"_s}},
         {u"а"_s, u"в"_s}, {u"б"_s, u"г"_s}},
        {"a corrections page by someone off the list", {{title, u"Stranger"_s, u"2014-01-01T00:00:00Z"_s, u"{{x}}{{y}}"_s}},
         {u"старое"_s}, {u"новое"_s}},
        {"no corrections page", {}, {u"старое"_s}, {u"новое"_s}},
    };
    // In the first case, five templates give two pairs, а/б and в/г, each value taken after the
    // last bar; the odd fifth template is dropped. A page by Stranger, or no page at all, keeps
    // the old pairs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case works on a copy, so every case starts from the same old pairs.
        TZvSearchArticle copy;
        a.MakeCopy(copy);
        CheckForUpdatesFromXML(copy, answer(c.revs), editor, corpus);
        EXPECT_EQ(copy.corr_bylo, c.bylo);
        EXPECT_EQ(copy.corr_stalo, c.stalo);
    }
}

TEST_F(ApplyContentTest, Group1SectionsAndUntrustedPages) {
    a.id_group = 1;
    a.comments = u"старый комментарий"_s;
    const QStringList changed = CheckForUpdatesFromXML(
        a,
        answer({{u"Письмо"_s, u"Stranger"_s, u"2013-01-01T00:00:00Z"_s, u"Чужой текст"_s},
                {u"Шаблон:CommSection7"_s, u"Editor"_s, u"2013-01-01T00:00:00Z"_s, u"Новый комментарий"_s},
                {u"Шаблон:Symphony7"_s, u"Editor"_s, u"2013-01-01T00:00:00Z"_s, u""_s}}),
        editor, corpus);
    // The Stranger text is ignored while the editor's comment page is taken. The empty symphony
    // page leaves fromsymphony empty and is not reported.
    EXPECT_EQ(changed, QStringList{u"комментарии"_s});
    EXPECT_EQ(a.parcont1, u"Старый"_s) << "a text by someone off the list is not taken";
    EXPECT_EQ(a.comments, u"Новый комментарий"_s);
    EXPECT_TRUE(a.fromsymphony.isEmpty());
    EXPECT_TRUE(a.otherdataxml.contains(u"Новый комментарий"_s));
    // No flag is left asking for a further update once the answer has been applied.
    EXPECT_FALSE(a.SomethingNeedsUpdate || a.commentsneedUpdate);
}

TEST_F(ApplyContentTest, UnusableTextsThrowBeforeAnythingIsConverted) {
    struct Case {
        const char* label;
        QString text;
        bool message;
    } cases[] = {
        {"unclosed template", u"[[Новая страница]] {{BookPostEdit|без конца"_s, true},
        {"a closing pair first", u"[[Новая страница]] }} {{"_s, true},
        {"empty text", u"  "_s, false},
    };
    // messages is cleared so each case counts only its own. The blank text throws without a
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        TZvSearchArticle copy;
        a.MakeCopy(copy);
        EXPECT_THROW(CheckForUpdatesFromXML(copy, answer({{u"Письмо"_s, u"Editor"_s, u"2013-01-01T00:00:00Z"_s, c.text}}),
                                            editor, corpus),
                     EWikiAnswerError);
        EXPECT_EQ(corpus.all_index_articles.size(), 0u) << "no index title was made for the link";
        EXPECT_EQ(messages.size(), c.message ? 1 : 0);
    }
}

// In editor mode a download goes into the database first; when the database
// refuses it, the article and its cache file stay as they were.
TEST(ApplyContentEditorMode, TheDatabaseTakesTheTextFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::copySampleHome(dir.path()));
    const QString home = dir.path() + u'/';
    {
        TCorpus source(home);
        source.LoadData2ComboBook();
        source.LoadAllBooks();
        QString problem;
        ASSERT_TRUE(TSqliteDatabase::Create(home + u"zv.sqlite"_s, problem));
        auto db = TSqliteDatabase::Open(home + u"zv.sqlite"_s, problem);
        ASSERT_TRUE(db);
        db->ImportCorpus(source);
    }
    QFile marker(home + u"use_bd_cmd"_s);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    TCorpus corpus(home);
    // The returned text is a problem description and must be empty.
    ASSERT_EQ(AttachEditorialDatabase(corpus), QString());
    corpus.LoadData2ComboBook();
    corpus.LoadAllBooks();
    // The first article of group 2. Its title and old date are set only in memory, so the database
    // row still holds its imported values.
    TZvSearchArticle* letter = nullptr;
    for (const auto& x : corpus.allarticles)
        if (x->id_group == 2) {
            letter = x.get();
            break;
        }
    ASSERT_NE(letter, nullptr);
    letter->wikititle = u"Письмо из вики"_s;
    letter->versiondate = DateToDateTime(QDate(2009, 1, 1));
    const QStringList titles = MakeTitleForCheck(*letter);
    ASSERT_FALSE(titles.isEmpty());
    auto db = static_cast<TSqliteDatabase*>(corpus.database);

    // The answer is built for the first title that MakeTitleForCheck gives for the letter.
    const TDownloadResult ok =
        ApplyDownloadedPages(corpus, *letter, answer({{titles[0], u"Editor"_s, u"2020-05-05T10:00:00Z"_s, u"Новый текст"_s}}),
                             editor, {});
    ASSERT_TRUE(ok.ok) << ok.problem.toStdString();
    // The row is read back by id from the database. It must hold the new text and the same version
    // date as the article in memory.
    TZvSearchArticle row(letter->Fid);
    ASSERT_TRUE(db->LoadArticle(row));
    EXPECT_EQ(row.parcont1, u"Новый текст"_s);
    EXPECT_EQ(row.versiondate, letter->versiondate);

    // A row the database no longer has: nothing changes anywhere.
    {
        // A separate named connection deletes the row without going through the corpus. The
        // connection is closed, and its QSqlQuery leaves scope before removeDatabase, which Qt
        // needs before it drops the connection.
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw-download"_s);
        raw.setDatabaseName(home + u"zv.sqlite"_s);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(u"DELETE FROM articles WHERE id=%1"_s.arg(letter->Fid)));
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw-download"_s);
    QFile cache(corpus.bookCacheFile(letter->id_book));
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    const QByteArray before = cache.readAll();
    cache.close();
    const TDownloadResult refused =
        ApplyDownloadedPages(corpus, *letter, answer({{titles[0], u"Editor"_s, u"2021-05-05T10:00:00Z"_s, u"Ещё новее"_s}}),
                             editor, {});
    // The refused apply leaves the text from the first download in the article, and the cache file
    // keeps its earlier bytes.
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(letter->parcont1, u"Новый текст"_s);
    ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
    EXPECT_EQ(cache.readAll(), before);
}

}  // namespace
