// The editors' database in SQLite: when database mode is on, what a file
// must hold to be used, a home's corpus going in and coming back unchanged,
// values that would break a quoted statement stored exactly, and failures
// that change nothing.

#include "common/qstring_printer.h"
#include "corpus/article.h"
#include "corpus/corpus.h"
#include "corpus/sqlite_database.h"
#include "support/test_home.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <tuple>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The record as its book's cache file stores it.
QByteArray cacheRecord(const TZvSearchArticle& a) {
    TZvSearchArticle copy;
    const_cast<TZvSearchArticle&>(a).MakeCopy(copy);
    TStream s;
    copy.WriteByte(s);
    return s.takeData();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The sample home with its corpus in a database zv.sqlite and the marker.
class EditorDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::copySampleHome(dir.path()));
        home = dir.path() + u'/';
        TCorpus source(home);
        source.LoadData2ComboBook();
        source.LoadAllBooks();
        ASSERT_GT(source.allarticles.size(), 2u);
        QString problem;
        ASSERT_TRUE(TSqliteDatabase::Create(home + u"zv.sqlite"_s, problem)) << problem.toStdString();
        auto db = TSqliteDatabase::Open(home + u"zv.sqlite"_s, problem);
        ASSERT_TRUE(db) << problem.toStdString();
        EXPECT_EQ(db->ImportCorpus(source), int(source.allarticles.size()));
        touch(home + u"use_bd_cmd"_s);
    }
    // A corpus started the way the program starts, in database mode.
    std::unique_ptr<TCorpus> start() {
        auto c = std::make_unique<TCorpus>(home);
        EXPECT_EQ(AttachEditorialDatabase(*c), QString());
        c->LoadData2ComboBook();
        c->LoadAllBooks();
        return c;
    }
    TSqliteDatabase& db(TCorpus& c) { return *static_cast<TSqliteDatabase*>(c.database); }

    QTemporaryDir dir;
    QString home;
};

TEST(DatabaseMode, MarkerAndFileDecideAndNothingIsCreated) {
    struct Case {
        const char* label;
        bool marker, sqlite, mdb;
        bool on;
        const char* message;  // part of the message; "" for none
    } cases[] = {
        {"no marker", false, true, true, false, ""},
        {"marker and database", true, true, false, true, ""},
        {"marker, no database", true, false, false, false, "Нет файла базы данных"},
        {"marker and an Access file only", true, false, true, false, "mdb-tools"},
    };
    for (const Case& c : cases) {
        QTemporaryDir d;
        const QString home = d.path() + u'/';
        if (c.marker) touch(home + u"use_bd_cmd"_s);
        if (c.sqlite) {
            QString problem;
            ASSERT_TRUE(TSqliteDatabase::Create(home + u"zv.sqlite"_s, problem));
        }
        if (c.mdb) touch(home + u"zv.mdb"_s);
        // The working folder plays no part.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(QDir::tempPath());
        const TDatabaseMode mode = DetectDatabaseMode(home);
        TCorpus corpus(home);
        const QString message = AttachEditorialDatabase(corpus);
        QDir::setCurrent(cwd);
        EXPECT_EQ(mode.on, c.on) << c.label;
        EXPECT_EQ(corpus.HasDBMode, c.on) << c.label;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.label << message.toStdString();
        EXPECT_EQ(message.isEmpty(), !*c.message) << c.label;
        EXPECT_EQ(QFile::exists(home + u"zv.sqlite"_s), c.sqlite) << c.label;
    }
}

