// velmar-cli commands of the morphological dictionary.
#include "common/errors.h"
#include "search/morph_compiler.h"
#include "search/morphology.h"
#include "tools/cli_common.h"

#include <QElapsedTimer>

namespace velmar::cli {

// Compiles a lexicon file into dictionary files under the output directory, then prints the
// compiler's counts, the files written and the time taken. It never reads the home.
int runMorphBuild(const Invocation& inv) {
    const QString usage = QStringLiteral("usage: morph-build --lexicon FILE --out DIR");
    QStringList args = inv.args.mid(1);
    QString lexicon, outDir;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        // Every option takes a value, so an option left last with nothing after it is a usage
        // error. A repeated option keeps its last value.
        if (args.isEmpty()) throw CliError{kExitBadInput, usage};
        if (a == QLatin1String("--lexicon"))
            lexicon = args.takeFirst();
        else if (a == QLatin1String("--out"))
            outDir = args.takeFirst();
        else
            throw CliError{kExitBadInput, usage};
    }
    if (lexicon.isEmpty() || outDir.isEmpty()) throw CliError{kExitBadInput, usage};

    QElapsedTimer t;
    t.start();
    const TMorphCompileReport r = CompileMorphologyFile(lexicon, outDir);
    out(QStringLiteral("lexemes: %1, forms: %2 (skipped %3), paradigms: %4").arg(r.lexemes).arg(r.forms).arg(r.skippedForms).arg(r.paradigms));
    out(QStringLiteral("dictionary automaton: %1 states in %2 cells, %3 bytes of annotations")
            .arg(r.commonStates)
            .arg(r.commonCells)
            .arg(r.annotationBytes));
    out(QStringLiteral("prediction automaton: depth %1, %2 states in %3 cells").arg(r.predictDepth).arg(r.predictStates).arg(r.predictCells));
    for (const QString& f : r.files) out(f);
    // Converts milliseconds to seconds with one decimal; for example, 2345 ms prints as 2.3 s.
    out(QStringLiteral("compiled in %1 s").arg(double(t.elapsed()) / 1000, 0, 'f', 1));
    return kExitOk;
}

int runMorph(const Invocation& inv) {
    if (inv.args.size() != 2) throw CliError{kExitBadInput, QStringLiteral("usage: morph WORD")};
    // The dictionary is opened from "data" appended straight to the home path. Each form found for
    // the word is printed on its own line.
    const auto phm = InitMorphology(inv.home + QStringLiteral("data"));
    for (const QString& f : GetMorphListForWord(phm.get(), inv.args[1])) out(f);
    return kExitOk;
}

}  // namespace velmar::cli
