/*
 * Keeps the editorial corpus in an SQLite file through Qt SQL: it chooses the mode from marker
 * files, opens a file after checking its tables and columns, turns article rows into
 * TZvSearchArticle records and writes edits back. Each TSqliteDatabase owns one named connection,
 * which every statement reaches through run, and a failed statement throws EDatabaseError.
 * Multi-step writes go through inTransaction, so they commit whole or roll back. Side data travels
 * in the otherdataxml column, produced by SideDataText and parsed by ReadSideData. ReadAllArticles
 * decodes long texts itself and puts the rows in order in memory.
 */
#include "corpus/sqlite_database.h"

#include "corpus/article.h"
#include "corpus/corpus.h"
#include "corpus/stream.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSet>
#include <QVariant>

#include <algorithm>
#include <tuple>
#include <vector>

namespace velmar {

namespace {

constexpr int kSchemaVersion = 1;

// The tables and the columns the program reads and writes.
struct TTableColumns {
    const char* table;
    std::vector<const char*> columns;
};
// Open requires every table listed here and every column listed for it; extra columns in the file
// are allowed, and column order does not matter.
const TTableColumns kTables[] = {
    {"groups", {"id", "groupname", "shortname", "active"}},
    {"books", {"id", "bookname", "id_group", "id_order", "shortname", "izdname", "active"}},
    {"articles",
     {"id", "id_book", "id_order", "parcont1", "id_par", "newpname", "wikititle", "linktoscan", "linktoscan1",
      "linktoscan2", "linktoscan3", "parname", "versiondate", "slovex", "lastcheck", "username", "idwikiedit", "wrds2",
      "otherdataxml"}},
    {"artlist", {"id", "artname", "artstatus", "shablon"}},
};

// Create runs these in this order inside one transaction, tables before the indexes on them. The
// (id_book, id_order) index fits the BookLists query, and the wikititle index fits WikiTitleExist.
const char* const kSchema[] = {
    "CREATE TABLE groups (id INTEGER PRIMARY KEY AUTOINCREMENT, groupname TEXT NOT NULL DEFAULT '', "
    "shortname TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE books (id INTEGER PRIMARY KEY AUTOINCREMENT, bookname TEXT NOT NULL DEFAULT '', "
    "id_group INTEGER NOT NULL DEFAULT 0, id_order INTEGER NOT NULL DEFAULT 0, shortname TEXT NOT NULL DEFAULT '', "
    "izdname TEXT, active INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE articles (id INTEGER PRIMARY KEY AUTOINCREMENT, id_book INTEGER NOT NULL DEFAULT 0, "
    "id_order INTEGER NOT NULL DEFAULT 0, parcont1 TEXT NOT NULL DEFAULT '', id_par TEXT, "
    "newpname TEXT NOT NULL DEFAULT '', wikititle TEXT NOT NULL DEFAULT '', linktoscan TEXT, linktoscan1 TEXT, "
    "linktoscan2 TEXT, linktoscan3 TEXT, parname TEXT NOT NULL DEFAULT '', versiondate REAL NOT NULL DEFAULT 0, "
    "slovex INTEGER NOT NULL DEFAULT 0, lastcheck REAL NOT NULL DEFAULT 0, username TEXT NOT NULL DEFAULT '', "
    "idwikiedit INTEGER NOT NULL DEFAULT 0, wrds2 BLOB, otherdataxml TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX articles_book_order ON articles (id_book, id_order)",
    "CREATE INDEX articles_wikititle ON articles (wikititle)",
    "CREATE TABLE artlist (id INTEGER PRIMARY KEY AUTOINCREMENT, artname TEXT NOT NULL DEFAULT '', "
    "artstatus TEXT NOT NULL DEFAULT '1', shablon TEXT NOT NULL DEFAULT '0')",
};

// Every instance its own connection name, so that several databases (and
// tests) live side by side.
QString newConnectionName() {
    // fetchAndAddRelaxed returns the value before the increment, so the first name is
    // "velmar-editorial-1", then "-2", and so on, even across threads.
    static QAtomicInt counter;
    return QStringLiteral("velmar-editorial-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

QSqlDatabase openConnection(const QString& name, const QString& file) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    return db;
}

// Gives a fixed text when the driver reports an error with no text, so a thrown message never ends
// in an empty reason.
QString describe(const QSqlError& e) {
    return e.text().isEmpty() ? QStringLiteral("unknown database error") : e.text();
}

// A prepared statement with its values; throws EDatabaseError naming the
// statement when it fails.
QSqlQuery run(const QString& connection, const QString& sql, const QVariantList& values = {}) {
    // The false argument looks up the connection without opening it, so it must already be open.
    // Forward-only suits these queries, each of which is read once from start to end.
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.setForwardOnly(true);
    // Failures at prepare and at exec both give "statement: reason", which Open and Create pass on
    // as their problem text.
    if (!q.prepare(sql)) throw EDatabaseError(QStringLiteral("%1: %2").arg(sql, describe(q.lastError())));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw EDatabaseError(QStringLiteral("%1: %2").arg(sql, describe(q.lastError())));
    return q;
}

// A text column that is NOT NULL: a null string goes in as "".
QVariant textNotNull(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }

// A text column that may be NULL.
QVariant textOrNull(const QString& s) { return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s); }

// The word list is serialized with WriteByteIntArray into the wrds2 blob; fillFromRow reads it
// back with ReadByteIntArray.
QByteArray encodeWords(const QList<qint32>& words) {
    TStream s;
    WriteByteIntArray(s, words);
    return s.takeData();
}

// One transaction: commit after body, roll back when it throws.
template <typename F>
void inTransaction(const QString& connection, F body) {
    // Uses the already open connection of this name; a failure to begin throws before body runs.
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.transaction()) throw EDatabaseError(describe(db.lastError()));
    try {
        body();
    } catch (...) {
        // Any exception from body, including expectOneRow's, undoes every statement of the body
        // before it is thrown on.
        db.rollback();
        throw;
    }
    // A failed commit is also rolled back, and the error text is taken before the rollback can
    // replace it.
    if (!db.commit()) {
        const QString why = describe(db.lastError());
        db.rollback();
        throw EDatabaseError(why);
    }
}

// An UPDATE by id must touch exactly one row; 0 means no article has that id. Inside inTransaction
// the throw rolls back the whole change.
void expectOneRow(const QSqlQuery& q, const QString& what, qint32 id) {
    if (q.numRowsAffected() != 1)
        throw EDatabaseError(QStringLiteral("%1: no article with id %2 in the database").arg(what).arg(id));
}

// Every article row, the long texts as their stored UTF-8 bytes.
constexpr const char* kAllArticles =
    "SELECT id, id_book, id_order, CAST(parcont1 AS BLOB) AS parcont1, id_par, newpname, wikititle, linktoscan, "
    "linktoscan1, linktoscan2, linktoscan3, parname, versiondate, slovex, lastcheck, username, idwikiedit, wrds2, "
    "CAST(otherdataxml AS BLOB) AS otherdataxml FROM articles";

// UTF-8 of one- to three-byte sequences (every character below U+FFFE but
// the surrogates) into out; false, out untouched, for anything else:
// four-byte sequences, overlong or cut ones, stray continuation bytes.
bool decodeCommonUtf8(QByteArrayView bytes, QString& out) {
    // Each branch checks first that the needed continuation bytes exist and have the form
    // 10xxxxxx, so a sequence cut off at the end returns false.
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const auto* const end = p + bytes.size();
    if (p == end) {
        out = QStringLiteral("");  // as an empty text reads
        return true;
    }
    // At most a unit a byte; the room left over is given back at the end
    // (shrinking a block keeps it in place).
    QString s(end - p, Qt::Uninitialized);
    auto* const start = reinterpret_cast<char16_t*>(s.data());
    char16_t* d = start;
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            *d++ = c;
            ++p;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80) return false;
            *d++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((c & 0xF0) == 0xE0) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
            // E2 82 AC gives (2 << 12) | (2 << 6) | 0x2C = U+20AC. A result below 0x800 is an
            // overlong form, and surrogates and FFFE/FFFF are rejected, so only characters SQLite
            // and Qt read alike pass.
            const char16_t u = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE) return false;
            *d++ = u;
            p += 3;
        } else {
            // Lead bytes F0 and above, which start four-byte or invalid sequences, and stray
            // continuation bytes 80 to BF land here.
            return false;
        }
    }
    // Cuts the string to the units actually written.
    s.truncate(d - start);
    s.squeeze();
    out = std::move(s);
    return true;
}

}  // namespace

