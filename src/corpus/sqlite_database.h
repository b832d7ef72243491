#pragma once

#include "common/errors.h"
#include "corpus/base_item.h"
#include "corpus/editorial_database.h"

#include <QSet>
#include <QString>

#include <memory>

class QSqlQuery;

namespace velmar {

class TCorpus;

// A statement failed or changed other rows than it must; nothing was kept.
class EDatabaseError : public EVelmarError {
public:
    using EVelmarError::EVelmarError;
};

// Database mode: the program folder holds the marker file use_bd_cmd and the
// database zv.sqlite. message says why the mode is off when a marker is there
// (no database, an older zv.mdb, a file that is not one) — empty otherwise.
struct TDatabaseMode {
    bool on = false;
    QString file;
    QString message;
};
TDatabaseMode DetectDatabaseMode(const QString& programFolder);

// At start, before the catalogue: in database mode opens the database and
// gives it to the corpus (HasDBMode on). Returns a message for the user when
// the marker is there but the database cannot be used; the corpus then runs
// from its cache files.
QString AttachEditorialDatabase(TCorpus& corpus);

// The editors' database in an SQLite file (docs/editorial-database.md): the
// tables groups, books, articles and artlist. Every value goes in as a bound
// parameter; each instance has a connection of its own, used on the thread
// that opened it.
class TSqliteDatabase : public TEditorialDatabase {
public:
    ~TSqliteDatabase() override;

    // Opens an existing file and checks its tables and columns; null with
    // the reason when it is missing (it is never created here) or is not
    // such a database.
    static std::unique_ptr<TSqliteDatabase> Open(const QString& file, QString& problem);
    // A new, empty database; refused (false) when the file exists.
    static bool Create(const QString& file, QString& problem);

    // The corpus whose books LoadArticle takes its book fields from and
    // whose folders hold the side files.
    void Attach(TCorpus& corpus) { m_corpus = &corpus; }

    std::vector<TGroupItem> ActiveGroups() override;
    std::vector<BookRow> ActiveBooks() override;
    QList<qint32> BookIdsToLoad() override;
    std::vector<IndexRow> IndexArticles() override;
    qint32 InsertIndexArticle(const QString& title) override;
    void UpdateIndexArticle(qint32 id, const QString& title, const QString& status) override;
    bool LoadArticle(TZvSearchArticle& a) override;

    // UpdateTextToDB's statement: text, date and side data of one article in
    // one transaction that must change exactly one row (EDatabaseError else,
    // and nothing changed).
    void UpdateText(qint32 id, const QString& parcont1, double versiondate, const QString& otherdataxml) override;
    void UpdateXML(qint32 id, const QString& otherdataxml) override;
    void SaveEditedText(qint32 id, const QString& parcont1, double versiondate, const QString& otherdataxml,
                        const QList<qint32>& wrds2) override;
    // The word index's write: wrds2 (the integer-array encoding) and slovex = 1.
    void StoreWords(qint32 id, const QList<qint32>& wrds2);
    // CreateNewArticle: a new row; returns its id.
    qint32 CreateNewArticle(const QString& parcont1, qint32 id_book, qint32 id_order, const QString& wikititle,
                            double versiondate);
    void SaveShlokaToDB(qint32 id, const QString& text);
    bool WikiTitleExist(const QString& wikititle);
    // The articles of a book in reading order: id, id_par, linktoscan.
    struct BookListRow {
        qint32 id = 0;
        QString id_par;
        QString linktoscan;
    };
    std::vector<BookListRow> BookLists(qint32 id_book);
    // The book of an article; 0 when there is no such article.
    qint32 BookOfArticle(qint32 id);

    // Every article row, in the order of the books' id_order and then the
    // articles' id_order, filled as LoadArticle fills one (with the book
    // fields of the attached corpus). Returns the number of rows.
    qint64 ReadAllArticles(TRecordList<TZvSearchArticle>& out);

    // Fills an empty database from a loaded corpus: groups, books, every
    // article with its side data and words, the index articles; ids kept.
    // One transaction. Returns the number of articles written.
    int ImportCorpus(TCorpus& corpus);

private:
    explicit TSqliteDatabase(QString connection);
    struct TArticleColumns;
    struct TOwnFiles {  // the ids that have an English text file, a comment file
        QSet<qint32> eng, comments;
    };
    void fillFromRow(const QSqlQuery& q, const TArticleColumns& c, TZvSearchArticle& a, const TOwnFiles* own) const;
    QString m_connection;
    TCorpus* m_corpus = nullptr;
};

}  // namespace velmar