TEST(DatabaseMode, AFileThatIsNotTheProgramsDatabaseIsRefused) {
    QTemporaryDir d;
    const QString file = d.path() + u"/zv.sqlite"_s;
    QString problem;
    touch(file, "this is not a database at all, just text");
    EXPECT_FALSE(TSqliteDatabase::Open(file, problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(bytesOf(file), QByteArray("this is not a database at all, just text"));

    // A database without a column the program reads names it.
    QFile::remove(file);
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"partial"_s);
        c.setDatabaseName(file);
        ASSERT_TRUE(c.open());
        QSqlQuery q(c);
        ASSERT_TRUE(q.exec(u"CREATE TABLE groups (id INTEGER, groupname TEXT, shortname TEXT, active INTEGER)"_s));
        ASSERT_TRUE(q.exec(u"CREATE TABLE books (id INTEGER, bookname TEXT, id_group INTEGER, id_order INTEGER, "
                           "shortname TEXT, izdname TEXT, active INTEGER)"_s));
        ASSERT_TRUE(q.exec(u"CREATE TABLE articles (id INTEGER, id_book INTEGER)"_s));
        c.close();
    }
    QSqlDatabase::removeDatabase(u"partial"_s);
    problem.clear();
    EXPECT_FALSE(TSqliteDatabase::Open(file, problem));
    EXPECT_TRUE(problem.contains(u"articles"_s)) << problem.toStdString();

    EXPECT_FALSE(TSqliteDatabase::Open(d.path() + u"/missing.sqlite"_s, problem));
    EXPECT_FALSE(QFile::exists(d.path() + u"/missing.sqlite"_s));
    EXPECT_FALSE(TSqliteDatabase::Create(file, problem));  // never over an existing file
}

TEST_F(EditorDatabase, TheCorpusComesBackFromTheDatabaseAsItWent) {
    TCorpus files(home);
    files.LoadData2ComboBook();
    files.LoadAllBooks();
    auto c = start();
    ASSERT_TRUE(c->HasDBMode);
    EXPECT_EQ(c->combo2idbook, files.combo2idbook);
    ASSERT_EQ(c->allarticles.size(), files.allarticles.size());
    EXPECT_EQ(c->all_index_articles.size(), files.all_index_articles.size());
    for (const auto& f : files.allarticles) {
        TZvSearchArticle a(f->Fid);
        ASSERT_TRUE(db(*c).LoadArticle(a)) << f->Fid;
        EXPECT_EQ(a.parcont1, f->parcont1) << f->Fid;
        EXPECT_EQ(a.wikititle, f->wikititle);
        EXPECT_EQ(a.id_par, f->id_par);
        EXPECT_EQ(a.id_book, f->id_book);
        EXPECT_EQ(a.id_order, f->id_order);
        EXPECT_EQ(a.versiondate, f->versiondate);
        EXPECT_EQ(a.wrds2, f->wrds2);
        EXPECT_EQ(a.scans, f->scans);
        EXPECT_EQ(a.comments, f->comments);
        EXPECT_EQ(a.GetWikiArticleName(false), f->GetWikiArticleName(false));
    }
    TZvSearchArticle missing(999999);
    EXPECT_FALSE(db(*c).LoadArticle(missing));
    EXPECT_EQ(missing.Fid, -1);
}

