// The article editor's save path: a failure anywhere before the commit
// leaves the database row, the loaded record, the cache file and the word
// index files as they were; an id the database does not hold is refused; a
// save that goes through leaves database, record, cache and word index in
// agreement, also for a new session on the same home; a text downloaded
// after the editor opened is not overwritten without asking.

#include "common/qstring_printer.h"
#include "corpus/article.h"
#include "corpus/corpus.h"
#include "corpus/sqlite_database.h"
#include "search/reindex.h"
#include "search/tokenizer.h"
#include "search/word_index.h"
#include "shell/article_save.h"
#include "support/editor_home.h"
#include "support/test_home.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

// A missing or unreadable path gives an empty array, the same as an empty file.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file under a folder with its bytes.
std::map<QString, QByteArray> filesUnder(const QString& folder) {
    std::map<QString, QByteArray> out;
    // Keys are paths relative to folder. Two snapshots of the index folder compare equal only when
    // the same files hold the same bytes, so an added or removed file also shows.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        out[QDir(folder).relativeFilePath(f)] = bytesOf(f);
    }
    return out;
}

QSet<QString> tokens(const QString& text) {
    // The set drops duplicate words, so the comparison with wordsOf is on distinct words only.
    const QStringList w = GetWords(text, {.dup = true, .ignore_braces = true});
    return QSet<QString>(w.cbegin(), w.cend());
}

QSet<QString> wordsOf(const TWordsIndex& idx, const TIntArray& wrds2) {
    QSet<QString> s;
    // An id the index does not know becomes a marker string. It matches no token and so fails the
    // set comparison instead of being skipped.
    for (qint32 id : wrds2) s.insert(idx.words_array.value(id, u"<unknown id>"_s));
    return s;
}

// A session's corpus and word index on a home, started as the program
// starts them.
struct Started {
    // The steps run in start-up order: the editorial database is attached before the books load,
    // and the word index is read from the corpus's index folder last. An attach failure is kept in
    // attachProblem, not thrown, so the fixture can assert on it.
    explicit Started(const QString& home) : corpus(home) {
        attachProblem = AttachEditorialDatabase(corpus);
        corpus.LoadData2ComboBook();
        corpus.LoadAllBooks();
        index.LoadIndexFromDir(corpus.folders.idx());
    }
    // Used only where HasDBMode holds; static_cast makes no run-time check of the type.
    TSqliteDatabase& db() { return *static_cast<TSqliteDatabase*>(corpus.database); }
    TCorpus corpus;
    TWordsIndex index;
    QString attachProblem;
};

// The stored columns of one row as text, to compare before and after.
QString rowOf(const QString& home, qint32 id) {
    // A missing row reads as this marker, so a deleted row still differs from any stored text.
    QString out = u"<no row>"_s;
    const QString name = u"row-reader"_s;
    {
        // This named connection is separate from the corpus's own. It is opened in an inner scope
        // so that no QSqlDatabase handle exists when removeDatabase runs, as Qt requires.
        QSqlDatabase raw = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        raw.setDatabaseName(home + u"zv.sqlite"_s);
        if (raw.open()) {
            QSqlQuery q(raw);
            // hex(wrds2) turns the blob into comparable text. Joined with '|', the five columns
            // make any change to the text, version date, other data, word ids or slovex show as a
            // different string. parcont1 comes first, which the startsWith checks rely on.
            q.exec(u"SELECT parcont1, versiondate, otherdataxml, hex(wrds2), slovex FROM articles WHERE id=%1"_s.arg(id));
            if (q.next())
                out = u"%1|%2|%3|%4|%5"_s.arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                            q.value(3).toString(), q.value(4).toString());
            raw.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

class ArticleSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(test::copySampleHome(dir.path()));
        home = dir.path() + u'/';
        // makeDatabaseHome returns an empty string on success.
        ASSERT_EQ(test::makeDatabaseHome(home), QString());
        s = std::make_unique<Started>(home);
        ASSERT_EQ(s->attachProblem, QString());
        ASSERT_TRUE(s->corpus.HasDBMode);
        ASSERT_GT(s->corpus.allarticles.size(), 2u);
        // The second loaded article is the one every test edits; id is its database id.
        article = s->corpus.allarticles[1].get();
        id = article->Fid;
    }
    QString cacheFile() const { return s->corpus.bookCacheFile(article->id_book); }
    // The record serialized to bytes, so a change in any of its fields shows in a byte comparison.
    QByteArray recordBytes() const { return article->CreateStreamAndSaveToStream(); }

    QTemporaryDir dir;
    QString home;
    std::unique_ptr<Started> s;
    TZvSearchArticle* article = nullptr;
    qint32 id = 0;
};