// Without the use_bd_cmd marker file in the program folder, the mode comes back as it was
// constructed. With the marker, zv.sqlite must be a regular file. Otherwise mode.on stays false
// and the message tells whether only a zv.mdb was found.
TDatabaseMode DetectDatabaseMode(const QString& programFolder) {
    TDatabaseMode mode;
    const QDir dir(programFolder);
    if (!QFileInfo::exists(dir.filePath(QStringLiteral("use_bd_cmd")))) return mode;
    mode.file = dir.filePath(QStringLiteral("zv.sqlite"));
    if (QFileInfo(mode.file).isFile()) {
        mode.on = true;
        return mode;
    }
    if (QFileInfo::exists(dir.filePath(QStringLiteral("zv.mdb"))))
        mode.message = QStringLiteral(
            "База данных zv.mdb (Microsoft Access) здесь не читается. Её можно перевести в zv.sqlite "
            "средствами пакета mdb-tools (mdb-schema и mdb-export). Программа работает с файлами кэша.");
    else
        mode.message = QStringLiteral("Нет файла базы данных %1. Программа работает с файлами кэша.").arg(mode.file);
    return mode;
}

// Returns an empty string on success and the reason otherwise, with the corpus left without a
// database.
QString AttachEditorialDatabase(TCorpus& corpus) {
    const TDatabaseMode mode = DetectDatabaseMode(corpus.folders.program);
    if (!mode.on) return mode.message;
    QString problem;
    std::unique_ptr<TSqliteDatabase> db = TSqliteDatabase::Open(mode.file, problem);
    if (!db) return problem + QStringLiteral(". Программа работает с файлами кэша.");
    // The raw pointer is taken before the unique_ptr is moved into ownedDatabase. The move keeps
    // the same object, so corpus.database stays valid as long as the corpus owns it.
    db->Attach(corpus);
    corpus.database = db.get();
    corpus.ownedDatabase = std::move(db);
    corpus.HasDBMode = true;
    return QString();
}

