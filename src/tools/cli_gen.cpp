// velmar-cli gen: a synthetic prepared-text corpus for benchmarks.
#include "editorial/corpus_generator.h"
#include "search/morph_compiler.h"
#include "tools/cli_common.h"

namespace velmar::cli {

int runGen(const Invocation& inv) {
    const QString usage = QStringLiteral("usage: gen [--chars N] [--seed S] [--books N] [--lexicon FILE] OUT");
    QStringList args = inv.args.mid(1);
    TGeneratorOptions o;
    // The lexicon path defaults to the VELMAR_LEXICON environment variable; --lexicon overrides
    // it.
    QString outDir, lexicon = qEnvironmentVariable("VELMAR_LEXICON");
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Takes the option's value, or throws the usage error when the option is the last
        // argument.
        auto value = [&]() {
            if (args.isEmpty()) throw CliError{kExitBadInput, usage};
            return args.takeFirst();
        };
        // The number parsers set ok to false on bad text, so "--books ten" ends in the usage
        // error. --lexicon and the output folder leave ok true.
        bool ok = true;
        if (a == QLatin1String("--chars"))
            o.chars = value().toLongLong(&ok);
        else if (a == QLatin1String("--seed"))
            o.seed = value().toUInt(&ok);
        else if (a == QLatin1String("--books"))
            o.books = value().toInt(&ok);
        else if (a == QLatin1String("--lexicon"))
            lexicon = value();
        else if (outDir.isEmpty() && !a.startsWith(QLatin1String("--")))
            outDir = a;
        else
            throw CliError{kExitBadInput, usage};
        if (!ok) throw CliError{kExitBadInput, usage};
    }
    if (outDir.isEmpty()) throw CliError{kExitBadInput, usage};
    // Each lexeme's word list is appended to the vocabulary. Without a lexicon, generation still
    // runs, with a warning on stderr.
    if (!lexicon.isEmpty())
        for (const QStringList& lexeme : ReadLexicon(lexicon)) o.vocabulary += lexeme;
    else
        err(QStringLiteral("warning: no --lexicon given: the words are made up"));
    const TGeneratorReport r = GenerateCorpus(o, outDir);
    out(QStringLiteral("generated %1 articles in %2 books, %3 characters of text, into %4")
            .arg(r.articles)
            .arg(r.books)
            .arg(r.chars)
            .arg(outDir));
    return kExitOk;
}

}  // namespace velmar::cli