TEST_F(ArticleSave, AFailureBeforeTheCommitChangesNothing) {
    // The three cases fail at three points. The first fails before the text column is written. The
    // second fails on the word ids column after the text went in, so the text update must be
    // undone. The third fails in an AFTER trigger once the row has already changed.
    struct Case {
        const char* label;
        const char* trigger;
    } cases[] = {
        {"the text statement is refused",
         "CREATE TRIGGER refuse BEFORE UPDATE OF parcont1 ON articles BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"the word statement is refused after the text went in",
         "CREATE TRIGGER refuse BEFORE UPDATE OF wrds2 ON articles BEGIN SELECT RAISE(ABORT, 'refused'); END"},
        {"a trigger fails after the text row changed",
         "CREATE TRIGGER refuse AFTER UPDATE OF parcont1 ON articles BEGIN SELECT RAISE(ABORT, 'refused'); END"},
    };
    const QString text = u"<p>Совсем новый текст со словом зельморан.</p>"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case installs its trigger on the database file directly and drops it at the end of
        // the loop, so the next case starts without one.
        ASSERT_TRUE(test::execOnDatabase(home + u"zv.sqlite"_s, {QString::fromUtf8(c.trigger)}));
        // These snapshots cover every store the save could touch: the row, the cache file, the
        // serialized record, the index files, the index's MaxID and its word count.
        const QString row = rowOf(home, id);
        const QByteArray cache = bytesOf(cacheFile());
        const QByteArray record = recordBytes();
        const auto indexFiles = filesUnder(s->corpus.folders.idx());
        const qint32 maxId = s->index.MaxID;
        const int words = s->index.wordCount();

        // The loaded versiondate is passed, so the newer-text check passes and the only failure
        // left is the trigger; false does not force an overwrite.
        const TArticleSaveResult r = SaveArticleText(s->corpus, s->index, id, text, article->versiondate, false);
        EXPECT_EQ(r.outcome, TSaveOutcome::Failed);
        // The trigger's RAISE message must reach problem.
        EXPECT_TRUE(r.problem.contains(u"refused"_s)) << r.problem.toStdString();
        EXPECT_EQ(rowOf(home, id), row);
        EXPECT_EQ(bytesOf(cacheFile()), cache);
        EXPECT_EQ(recordBytes(), record);
        // The corpus still maps the id to the same record object and not to a replacement.
        EXPECT_EQ(s->corpus.GetArticleByID(id), article);
        EXPECT_EQ(filesUnder(s->corpus.folders.idx()), indexFiles);
        EXPECT_EQ(s->index.MaxID, maxId);
        EXPECT_EQ(s->index.wordCount(), words);
        // The new word must not have entered the in-memory index.
        EXPECT_EQ(s->index.FindWord(u"ЗЕЛЬМОРАН"_s), nullptr);

        ASSERT_TRUE(test::execOnDatabase(home + u"zv.sqlite"_s, {u"DROP TRIGGER refuse"_s}));
    }
    // Without the trigger the same save goes through.
    EXPECT_TRUE(SaveArticleText(s->corpus, s->index, id, text, article->versiondate, false).saved());
    // rowOf begins with parcont1, so the row now starts with the new text.
    EXPECT_TRUE(rowOf(home, id).startsWith(text));
}

TEST_F(ArticleSave, AnIdMissingFromTheDatabaseIsAnErrorAndTheCacheStaysByteIdentical) {
    // The row is deleted straight in the database, while the loaded record and the cache file
    // still hold the article.
    ASSERT_TRUE(test::execOnDatabase(home + u"zv.sqlite"_s, {u"DELETE FROM articles WHERE id=%1"_s.arg(id)}));
    const QByteArray cache = bytesOf(cacheFile());
    const QByteArray record = recordBytes();
    const auto indexFiles = filesUnder(s->corpus.folders.idx());

    // Even with overwrite true the save fails, and the message names the id.
    const TArticleSaveResult text = SaveArticleText(s->corpus, s->index, id, u"новый"_s, article->versiondate, true);
    EXPECT_EQ(text.outcome, TSaveOutcome::Failed);
    EXPECT_TRUE(text.problem.contains(QString::number(id))) << text.problem.toStdString();
    const TArticleSaveResult eng = SaveArticleEnglish(s->corpus, id, u"English"_s);
    EXPECT_EQ(eng.outcome, TSaveOutcome::Failed);
    TArticleEditSource source;
    QString problem;
    EXPECT_FALSE(LoadArticleForEditing(s->corpus, id, source, problem));
    // RefreshArticle reports the missing row by throwing EDatabaseError; the three calls above
    // report it by their return values.
    EXPECT_THROW(s->corpus.RefreshArticle(id), EDatabaseError);

    EXPECT_EQ(bytesOf(cacheFile()), cache);
    EXPECT_EQ(recordBytes(), record);
    EXPECT_EQ(article->Fid, id) << "the loaded record keeps its id";
    EXPECT_EQ(filesUnder(s->corpus.folders.idx()), indexFiles);
    // The refused English save creates no English file.
    EXPECT_FALSE(QFile::exists(s->corpus.folders.data() + u"eng/%1.txt"_s.arg(id)));
}