TSqliteDatabase::TSqliteDatabase(QString connection) : m_connection(std::move(connection)) {}

TSqliteDatabase::~TSqliteDatabase() {
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

std::unique_ptr<TSqliteDatabase> TSqliteDatabase::Open(const QString& file, QString& problem) {
    // QSQLITE makes an empty file for a name that does not exist.
    if (!QFileInfo(file).isFile()) {
        problem = QStringLiteral("Нет файла базы данных %1").arg(file);
        return nullptr;
    }
    // From here on, each early return destroys db, and its destructor closes and removes the
    // connection registered below.
    std::unique_ptr<TSqliteDatabase> db(new TSqliteDatabase(newConnectionName()));
    QSqlDatabase c = openConnection(db->m_connection, file);
    c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY=0"));
    if (!c.open()) {
        problem = QStringLiteral("%1: %2").arg(file, describe(c.lastError()));
        return nullptr;
    }
    try {
        // A file that is not a database fails here.
        run(db->m_connection, QStringLiteral("SELECT count(*) FROM sqlite_master"));
        for (const TTableColumns& t : kTables) {
            // table_info gives one row per column, with the column name at index 1; no rows means
            // the table is missing.
            QSqlQuery q = run(db->m_connection, QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(t.table)));
            QStringList have;
            while (q.next()) have << q.value(1).toString();
            if (have.isEmpty())
                throw EDatabaseError(QStringLiteral("нет таблицы %1").arg(QLatin1String(t.table)));
            for (const char* col : t.columns)
                if (!have.contains(QLatin1String(col)))
                    throw EDatabaseError(QStringLiteral("в таблице %1 нет столбца %2")
                                             .arg(QLatin1String(t.table), QLatin1String(col)));
        }
        // SQLite keeps this setting per connection, so it is set on every open.
        run(db->m_connection, QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const EVelmarError& e) {
        problem = QStringLiteral("%1 не является базой данных программы: %2").arg(file, e.message());
        return nullptr;
    }
    return db;
}

// Refuses to overwrite anything. The schema goes in one transaction and user_version is set after
// it. On any failure the new file is deleted, so no partial database is left behind.
bool TSqliteDatabase::Create(const QString& file, QString& problem) {
    if (QFileInfo::exists(file)) {
        problem = QStringLiteral("%1 уже существует").arg(file);
        return false;
    }
    const QString name = newConnectionName();
    bool ok = true;
    {
        QSqlDatabase c = openConnection(name, file);
        if (!c.open()) {
            problem = describe(c.lastError());
            ok = false;
        } else {
            try {
                inTransaction(name, [&] {
                    for (const char* sql : kSchema) run(name, QString::fromLatin1(sql));
                });
                run(name, QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion));
            } catch (const EVelmarError& e) {
                problem = e.message();
                ok = false;
            }
            c.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) QFile::remove(file);
    return ok;
}

std::vector<TGroupItem> TSqliteDatabase::ActiveGroups() {
    std::vector<TGroupItem> out;
    // Short names come back trimmed; group names do not.
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT id, groupname, shortname FROM groups WHERE active=1 ORDER BY id"));
    while (q.next()) out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString().trimmed()});
    return out;
}

