// velmar-cli db: the editors' database — an empty one, or one filled from a
// home's corpus, so that editors can start one.
#include "corpus/corpus.h"
#include "corpus/sqlite_database.h"
#include "tools/cli_common.h"

#include <QFile>
#include <QFileInfo>

namespace velmar::cli {

namespace {

const QString kUsage = QStringLiteral("usage: db create FILE | db import-home FILE");

int createDatabase(const QString& file) {
    QString problem;
    // On failure Create fills problem, which becomes the message of an exit-1 error.
    if (!TSqliteDatabase::Create(file, problem)) throw CliError{kExitFailure, problem};
    out(QStringLiteral("created %1").arg(file));
    return kExitOk;
}

int importHome(const Invocation& inv, const QString& file) {
    const auto corpus = loadHome(inv.home);
    QString problem;
    // Checked before Create, so only a file this call made is deleted on failure. An existing
    // database is opened and imported into, not recreated.
    const bool fresh = !QFileInfo::exists(file);
    if (fresh && !TSqliteDatabase::Create(file, problem)) throw CliError{kExitFailure, problem};
    std::unique_ptr<TSqliteDatabase> db = TSqliteDatabase::Open(file, problem);
    if (!db) throw CliError{kExitFailure, problem};
    try {
        // n is the article count returned by the import. The group, book and index counts come
        // from the loaded corpus.
        const int n = db->ImportCorpus(*corpus);
        out(QStringLiteral("%1: %2 groups, %3 books, %4 articles, %5 index articles")
                .arg(file)
                .arg(corpus->groups.size())
                .arg(corpus->combo2idbook.size())
                .arg(n)
                .arg(corpus->all_index_articles.size()));
    } catch (const EVelmarError& e) {
        // The database object is destroyed before its file is removed.
        db.reset();
        if (fresh) QFile::remove(file);  // nothing half-filled is left behind
        throw CliError{kExitFailure, e.message()};
    }
    return kExitOk;
}

}  // namespace

int runDb(const Invocation& inv) {
    // Expects exactly "db create FILE" or "db import-home FILE"; anything else exits with 2.
    if (inv.args.size() != 3) throw CliError{kExitBadInput, kUsage};
    if (inv.args[1] == QLatin1String("create")) return createDatabase(inv.args[2]);
    if (inv.args[1] == QLatin1String("import-home")) return importHome(inv, inv.args[2]);
    throw CliError{kExitBadInput, kUsage};
}

}  // namespace velmar::cli
