// velmar-cli bench load: the speed and memory of loading the whole corpus.
#include "tools/cli_common.h"
#include "tools/synthetic_corpus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace velmar::cli {

namespace {

// Resident memory of this process in bytes (Linux).
qint64 residentBytes() {
    // Reads the second field of /proc/self/statm, the count of resident pages, and multiplies it
    // by 4096; for a line "51234 6789 ..." that gives 6789 × 4096 = 27 807 744 bytes. Returns -1
    // when the file cannot be opened or holds fewer than two fields.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * 4096 : -1;
}

// Takes the vector by value so the caller's order is kept. An odd count gives the middle element;
// an even count averages the two middles, e.g. {3, 1, 4, 2} sorts to 1 2 3 4 and gives (2 + 3) / 2
// = 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int runBenchLoad(const Invocation& inv) {
    // args[0] is the command word; the next word must be "load". What remains is read as
    // option/value pairs.
    QStringList a = inv.args.mid(1);
    if (a.isEmpty() || a.takeFirst() != QLatin1String("load"))
        throw CliError{kExitBadInput, QStringLiteral("usage: bench load [--size-mb N] [--runs N] [--keep DIR]")};
    int sizeMb = 120;
    int runs = 5;
    QString keep;
    while (!a.isEmpty()) {
        const QString opt = a.takeFirst();
        if (a.isEmpty()) throw CliError{kExitBadInput, opt + QStringLiteral(" needs a value")};
        const QString val = a.takeFirst();
        // toInt yields 0 for text that is not a number, so "--runs x" is caught by the
        // positive-values check below.
        if (opt == QLatin1String("--size-mb"))
            sizeMb = val.toInt();
        else if (opt == QLatin1String("--runs"))
            runs = val.toInt();
        else if (opt == QLatin1String("--keep"))
            keep = val;
        else
            throw CliError{kExitBadInput, QStringLiteral("unknown option ") + opt};
    }
    if (sizeMb <= 0 || runs <= 0) throw CliError{kExitBadInput, QStringLiteral("sizes and runs must be positive")};

    QTemporaryDir tmp;
    // With --keep the corpus is written to that folder and stays there. Otherwise it goes to the
    // temporary folder, which is removed when tmp is destroyed at the end of the function.
    const QString home = keep.isEmpty() ? tmp.path() : keep;
    // The size in MB is shifted into bytes: 120 << 20 = 125 829 120. The fixed seed gives the same
    // corpus on every run. The returned byte count is what the MB/s and memory ratio are based on.
    const qint64 cacheBytes = writeSyntheticHome(home, qint64(sizeMb) << 20, 20261212);
    const double cacheMb = double(cacheBytes) / (1 << 20);

    // Memory: the first load in this process, against the resident size before it.
    const qint64 rssBefore = residentBytes();
    // The inner block destroys this first corpus before the timed runs, so its memory is measured
    // once and is gone before the loop starts.
    qint64 rssLoaded = 0;
    size_t articles = 0;
    {
        TCorpus corpus(home);
        corpus.LoadData2ComboBook();
        corpus.LoadAllBooks();
        rssLoaded = residentBytes() - rssBefore;
        articles = corpus.allarticles.size();
    }

    std::vector<double> seconds;
    // Each run builds a fresh corpus and loads the catalogue before the timer starts, so only
    // LoadAllBooks is timed. Its warnings are printed on every run.
    for (int r = 0; r < runs; ++r) {
        TCorpus corpus(home);
        corpus.LoadData2ComboBook();
        QElapsedTimer t;
        t.start();
        const QStringList problems = corpus.LoadAllBooks();
        seconds.push_back(double(t.nsecsElapsed()) / 1e9);
        for (const QString& p : problems) err(QStringLiteral("warning: ") + p);
    }
    const double med = median(seconds);
    out(QStringLiteral("cache files: %1 MB in %2 articles").arg(cacheMb, 0, 'f', 1).arg(articles));
    // The throughput is the cache size divided by the median time, e.g. 120 MB in 0.8 s prints 150
    // MB/s.
    out(QStringLiteral("LoadAllBooks median of %1 runs: %2 s, %3 MB/s")
            .arg(runs)
            .arg(med, 0, 'f', 3)
            .arg(cacheMb / med, 0, 'f', 0));
    // The ratio divides the resident growth by the cache bytes: 240 MB of growth over a 120 MB
    // cache prints 2.00.
    out(QStringLiteral("resident memory of the loaded corpus: %1 MB (%2 x the cache size)")
            .arg(double(rssLoaded) / (1 << 20), 0, 'f', 1)
            .arg(double(rssLoaded) / double(cacheBytes), 0, 'f', 2));
    return kExitOk;
}

}  // namespace velmar::cli