std::vector<TEditorialDatabase::BookRow> TSqliteDatabase::ActiveBooks() {
    std::vector<BookRow> out;
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT id, bookname, id_group, id_order, shortname, izdname FROM books "
                                                   "WHERE active=1 ORDER BY id_order"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(),
                       q.value(4).toString(), q.value(5).toString()});
    return out;
}

// Uses the same filter and order as ActiveBooks, so the ids match its rows one for one.
QList<qint32> TSqliteDatabase::BookIdsToLoad() {
    QList<qint32> out;
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT id FROM books WHERE active=1 ORDER BY id_order"));
    while (q.next()) out << q.value(0).toInt();
    return out;
}

std::vector<TEditorialDatabase::IndexRow> TSqliteDatabase::IndexArticles() {
    std::vector<IndexRow> out;
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT id, artname, artstatus, shablon FROM artlist ORDER BY id"));
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return out;
}

// The status '1' and shablon '0' are the same as the schema defaults; the id comes from
// AUTOINCREMENT.
qint32 TSqliteDatabase::InsertIndexArticle(const QString& title) {
    QSqlQuery q = run(m_connection, QStringLiteral("INSERT INTO artlist (artname, artstatus, shablon) VALUES (?, '1', '0')"),
                      {textNotNull(title)});
    return q.lastInsertId().toInt();
}

void TSqliteDatabase::UpdateIndexArticle(qint32 id, const QString& title, const QString& status) {
    // The values follow the order of the placeholders, status before title.
    run(m_connection, QStringLiteral("UPDATE artlist SET artstatus=?, artname=? WHERE id=?"),
        {textNotNull(status), textNotNull(title), id});
}

