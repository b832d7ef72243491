#pragma once

// An editor's home made from a copy of the sample home: the word index
// built (so the cache files carry every article's word ids), the corpus
// imported into zv.sqlite and the marker use_bd_cmd beside it.

#include "corpus/corpus.h"
#include "corpus/sqlite_database.h"
#include "search/reindex.h"
#include "search/word_index.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace velmar::test {

inline QString makeDatabaseHome(const QString& home, bool withDatabase = true) {
    TCorpus source(home);
    source.LoadData2ComboBook();
    source.LoadAllBooks();
    TWordsIndex index;
    FullReindex(source, index);
    if (!withDatabase) return {};
    QString problem;
    if (!TSqliteDatabase::Create(home + QStringLiteral("zv.sqlite"), problem)) return problem;
    auto db = TSqliteDatabase::Open(home + QStringLiteral("zv.sqlite"), problem);
    if (!db) return problem;
    db->ImportCorpus(source);
    QFile marker(home + QStringLiteral("use_bd_cmd"));
    if (!marker.open(QIODevice::WriteOnly)) return QStringLiteral("no marker");
    return {};
}

// Runs statements on the database file through a connection of the test's
// own, as another program would; false when one fails.
inline bool execOnDatabase(const QString& file, const QStringList& statements) {
    const QString name = QStringLiteral("test-raw-connection");
    bool ok = true;
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        raw.setDatabaseName(file);
        ok = raw.open();
        QSqlQuery q(raw);
        for (const QString& s : statements) ok = ok && q.exec(s);
        raw.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace velmar::test
