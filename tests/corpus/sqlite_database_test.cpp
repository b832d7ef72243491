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

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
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