// The positions of the columns of an articles row, found once per query.
struct TSqliteDatabase::TArticleColumns {
    // indexOf gives -1 for a column the result lacks; both SELECT * and kAllArticles return every
    // column that Open checked.
    explicit TArticleColumns(const QSqlRecord& r)
        : id(r.indexOf(QLatin1String("id"))), parcont1(r.indexOf(QLatin1String("parcont1"))),
          id_book(r.indexOf(QLatin1String("id_book"))), wikititle(r.indexOf(QLatin1String("wikititle"))),
          newpname(r.indexOf(QLatin1String("newpname"))), id_par(r.indexOf(QLatin1String("id_par"))),
          id_order(r.indexOf(QLatin1String("id_order"))), linktoscan(r.indexOf(QLatin1String("linktoscan"))),
          linktoscan1(r.indexOf(QLatin1String("linktoscan1"))), linktoscan2(r.indexOf(QLatin1String("linktoscan2"))),
          linktoscan3(r.indexOf(QLatin1String("linktoscan3"))), parname(r.indexOf(QLatin1String("parname"))),
          versiondate(r.indexOf(QLatin1String("versiondate"))), slovex(r.indexOf(QLatin1String("slovex"))),
          lastcheck(r.indexOf(QLatin1String("lastcheck"))), username(r.indexOf(QLatin1String("username"))),
          idwikiedit(r.indexOf(QLatin1String("idwikiedit"))), wrds2(r.indexOf(QLatin1String("wrds2"))),
          otherdataxml(r.indexOf(QLatin1String("otherdataxml"))) {}
    // parcont1 and otherdataxml come as their stored UTF-8 bytes (kAllArticles).
    bool longTextAsBytes = false;
    int id, parcont1, id_book, wikititle, newpname, id_par, id_order, linktoscan, linktoscan1, linktoscan2,
        linktoscan3, parname, versiondate, slovex, lastcheck, username, idwikiedit, wrds2, otherdataxml;
};

// A missing row sets Fid to -1 and returns false. SELECT * returns texts as text, so
// longTextAsBytes stays false here.
bool TSqliteDatabase::LoadArticle(TZvSearchArticle& a) {
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT * FROM articles WHERE id=?"), {a.Fid});
    if (!q.next()) {
        a.Fid = -1;
        return false;
    }
    fillFromRow(q, TArticleColumns(q.record()), a, nullptr);
    return true;
}

void TSqliteDatabase::fillFromRow(const QSqlQuery& q, const TArticleColumns& c, TZvSearchArticle& a,
                                  const TOwnFiles* own) const {
    auto text = [&](int i) { return q.value(i).toString(); };
    a.Fid = q.value(c.id).toInt();
    // The long texts as bytes, decoded here: SQLite's own conversion to
    // UTF-16 is several times slower. Bytes this decoder does not take
    // (anything but well-formed one- to three-byte sequences, which SQLite
    // and Qt read alike) are read again the usual way, so the text is the
    // same either way.
    auto longText = [&](int i, const char* column) {
        const QVariant v = q.value(i);
        // When the flag is off, or the value did not come as bytes, SQLite's own conversion is
        // used.
        if (!c.longTextAsBytes || v.typeId() != QMetaType::QByteArray) return v.toString();
        QString decoded;
        if (decodeCommonUtf8(v.toByteArray(), decoded)) return decoded;
        // A rejected byte sequence is fetched again as plain text by the row's id; if the row is
        // gone by then, the result is a null string.
        QSqlQuery again = run(m_connection,
                              QStringLiteral("SELECT %1 FROM articles WHERE id=?").arg(QLatin1String(column)),
                              {q.value(c.id)});
        return again.next() ? again.value(0).toString() : QString();
    };
    a.parcont1 = longText(c.parcont1, "parcont1");
    // parcontU is derived from parcont1, so it has to follow that assignment.
    a.parcontU = TZvSearchArticle::MakeParcontU(a.parcont1);
    a.id_book = q.value(c.id_book).toInt();
    a.wikititle = text(c.wikititle);
    a.newpname = text(c.newpname);
    a.id_par = text(c.id_par);
    a.id_order = q.value(c.id_order).toInt();
    a.linktoscan = text(c.linktoscan);
    a.linktoscan1 = text(c.linktoscan1);
    a.linktoscan2 = text(c.linktoscan2);
    a.linktoscan3 = text(c.linktoscan3);
    a.parname = text(c.parname);
    a.versiondate = q.value(c.versiondate).toDouble();
    a.slovex = q.value(c.slovex).toInt();
    a.lastcheck = q.value(c.lastcheck).toDouble();
    a.username = text(c.username);
    a.idwikiedit = q.value(c.idwikiedit).toInt();
    const QByteArray words = q.value(c.wrds2).toByteArray();
    if (!words.isEmpty()) {  // a row without words keeps the record's
        TStream s(words);
        TIntArray w;
        ReadByteIntArray(s, w);
        a.wrds2 = w;
    }
    a.ReadSideData(longText(c.otherdataxml, "otherdataxml"));
    if (m_corpus) {
        // Book fields are filled only when the corpus knows the book; dtletter is parsed from
        // id_par for letter books and is 0 otherwise.
        if (const TZvSearchBook* b = m_corpus->book(a.id_book)) {
            a.bookname = b->bookname;
            a.id_group = b->id_group;
            a.izdat = b->bookizd;
            a.book_order = b->book_order;
            a.dtletter = b->IsLetter() ? ParseLetterDate(a.id_par) : 0;
        }
        // Reading every article, the folders are listed once instead of
        // looking for two files per article.
        if (!own || own->eng.contains(a.Fid)) a.LoadEng(*m_corpus);
        if (!own || own->comments.contains(a.Fid)) a.LoadSelfComments(*m_corpus);
    }
    // Computed last, after every field it could draw on has been set.
    a.realWikiArticleName = a.GetWikiArticleName(false);
    a.FConnected = true;
}