// Every row read at once: in the order of the books' id_order (rows of a book
// the books table does not hold first), then the articles' id_order and id;
// each record as its cache file holds it, with the search text, the book
// fields and the article's own files.
TEST_F(EditorDatabase, EveryRowReadAtOnceIsTheRecordOfTheCacheFile) {
    TCorpus files(home);
    files.LoadData2ComboBook();
    files.LoadAllBooks();
    ASSERT_GT(files.allarticles.size(), 5u);
    // Books whose order is not their ids' (3 first, then 1 and 2 with equal
    // order), two articles of a book with equal order, side data of every
    // kind, stress marks and markup in a text, own files for one article.
    const std::pair<qint32, qint32> bookOrder[] = {{1, 5}, {2, 5}, {3, 0}};
    for (const auto& [id, order] : bookOrder) {
        ASSERT_TRUE(files.book(id)) << id;
        files.book(id)->book_order = order;
    }
    std::vector<TZvSearchArticle*> ofBook1;
    TZvSearchArticle* letter = nullptr;
    for (const auto& a : files.allarticles) {
        a->book_order = files.book(a->id_book)->book_order;
        if (a->id_book == 1) ofBook1.push_back(a.get());
        if (a->id_group == 2 && a->Fid > 15) letter = a.get();
    }
    ASSERT_GE(ofBook1.size(), 3u);
    ofBook1[2]->id_order = ofBook1[0]->id_order;
    ASSERT_TRUE(letter);
    letter->ReadSideData(
        u"<comments><changedate>10.12.2020 14:30:15</changedate><p>комментарий</p></comments>\r\n"
        "<fromletters><changedate>06.05.2019 7:08:09</changedate>из писем</fromletters>\r\n"
        "<corrections><changedate>08.07.2016</changedate><corritem><bylo>было</bylo><stalo>стало</stalo></corritem>"
        "</corrections>\r\n<scans><scan>a.jpg</scan><scan>b.jpg</scan></scans>\r\n"
        "<letterfrom>Иван</letterfrom><letterto>Мария</letterto><letterdate>01.02.1930</letterdate>\r\n"
        "<duplicates><0><name>первый</name><id>101</id><perc>90</perc><mark>1</mark></0></duplicates>\r\n"_s);
    files.allarticles[1]->parcont1 = u"<b>Сл&#243;во</b> и молоко\u0301 <i>ещё</i>, Word"_s;
    TZvSearchArticle* withOwnFiles = files.allarticles[2].get();
    const qint32 ownFilesId = withOwnFiles->Fid;
    withOwnFiles->pareng = u"English text"_s;
    withOwnFiles->selfcomments = u"свой комментарий"_s;
    withOwnFiles->UpdateEng(files);
    withOwnFiles->UpdateSelfComments(files);
    files.SaveAllBooks();
    QFile::remove(home + u"zv.sqlite"_s);
    QString problem;
    ASSERT_TRUE(TSqliteDatabase::Create(home + u"zv.sqlite"_s, problem));
    {
        auto fill = TSqliteDatabase::Open(home + u"zv.sqlite"_s, problem);
        ASSERT_TRUE(fill);
        ASSERT_EQ(fill->ImportCorpus(files), int(files.allarticles.size()));
    }
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(home + u"zv.sqlite"_s);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        for (const char* sql : {"INSERT INTO articles (id, id_book, id_order, parcont1) VALUES (9001, 77, 1, 'без книги')",
                                "INSERT INTO articles (id, id_book, id_order, parcont1) VALUES (9002, 50, 2, 'тоже')"})
            ASSERT_TRUE(q.exec(QString::fromUtf8(sql)));
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    // What the cache files hold now, in the order the rows must come in.
    TCorpus cached(home);
    cached.LoadData2ComboBook();
    cached.LoadAllBooks();
    std::vector<const TZvSearchArticle*> expected;
    for (const auto& a : cached.allarticles) expected.push_back(a.get());
    std::stable_sort(expected.begin(), expected.end(), [&](const TZvSearchArticle* x, const TZvSearchArticle* y) {
        auto key = [&](const TZvSearchArticle* a) {
            return std::tuple(files.book(a->id_book)->book_order, a->id_book, a->id_order, a->Fid);
        };
        return key(x) < key(y);
    });

    auto c = start();
    TRecordList<TZvSearchArticle> all;
    ASSERT_EQ(db(*c).ReadAllArticles(all), qint64(expected.size() + 2));
    ASSERT_EQ(all.size(), expected.size() + 2);
    EXPECT_EQ(all[0]->Fid, 9002);
    EXPECT_EQ(all[1]->Fid, 9001);
    EXPECT_EQ(all[1]->parcont1, u"без книги"_s);
    EXPECT_EQ(all[1]->parcontU, u"БЕЗ КНИГИ"_s);
    EXPECT_EQ(all[1]->bookname, QString());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TZvSearchArticle& e = *expected[i];
        const TZvSearchArticle& a = *all[i + 2];
        SCOPED_TRACE(testing::Message() << "article " << e.Fid << ", row " << i + 2);
        ASSERT_EQ(a.Fid, e.Fid);
        // The database keeps the side data as the program writes it; every
        // field read from it is the cache record's.
        TZvSearchArticle written(e.Fid);
        written.ReadSideData(e.SideDataText(nullptr));
        EXPECT_EQ(a.otherdataxml, written.otherdataxml);
        TZvSearchArticle x, y;
        const_cast<TZvSearchArticle&>(a).MakeCopy(x);
        const_cast<TZvSearchArticle&>(e).MakeCopy(y);
        x.otherdataxml = y.otherdataxml = QString();
        EXPECT_EQ(cacheRecord(x), cacheRecord(y));
        EXPECT_EQ(a.parcontU, e.parcontU);
        EXPECT_EQ(a.pareng, e.pareng);
        EXPECT_EQ(a.realWikiArticleName, e.realWikiArticleName);
        // The own comment is not in the cache record; it is read from its file.
        EXPECT_EQ(a.selfcomments, e.Fid == ownFilesId ? u"свой комментарий"_s : QString());
    }
    EXPECT_EQ(all[2]->id_book, 3);
}