TEST_F(ArticleSave, AfterASaveDatabaseRecordCacheAndIndexAgreeInANewSession) {
    const QString text = u"<p>Новый текст: зельморан и Вельмар, слово [в скобках].</p>"_s;
    TArticleEditSource source;
    QString problem;
    // LoadArticleForEditing gives the text and versiondate the editor starts from; the text must
    // equal the record's parcont1.
    ASSERT_TRUE(LoadArticleForEditing(s->corpus, id, source, problem)) << problem.toStdString();
    ASSERT_EQ(source.text, article->parcont1);
    const TArticleSaveResult r = SaveArticleText(s->corpus, s->index, id, text, source.versiondate, false);
    ASSERT_TRUE(r.saved()) << r.problem.toStdString();
    EXPECT_EQ(r.problem, QString());
    EXPECT_EQ(s->corpus.GetArticleByID(id), article) << "the same record object, new contents";
    EXPECT_EQ(article->parcont1, text);
    // After a text save slovex is expected to be 1.
    EXPECT_EQ(article->slovex, 1);
    // The record's word ids must name exactly the distinct tokens of the saved text.
    EXPECT_EQ(wordsOf(s->index, article->wrds2), tokens(text));
    ASSERT_NE(s->index.FindWord(u"ЗЕЛЬМОРАН"_s), nullptr);
    EXPECT_TRUE(s->index.FindWord(u"ЗЕЛЬМОРАН"_s)->artids.contains(id));

    // A new session on the same home: every store says the same.
    const TIntArray words = article->wrds2;
    // The first session is destroyed before the second starts, so the second reads only what
    // reached the files.
    s.reset();
    Started again(home);
    TZvSearchArticle* cached = again.corpus.GetArticleByID(id);
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(cached->parcont1, text);
    EXPECT_EQ(cached->wrds2, words);
    EXPECT_EQ(cached->slovex, 1);
    // A fresh record read straight from the database is compared with the one loaded from the
    // cache.
    TZvSearchArticle row(id);
    ASSERT_TRUE(again.db().LoadArticle(row));
    EXPECT_EQ(row.parcont1, text);
    EXPECT_EQ(row.wrds2, words);
    EXPECT_EQ(row.slovex, 1);
    EXPECT_EQ(wordsOf(again.index, words), tokens(text)) << "the index files hold the new words under the same ids";
    const TWordRoot* n = again.index.FindWord(u"ЗЕЛЬМОРАН"_s);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->artids.contains(id));
    // New ids given out later do not collide with the saved ones.
    const qint32 next = again.index.MaxID;
    // Every saved word id must be below the reloaded MaxID. For example, ids up to 1200 need a
    // MaxID of at least 1201.
    for (qint32 w : words) EXPECT_LT(w, next);
}