qint64 TSqliteDatabase::ReadAllArticles(TRecordList<TZvSearchArticle>& out) {
    TOwnFiles own;
    if (m_corpus) {
        // File names are prefix + id + ".txt"; for prefix "sc", "sc123.txt" gives mid(2, 9 - 2 - 4
        // = 3) = "123". A name whose middle is not an integer is skipped.
        auto idsIn = [](const QString& folder, const QString& prefix, QSet<qint32>& ids) {
            for (const QString& name : QDir(folder).entryList({prefix + QStringLiteral("*.txt")}, QDir::Files)) {
                bool ok = false;
                const qint32 id = name.mid(prefix.size(), name.size() - prefix.size() - 4).toInt(&ok);
                if (ok) ids.insert(id);
            }
        };
        idsIn(m_corpus->folders.eng(), QString(), own.eng);
        idsIn(m_corpus->folders.selfdata(), QStringLiteral("sc"), own.comments);
    }
    // The table is read in its own order and the rows are put in the books'
    // order here: sorting it in the statement would pass every text through
    // a temporary file, and reading it along the index costs a lookup a row.
    QHash<qint32, qint64> bookOrder;
    {
        QSqlQuery b = run(m_connection, QStringLiteral("SELECT id, id_order FROM books"));
        // A book whose id_order is NULL is left out, so its articles count as unlisted and sort
        // first.
        while (b.next())
            if (!b.value(1).isNull()) bookOrder.insert(b.value(0).toInt(), b.value(1).toLongLong());
    }
    // The books' id_order, the book, the article's id_order and id; a missing
    // value (no such book, a NULL) comes first, as NULL does in SQL.
    struct TRowKey {
        // false sorts before true in the tuple comparison, so rows with a missing book or order
        // come before rows with one. row points back into rows for the final move.
        bool listed, hasBook, hasOrder;
        qint64 bookOrder, book, order, id;
        size_t row;
        auto tied() const { return std::tie(listed, bookOrder, hasBook, book, hasOrder, order, id); }
    };
    std::vector<TRowKey> keys;
    TRecordList<TZvSearchArticle> rows;
    QSqlQuery q = run(m_connection, QString::fromLatin1(kAllArticles));
    TArticleColumns columns(q.record());
    columns.longTextAsBytes = true;
    while (q.next()) {
        const QVariant book = q.value(columns.id_book), order = q.value(columns.id_order);
        const auto it = book.isNull() ? bookOrder.cend() : bookOrder.constFind(book.toInt());
        keys.push_back({it != bookOrder.cend(), !book.isNull(), !order.isNull(), it != bookOrder.cend() ? *it : 0,
                        book.toLongLong(), order.toLongLong(), q.value(columns.id).toLongLong(), rows.size()});
        auto a = std::make_unique<TZvSearchArticle>();
        fillFromRow(q, columns, *a, m_corpus ? &own : nullptr);
        rows.push_back(std::move(a));
    }
    // The id is the primary key and is unique, so keys never tie and the unstable sort still gives
    // one fixed order.
    std::sort(keys.begin(), keys.end(), [](const TRowKey& x, const TRowKey& y) { return x.tied() < y.tied(); });
    // Appends to out without clearing it; the return value counts only the rows read now.
    out.reserve(out.size() + rows.size());
    for (const TRowKey& k : keys) out.push_back(std::move(rows[k.row]));
    return qint64(rows.size());
}

