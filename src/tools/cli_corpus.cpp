// velmar-cli import and export of the prepared-text corpus.
#include "editorial/corpus_import.h"
#include "editorial/prepared_text.h"
#include "tools/cli_common.h"

#include <QElapsedTimer>

namespace velmar::cli {

int runImport(const Invocation& inv) {
    // Expects exactly "import SRC". An EImportError becomes exit 2, with a note that the home was
    // left unchanged.
    if (inv.args.size() != 2) throw CliError{kExitBadInput, QStringLiteral("usage: import SRC")};
    QElapsedTimer t;
    t.start();
    TImportReport r;
    try {
        r = ImportPreparedCorpus(inv.args[1], inv.home);
    } catch (const EImportError& e) {
        throw CliError{kExitBadInput, e.message() + QStringLiteral("\nnothing in the home was changed")};
    }
    // The time is printed in seconds with one decimal, e.g. 2345 ms prints "2.3 s".
    out(QStringLiteral("imported into %1: %2 groups, %3 books, %4 articles, %5 index titles, %6 words (%7 s)")
            .arg(inv.home)
            .arg(r.groups)
            .arg(r.books)
            .arg(r.articles)
            .arg(r.indexTitles)
            .arg(r.words)
            .arg(double(t.elapsed()) / 1000, 0, 'f', 1));
    return kExitOk;
}

int runExport(const Invocation& inv) {
    if (inv.args.size() != 2) throw CliError{kExitBadInput, QStringLiteral("usage: export DIR")};
    // The home is fully loaded first, with every book, since the whole corpus is written out. The
    // book count shown is the size of combo2idbook.
    const auto corpus = loadHome(inv.home);
    WritePreparedCorpus(*corpus, inv.args[1]);
    out(QStringLiteral("exported %1 books, %2 articles to %3")
            .arg(corpus->combo2idbook.size())
            .arg(corpus->allarticles.size())
            .arg(inv.args[1]));
    return kExitOk;
}

}  // namespace velmar::cli