// The long texts read at once are the texts a single row's read gives, for
// any bytes a row may hold: characters of one to four bytes, the ones SQLite
// replaces, malformed UTF-8 put in as text, a blob in a text column.
TEST_F(EditorDatabase, LongTextsReadAtOnceAreWhatTheRowReads) {
    const char* values[] = {
        "'plain text'", "'Ёлка и ёж, Word'", "'€ — “кавычки”'", "'a😀b'", "''", "'x' || char(0) || 'y'",
        "char(65533) || char(65279) || 'x'",  // U+FFFD and a leading U+FEFF
        "CAST(x'61EFBFBE62EFBFBF' AS TEXT)",   // U+FFFE, U+FFFF
        "CAST(x'C0AF' AS TEXT)",               // overlong
        "CAST(x'EDA080' AS TEXT)",             // a surrogate
        "CAST(x'80' AS TEXT)",                 // a continuation byte alone
        "CAST(x'41E282' AS TEXT)",             // cut short
        "CAST(x'C3A9A9' AS TEXT)",             // one continuation byte too many
        "CAST(x'F888808080' AS TEXT)",         // five bytes
        "CAST(x'FF' AS TEXT)",
        "x'C3A9'",                              // a blob, well-formed
        "x'FF41'",                              // a blob, not UTF-8
    };
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(home + u"zv.sqlite"_s);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        int id = 9100;
        for (const char* v : values) {
            const QString value = QString::fromUtf8(v);
            ASSERT_TRUE(q.exec(u"INSERT INTO articles (id, id_book, id_order, parcont1, otherdataxml) VALUES "
                               "(%1, 1, 9999, %2, '<comments>' || %2 || '</comments>')"_s.arg(id++).arg(value)))
                << v;
        }
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    auto c = start();
    TRecordList<TZvSearchArticle> all;
    db(*c).ReadAllArticles(all);
    int checked = 0;
    for (const auto& a : all) {
        if (a->Fid < 9100) continue;
        SCOPED_TRACE(values[a->Fid - 9100]);
        TZvSearchArticle row(a->Fid);
        ASSERT_TRUE(db(*c).LoadArticle(row));
        EXPECT_EQ(a->parcont1, row.parcont1);
        EXPECT_EQ(a->parcont1.isNull(), row.parcont1.isNull());
        EXPECT_EQ(a->otherdataxml, row.otherdataxml);
        EXPECT_EQ(a->comments, row.comments);
        EXPECT_EQ(a->parcontU, row.parcontU);
        ++checked;
    }
    EXPECT_EQ(checked, int(std::size(values)));
}