void TSqliteDatabase::UpdateText(qint32 id, const QString& parcont1, double versiondate, const QString& otherdataxml) {
    // A missing id throws from expectOneRow, and the transaction rolls back.
    inTransaction(m_connection, [&] {
        expectOneRow(run(m_connection, QStringLiteral("UPDATE articles SET parcont1=?, versiondate=?, otherdataxml=? WHERE id=?"),
                         {textNotNull(parcont1), versiondate, textNotNull(otherdataxml), id}),
                     QStringLiteral("UpdateTextToDB"), id);
    });
}

void TSqliteDatabase::UpdateXML(qint32 id, const QString& otherdataxml) {
    inTransaction(m_connection, [&] {
        expectOneRow(run(m_connection, QStringLiteral("UPDATE articles SET otherdataxml=? WHERE id=?"),
                         {textNotNull(otherdataxml), id}),
                     QStringLiteral("UpdateXMLToDB"), id);
    });
}

void TSqliteDatabase::SaveEditedText(qint32 id, const QString& parcont1, double versiondate,
                                     const QString& otherdataxml, const QList<qint32>& wrds2) {
    // The text's statement and the word index's statement, as one change.
    inTransaction(m_connection, [&] {
        expectOneRow(run(m_connection, QStringLiteral("UPDATE articles SET parcont1=?, versiondate=?, otherdataxml=? WHERE id=?"),
                         {textNotNull(parcont1), versiondate, textNotNull(otherdataxml), id}),
                     QStringLiteral("UpdateTextToDB"), id);
        // Storing the words also sets slovex to 1, and this happens only when the text update
        // succeeded too.
        expectOneRow(run(m_connection, QStringLiteral("UPDATE articles SET wrds2=?, slovex=1 WHERE id=?"),
                         {encodeWords(wrds2), id}),
                     QStringLiteral("wrds2"), id);
    });
}

void TSqliteDatabase::StoreWords(qint32 id, const QList<qint32>& wrds2) {
    inTransaction(m_connection, [&] {
        expectOneRow(run(m_connection, QStringLiteral("UPDATE articles SET wrds2=?, slovex=1 WHERE id=?"),
                         {encodeWords(wrds2), id}),
                     QStringLiteral("wrds2"), id);
    });
}

// The columns not named take their schema defaults, for example otherdataxml '' and slovex 0.
qint32 TSqliteDatabase::CreateNewArticle(const QString& parcont1, qint32 id_book, qint32 id_order,
                                         const QString& wikititle, double versiondate) {
    QSqlQuery q = run(m_connection,
                      QStringLiteral("INSERT INTO articles (parcont1, id_book, id_order, wikititle, versiondate) "
                                     "VALUES (?, ?, ?, ?, ?)"),
                      {textNotNull(parcont1), id_book, id_order, textNotNull(wikititle), versiondate});
    return q.lastInsertId().toInt();
}

void TSqliteDatabase::SaveShlokaToDB(qint32 id, const QString& text) {
    // A single statement without inTransaction; a missing id still throws.
    expectOneRow(run(m_connection, QStringLiteral("UPDATE articles SET parcont1=? WHERE id=?"), {textNotNull(text), id}),
                 QStringLiteral("SaveShlokaToDB"), id);
}

bool TSqliteDatabase::WikiTitleExist(const QString& wikititle) {
    // An exact match on wikititle; one row is enough to answer.
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT id FROM articles WHERE wikititle=? LIMIT 1"), {wikititle});
    return q.next();
}

std::vector<TSqliteDatabase::BookListRow> TSqliteDatabase::BookLists(qint32 id_book) {
    std::vector<BookListRow> out;
    QSqlQuery q = run(m_connection,
                      QStringLiteral("SELECT id, id_par, linktoscan FROM articles WHERE id_book=? ORDER BY id_order"),
                      {id_book});
    while (q.next()) out.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()});
    return out;
}