TEST_F(ArticleSave, ANewerDownloadedTextIsOverwrittenOnlyWhenAsked) {
    TArticleEditSource source;
    QString problem;
    ASSERT_TRUE(LoadArticleForEditing(s->corpus, id, source, problem));
    // Meanwhile a newer text arrives (a download goes into the database first).
    s->db().UpdateText(id, u"скачанный текст"_s, source.versiondate + 1, article->otherdataxml);
    s->corpus.RefreshArticle(id);
    const QString row = rowOf(home, id);
    const QByteArray cache = bytesOf(cacheFile());

    // The opened versiondate is older than the stored one and overwrite is false, so the save asks
    // and changes nothing.
    const TArticleSaveResult asked = SaveArticleText(s->corpus, s->index, id, u"правка"_s, source.versiondate, false);
    EXPECT_EQ(asked.outcome, TSaveOutcome::NewerTextExists);
    EXPECT_EQ(rowOf(home, id), row);
    EXPECT_EQ(bytesOf(cacheFile()), cache);
    EXPECT_EQ(article->parcont1, u"скачанный текст"_s);

    // The same date as opened is no reason to ask.
    const TArticleSaveResult same =
        SaveArticleText(s->corpus, s->index, id, u"правка"_s, source.versiondate + 1, false);
    EXPECT_TRUE(same.saved());
    // The editor's answer "overwrite" stores the edit.
    const TArticleSaveResult overwritten =
        SaveArticleText(s->corpus, s->index, id, u"вторая правка"_s, source.versiondate, true);
    EXPECT_TRUE(overwritten.saved());
    EXPECT_EQ(article->parcont1, u"вторая правка"_s);
    EXPECT_TRUE(rowOf(home, id).startsWith(u"вторая правка|"_s));
}

TEST_F(ArticleSave, EnglishTextGoesToItsFileTheRecordAndTheCache) {
    // The spaces around the text are trimmed before it reaches the record and the file.
    const TArticleSaveResult r = SaveArticleEnglish(s->corpus, id, u"  The English text.  "_s);
    ASSERT_TRUE(r.saved()) << r.problem.toStdString();
    EXPECT_EQ(article->pareng, u"The English text."_s);
    const QString engFile = s->corpus.folders.data() + u"eng/%1.txt"_s.arg(id);
    // The file holds exactly the trimmed bytes, with no newline added.
    EXPECT_EQ(bytesOf(engFile), QByteArray("The English text."));
    s.reset();
    Started again(home);
    // After a restart the English text is read from the book cache record.
    EXPECT_EQ(again.corpus.GetArticleByID(id)->pareng, u"The English text."_s) << "the cache record";
}

// Without the database the cache file is the store: written first, with the
// new record in place; when it cannot be written nothing changes.
TEST(ArticleSaveWithoutDatabase, TheCacheFileIsTheStore) {
    QTemporaryDir dir;
    ASSERT_TRUE(test::copySampleHome(dir.path()));
    const QString home = dir.path() + u'/';
    // withDatabase false: the corpus runs on the book cache files alone.
    ASSERT_EQ(test::makeDatabaseHome(home, /*withDatabase=*/false), QString());
    auto s = std::make_unique<Started>(home);
    ASSERT_FALSE(s->corpus.HasDBMode);
    TZvSearchArticle* a = s->corpus.allarticles[1].get();
    const qint32 id = a->Fid;
    const QString cache = s->corpus.bookCacheFile(a->id_book);

    // The cache file's name taken by a folder: the write fails.
    const QByteArray before = bytesOf(cache);
    // A folder with the cache file's name makes opening that path for writing fail.
    ASSERT_TRUE(QFile::remove(cache));
    ASSERT_TRUE(QDir().mkdir(cache));
    const QByteArray record = a->CreateStreamAndSaveToStream();
    const auto indexFiles = filesUnder(s->corpus.folders.idx());
    const TArticleSaveResult failed = SaveArticleText(s->corpus, s->index, id, u"зельморан"_s, a->versiondate, false);
    EXPECT_EQ(failed.outcome, TSaveOutcome::Failed);
    // When the write fails, the record, the index files and the index contents all stay as they
    // were.
    EXPECT_EQ(a->CreateStreamAndSaveToStream(), record);
    EXPECT_EQ(filesUnder(s->corpus.folders.idx()), indexFiles);
    EXPECT_EQ(s->index.FindWord(u"ЗЕЛЬМОРАН"_s), nullptr);
    // The folder is removed and the old bytes are written back, so the second save starts from the
    // original cache.
    ASSERT_TRUE(QDir().rmdir(cache));
    QFile f(cache);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
    f.close();

    const TArticleSaveResult ok = SaveArticleText(s->corpus, s->index, id, u"зельморан"_s, a->versiondate, false);
    ASSERT_TRUE(ok.saved()) << ok.problem.toStdString();
    const TIntArray words = a->wrds2;
    s.reset();
    Started again(home);
    EXPECT_EQ(again.corpus.GetArticleByID(id)->parcont1, u"зельморан"_s);
    EXPECT_EQ(again.corpus.GetArticleByID(id)->wrds2, words);
    // The text's single word is the only word under the saved ids.
    EXPECT_EQ(wordsOf(again.index, words), QSet<QString>{u"ЗЕЛЬМОРАН"_s});
}

}  // namespace
}  // namespace velmar