TEST_F(EditorDatabase, ValuesThatWouldEndAQuotedLiteralAreStoredExactly) {
    auto c = start();
    const qint32 target = c->allarticles[0]->Fid, other = c->allarticles[1]->Fid;
    TZvSearchArticle before(other);
    ASSERT_TRUE(db(*c).LoadArticle(before));
    for (const QString& value : {u"x\" or \"1\"=\"1"_s, u"O'Neil"_s, u"a; DROP TABLE articles; --"_s,
                                 u"wikititle"_s, u"Текст\r\nс переводом"_s}) {
        db(*c).UpdateText(target, value, 45000.5, QString());
        TZvSearchArticle a(target);
        ASSERT_TRUE(db(*c).LoadArticle(a));
        EXPECT_EQ(a.parcont1, value);
        EXPECT_FALSE(db(*c).WikiTitleExist(value));
        const qint32 id = db(*c).InsertIndexArticle(value);
        c->all_index_articles.clear();
        bool found = false;
        for (const auto& row : db(*c).IndexArticles()) found |= row.id == id && row.artname == value;
        EXPECT_TRUE(found) << value.toStdString();
    }
    TZvSearchArticle after(other);
    ASSERT_TRUE(db(*c).LoadArticle(after));
    EXPECT_EQ(after.parcont1, before.parcont1);
    EXPECT_TRUE(db(*c).WikiTitleExist(before.wikititle));
}

TEST_F(EditorDatabase, AFailedSaveChangesNeitherDatabaseNorCacheFile) {
    auto c = start();
    TZvSearchArticle* a = c->allarticles[0].get();
    const QString cache = c->folders.data() + u"book_%1.zvbook"_s.arg(a->id_book);
    const QByteArray cacheBefore = bytesOf(cache);
    ASSERT_FALSE(cacheBefore.isEmpty());

    // An article the database does not hold: an error, nothing written.
    TZvSearchArticle ghost(987654);
    ghost.id_book = a->id_book;
    ghost.parcont1 = u"призрак"_s;
    EXPECT_THROW(c->UpdateTextToDB(ghost), EDatabaseError);
    EXPECT_EQ(bytesOf(cache), cacheBefore);

    // A save that goes through: the row, the record and the cache file agree.
    a->parcont1 = u"Новый текст статьи"_s;
    c->UpdateTextToDB(*a);
    TZvSearchArticle row(a->Fid);
    ASSERT_TRUE(db(*c).LoadArticle(row));
    EXPECT_EQ(row.parcont1, u"Новый текст статьи"_s);
    EXPECT_NE(bytesOf(cache), cacheBefore);
    TCorpus files(home);
    files.LoadData2ComboBook();
    files.LoadAllBooks();
    EXPECT_EQ(files.GetArticleByID(a->Fid)->parcont1, u"Новый текст статьи"_s);
}

TEST_F(EditorDatabase, NewArticlesNeverTakeTheIdOfADeletedOne) {
    auto c = start();
    const qint32 first = db(*c).CreateNewArticle(u"новая"_s, 1, 9999, u"Новая"_s, 46000);
    EXPECT_TRUE(db(*c).WikiTitleExist(u"Новая"_s));
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
        raw.setDatabaseName(home + u"zv.sqlite"_s);
        ASSERT_TRUE(raw.open());
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(u"DELETE FROM articles WHERE id=%1"_s.arg(first)));
        raw.close();
    }
    QSqlDatabase::removeDatabase(u"raw"_s);
    const qint32 second = db(*c).CreateNewArticle(u"ещё"_s, 1, 10000, u"Ещё"_s, 46000);
    EXPECT_GT(second, first);
    EXPECT_EQ(db(*c).BookOfArticle(second), 1);
    EXPECT_EQ(db(*c).BookOfArticle(first), 0);
}

}  // namespace
}  // namespace velmar