qint32 TSqliteDatabase::BookOfArticle(qint32 id) {
    QSqlQuery q = run(m_connection, QStringLiteral("SELECT id_book FROM articles WHERE id=?"), {id});
    // A missing article gives 0, the same value as an article whose id_book is 0.
    return q.next() ? q.value(0).toInt() : 0;
}

int TSqliteDatabase::ImportCorpus(TCorpus& corpus) {
    int articles = 0;
    // The whole import is one transaction, so a failing row leaves the database as it was. Only
    // articles and books are checked for emptiness, and the ids from the corpus are inserted as
    // they are.
    inTransaction(m_connection, [&] {
        QSqlQuery any = run(m_connection, QStringLiteral("SELECT (SELECT count(*) FROM articles) + (SELECT count(*) FROM books)"));
        if (any.next() && any.value(0).toInt() > 0) throw EDatabaseError(QStringLiteral("the database is not empty"));
        for (const TGroupItem& g : corpus.groups)
            run(m_connection, QStringLiteral("INSERT INTO groups (id, groupname, shortname, active) VALUES (?, ?, ?, 1)"),
                {g.id, textNotNull(g.name), textNotNull(g.short_)});
        // Books go in combo2idbook order; an id that corpus.book cannot resolve is skipped.
        for (qint32 id : corpus.combo2idbook) {
            const TZvSearchBook* b = corpus.book(id);
            if (!b) continue;
            run(m_connection,
                QStringLiteral("INSERT INTO books (id, bookname, id_group, id_order, shortname, izdname, active) "
                               "VALUES (?, ?, ?, ?, ?, ?, 1)"),
                {b->id, textNotNull(b->bookname), b->id_group, b->book_order, textNotNull(b->shortname),
                 textOrNull(b->bookizd)});
        }
        // Prepared once and reused for every article, instead of going through run for each row.
        QSqlQuery ins(QSqlDatabase::database(m_connection, false));
        if (!ins.prepare(QStringLiteral(
                "INSERT INTO articles (id, id_book, id_order, parcont1, id_par, newpname, wikititle, linktoscan, "
                "linktoscan1, linktoscan2, linktoscan3, parname, versiondate, slovex, lastcheck, username, idwikiedit, "
                "wrds2, otherdataxml) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            throw EDatabaseError(describe(ins.lastError()));
        for (const auto& a : corpus.allarticles) {
            const QVariantList values = {a->Fid,
                                         a->id_book,
                                         a->id_order,
                                         textNotNull(a->parcont1),
                                         textOrNull(a->id_par),
                                         textNotNull(a->newpname),
                                         textNotNull(a->wikititle),
                                         textOrNull(a->linktoscan),
                                         textOrNull(a->linktoscan1),
                                         textOrNull(a->linktoscan2),
                                         textOrNull(a->linktoscan3),
                                         textNotNull(a->parname),
                                         a->versiondate,
                                         a->slovex,
                                         a->lastcheck,
                                         textNotNull(a->username),
                                         a->idwikiedit,
                                         encodeWords(a->wrds2),
                                         textNotNull(a->SideDataText([](const QString&) {}))};
            // The 19 values bind by position to the 19 placeholders, in the order the columns are
            // listed.
            for (int i = 0; i < values.size(); ++i) ins.bindValue(i, values[i]);
            if (!ins.exec()) throw EDatabaseError(QStringLiteral("article %1: %2").arg(a->Fid).arg(describe(ins.lastError())));
            ++articles;
        }
        // Index entries reuse article fields: wikititle becomes artname, id_par becomes artstatus,
        // and parname becomes shablon.
        for (const auto& x : corpus.all_index_articles)
            run(m_connection, QStringLiteral("INSERT INTO artlist (id, artname, artstatus, shablon) VALUES (?, ?, ?, ?)"),
                {x->Fid, textNotNull(x->wikititle), textNotNull(x->id_par), textNotNull(x->parname)});
    });
    return articles;
}

}  // namespace velmar
