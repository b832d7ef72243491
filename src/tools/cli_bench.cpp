// velmar-cli bench: speed and memory of the corpus loader, the tokenizer and
// the word index, on a synthetic corpus (the same for the same seed).
#include "editorial/corpus_generator.h"
#include "corpus/sqlite_database.h"
#include "editorial/corpus_import.h"
#include "shell/article_save.h"
#include "reading/article_page.h"
#include "search/morph_compiler.h"
#include "settings/parameters.h"
#include "search/morphology.h"
#include "search/local_data.h"
#include "search/reindex.h"
#include "search/term_index.h"
#include "search/tokenizer.h"
#include "search/word_index.h"
#include "tools/cli_common.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QRegularExpression>

#include "common/text_file.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>
#include <spawn.h>
#include <sys/wait.h>

// posix_spawn below passes this process's environment on to the child through environ.
extern char** environ;

#include <algorithm>
#include <functional>
#include <numeric>
#include <map>
#include <random>

namespace velmar::cli {

namespace {

// A fixed seed: the generated corpus and every random pick below come out the same on each run.
constexpr quint32 kSeed = 20261212;

// Heap bytes in use (glibc), the memory that the loaded records hold; unlike
// the resident size it is not hidden by memory freed earlier in the process.
qint64 heapInUse() {
    // uordblks is the bytes in allocated chunks and hblkhd the bytes in mapped blocks; their sum
    // is the heap in use.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// The vector is taken by value, so sorting leaves the caller's order alone. An even count averages
// the middle two: {1, 4, 2, 3} gives 2.5.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs body `runs` times (prepare before each run, untimed); median seconds.
double medianSeconds(int runs, const std::function<void()>& prepare, const std::function<void()>& body) {
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
        // prepare runs before the timer starts, so set-up work never counts toward a run.
        if (prepare) prepare();
        QElapsedTimer t;
        t.start();
        body();
        seconds.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    return median(seconds);
}

// Bytes to MiB with one decimal: 1572864 gives "1.5".
QString mb(double bytes) { return QString::number(bytes / (1 << 20), 'f', 1); }

struct Options {
    QString what;
    qint64 sizeMb = 0;
    qint64 chars = 0;
    // Every benchmark repeats five times unless --runs says otherwise; each figure is a median of
    // these runs.
    int runs = 5;
    QString keep;
    QString lexicon;
    QString reuse;  // a home kept by an earlier run with the same --chars
    QString only;   // run only the query of this label
    QString exportText;  // write the search texts and each query's strings here (for ripgrep)
};

Options parse(const Invocation& inv) {
    const QString usage = QStringLiteral(
        "usage: bench load|tokenize|reindex|index-load [--size-mb N] [--chars N] [--lexicon FILE] [--runs N] [--keep DIR]\n"
        "       bench morph --lexicon FILE [--runs N]\n"
        "       bench render [--chars N] [--lexicon FILE]\n"
        "       bench search --lexicon FILE [--chars N] [--runs N] [--keep DIR | --reuse DIR] [--only LABEL]\n"
        "                    [--export-text DIR]\n"
        "       bench bookmarks [--runs N] [--keep DIR]\n"
        "       bench collection [--runs N] [--chars N]\n"
        "       bench editor [--chars N] [--lexicon FILE] [--runs N] [--keep DIR]");
    // args[0] is the command name; after it is dropped, the first word is the benchmark and the
    // rest are option and value pairs.
    QStringList a = inv.args.mid(1);
    if (a.isEmpty()) throw CliError{kExitBadInput, usage};
    Options o;
    o.what = a.takeFirst();
    while (!a.isEmpty()) {
        const QString opt = a.takeFirst();
        // Every option takes a value, so an option as the last word is a usage error.
        if (a.isEmpty()) throw CliError{kExitBadInput, usage};
        const QString val = a.takeFirst();
        // ok starts true, so options taking a string can never fail the number check.
        bool ok = true;
        if (opt == QLatin1String("--size-mb"))
            o.sizeMb = val.toLongLong(&ok);
        else if (opt == QLatin1String("--chars"))
            o.chars = val.toLongLong(&ok);
        else if (opt == QLatin1String("--runs"))
            o.runs = val.toInt(&ok);
        else if (opt == QLatin1String("--keep"))
            o.keep = val;
        else if (opt == QLatin1String("--lexicon"))
            o.lexicon = val;
        else if (opt == QLatin1String("--reuse"))
            o.reuse = val;
        else if (opt == QLatin1String("--only"))
            o.only = val;
        else if (opt == QLatin1String("--export-text"))
            o.exportText = val;
        else
            throw CliError{kExitBadInput, usage};
        if (!ok) throw CliError{kExitBadInput, usage};
    }
    // runs must be positive, since every median needs at least one time.
    if (o.runs <= 0 || o.sizeMb < 0 || o.chars < 0) throw CliError{kExitBadInput, usage};
    return o;
}

// What makeHome reports about the home it built: cache file size, characters of text and article
// count.
struct SyntheticHome {
    qint64 cacheBytes = 0;
    qint64 textChars = 0;
    qint64 articles = 0;
};

// Runs velmar-cli in a child process, so that the heavy work of building a
// home stays out of the measured process. posix_spawn rather than QProcess:
// QProcess starts a helper thread, and a process that ever had a second
// thread pays for thread-safe allocation from then on, which would skew
// every figure below.
QString runChild(const QStringList& args) {
    // The child's standard output is redirected to a temporary file with dup2 onto fd 1 and read
    // back after the child exits, so there is no pipe to drain while waiting.
    QTemporaryFile output;
    if (!output.open()) throw CliError{kExitFailure, QStringLiteral("cannot create a temporary file")};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output.handle(), 1);
    // argv[0] is this program's own path, so the child runs the same binary with the given
    // subcommand. storage keeps the bytes alive until posix_spawn returns.
    std::vector<QByteArray> storage{QCoreApplication::applicationFilePath().toLocal8Bit()};
    for (const QString& a : args) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& b : storage) argv.push_back(b.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // A failed spawn, a failed wait, death by a signal or a non-zero exit all throw, naming the
    // subcommand.
    if (spawned != 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw CliError{kExitFailure, args.value(0) + QStringLiteral(" failed in a child process")};
    output.seek(0);
    return QString::fromUtf8(output.readAll());
}

// A generated corpus (the same for the same seed) imported into home, as a
// reader's home is built: catalogue, cache files and word index.
SyntheticHome makeHome(const QString& home, const Options& o, qint64 defaultChars) {
    // About 5 MB of cache files hold a million characters of text.
    const qint64 chars = o.chars > 0 ? o.chars : o.sizeMb > 0 ? o.sizeMb * 206'000 : defaultChars;
    const QString source = home + QStringLiteral("/prepared");
    QStringList gen{QStringLiteral("gen"), QStringLiteral("--chars"), QString::number(chars), QStringLiteral("--seed"),
                    QString::number(kSeed)};
    if (!o.lexicon.isEmpty()) gen << QStringLiteral("--lexicon") << o.lexicon;
    // gen prints a summary that is parsed below; "gen << source" appends the output folder as its
    // last argument.
    const QString generated = runChild(gen << source);
    // The prepared source is imported into home, as a reader's home is built, and then deleted.
    runChild({QStringLiteral("--home"), home, QStringLiteral("import"), source});
    QDir(source).removeRecursively();

    SyntheticHome r;
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("generated (\\d+) articles in \\d+ books, (\\d+) characters")).match(generated);
    r.articles = m.captured(1).toLongLong();
    r.textChars = m.captured(2).toLongLong();
    // cacheBytes sums the book_*.zvbook files in home/data; throughput figures are measured
    // against this size.
    for (const QFileInfo& f : QDir(home + QStringLiteral("/data")).entryInfoList({QStringLiteral("book_*.zvbook")}, QDir::Files))
        r.cacheBytes += f.size();
    out(QStringLiteral("generated corpus: %1 articles, %2 M characters of text, %3 MB of cache files%4")
            .arg(r.articles)
            .arg(double(r.textChars) / 1e6, 0, 'f', 1)
            .arg(mb(double(r.cacheBytes)))
            .arg(o.lexicon.isEmpty() ? QStringLiteral(" (made-up words: give --lexicon for real ones)") : QString()));
    return r;
}

std::unique_ptr<TCorpus> openCorpus(const QString& home) {
    auto c = std::make_unique<TCorpus>(home);
    // Catalogue first, then the books, as the program opens a home.
    c->LoadData2ComboBook();
    c->LoadAllBooks();
    return c;
}

int benchLoad(const QString& home, const Options& o) {
    const SyntheticHome r = makeHome(home, o, 120 * 206'000);
    // Memory: what the loaded corpus holds on the heap.
    const qint64 before = heapInUse();
    qint64 loaded = 0;
    {
        // Memory is measured once, in a scope of its own, so this corpus is freed before the timed
        // runs; the figure is the heap difference across the load.
        auto c = openCorpus(home);
        loaded = heapInUse() - before;
    }
    std::unique_ptr<TCorpus> c;
    const double s = medianSeconds(
        o.runs,
        [&] {
            // Construction and the catalogue are set up untimed before each run, so only
            // LoadAllBooks is measured.
            c = std::make_unique<TCorpus>(home);
            c->LoadData2ComboBook();
        },
        [&] { c->LoadAllBooks(); });
    out(QStringLiteral("LoadAllBooks: median %1 s of %2 runs, %3 MB/s")
            .arg(s, 0, 'f', 3)
            .arg(o.runs)
            .arg(double(r.cacheBytes) / (1 << 20) / s, 0, 'f', 0));
    out(QStringLiteral("memory of the loaded corpus: %1 MB, %2 x the cache size")
            .arg(mb(double(loaded)))
            .arg(double(loaded) / double(r.cacheBytes), 0, 'f', 2));
    return kExitOk;
}

int benchTokenize(const QString& home, const Options& o) {
    makeHome(home, o, 30'000'000);
    auto c = openCorpus(home);
    qint64 chars = 0;
    // chars counts UTF-16 units; it is doubled below to give bytes of text.
    for (const auto& a : c->allarticles) chars += a->parcont1.size();
    const struct {
        const char* what;
        // dup false gives words in text order, as queries use; dup true gives sorted distinct
        // words, as reindexing uses.
        TGetWordsFlags flags;
    } variants[] = {
        {"GetWords, words in text order (queries)", {.dup = false, .ignore_braces = true}},
        {"GetWords, sorted distinct words (reindexing)", {.dup = true, .ignore_braces = true}},
    };
    for (const auto& v : variants) {
        const double s = medianSeconds(o.runs, nullptr, [&] {
            // Results are discarded; only the tokenising is timed, over every article.
            for (const auto& a : c->allarticles) GetWords(a->parcont1, v.flags);
        });
        out(QStringLiteral("%1: median %2 s of %3 runs for %4 MB of UTF-16 text, %5 MB/s")
                .arg(QLatin1String(v.what))
                .arg(s, 0, 'f', 3)
                .arg(o.runs)
                .arg(mb(double(chars) * 2))
                .arg(double(chars) * 2 / (1 << 20) / s, 0, 'f', 0));
    }
    return kExitOk;
}

int benchReindex(const QString& home, const Options& o) {
    makeHome(home, o, 30'000'000);
    std::unique_ptr<TCorpus> c;
    TWordsIndex index;
    QString message;
    // The corpus is reopened untimed before each run, so every reindex starts from a freshly
    // loaded state; message is the last run's.
    const double s = medianSeconds(o.runs, [&] { c = openCorpus(home); }, [&] { message = FullReindex(*c, index); });
    out(QStringLiteral("full reindex (index and cache files saved): median %1 s of %2 runs; %3")
            .arg(s, 0, 'f', 2)
            .arg(o.runs)
            .arg(message));
    return kExitOk;
}

int benchIndexLoad(const QString& home, const Options& o) {
    makeHome(home, o, 30'000'000);  // imported, so the index is there
    const auto c = openCorpus(home);
    std::unique_ptr<TWordsIndex> index;
    const double s = medianSeconds(
        o.runs, [&] { index = std::make_unique<TWordsIndex>(); },
        [&] { index->LoadIndexFromDir(c->folders.idx()); });
    out(QStringLiteral("LoadIndexFromDir: median %1 s of %2 runs, %3 words")
            .arg(s, 0, 'f', 3)
            .arg(o.runs)
            .arg(index->wordCount()));
    return kExitOk;
}

void compileInChild(const QString& lexicon, const QString& folder, bool quiet = false) {
    const QString report = runChild({QStringLiteral("morph-build"), QStringLiteral("--lexicon"), lexicon, QStringLiteral("--out"), folder});
    if (quiet) return;
    // Each line of the child's report is indented by two blanks; quiet drops the report
    // altogether.
    for (const QString& line : report.split(u'\n', Qt::SkipEmptyParts)) out(QStringLiteral("  ") + line);
}

int benchMorph(const Options& o) {
    if (o.lexicon.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("bench morph needs --lexicon FILE")};
    QTemporaryDir tmp;
    const QString folder = tmp.path() + QStringLiteral("/morph");
    // The lexicon is also read in this process, for the lookup words and the quality checks below.
    const std::vector<QStringList> lexemes = ReadLexicon(o.lexicon);

    // Compiling runs in a process of its own, as it does for a real home, so
    // its gigabytes of short-lived allocations do not skew the lookups below.
    QElapsedTimer t;
    t.start();
    out(QStringLiteral("compile:"));
    compileInChild(o.lexicon, folder);
    out(QStringLiteral("  %1 s in all").arg(double(t.elapsed()) / 1000, 0, 'f', 1));

    std::unique_ptr<TphpMorphy> phm;
    // The previous instance is reset untimed, so its destruction is not timed with the next open.
    const double open = medianSeconds(o.runs, [&] { phm.reset(); }, [&] { phm = std::make_unique<TphpMorphy>(folder); });
    out(QStringLiteral("open: median %1 ms of %2 runs").arg(open * 1000, 0, 'f', 1).arg(o.runs));

    // Lookups: dictionary forms and unknown words (dictionary forms with a changed letter) in equal parts.
    std::mt19937 rng(kSeed);
    QStringList words;
    const QString letters = QStringLiteral("АБВГДЕЖЗИКЛМНОПРСТУФХЦЧШЩЫЭЮЯ");
    // 100,000 words: even i keeps a dictionary form, and odd i (when longer than 2) replaces one
    // letter at a position below size − 1, so the last letter is never changed.
    for (int i = 0; i < 100000; ++i) {
        const QStringList& l = lexemes[rng() % lexemes.size()];
        QString w = l[qsizetype(rng() % quint32(l.size()))];
        if (i % 2 && w.size() > 2) w[qsizetype(rng() % quint32(w.size() - 1))] = letters[qsizetype(rng() % quint32(letters.size()))];
        words << w;
    }
    const double lookups = medianSeconds(o.runs, nullptr, [&] {
        for (const QString& w : std::as_const(words)) GetMorphListForWord(phm.get(), w);
    });
    out(QStringLiteral("GetMorphListForWord: median %1 s of %2 runs for %3 words, %4 words/s")
            .arg(lookups, 0, 'f', 3).arg(o.runs).arg(words.size()).arg(double(words.size()) / lookups, 0, 'f', 0));

    // Quality: does every form of a lexeme give back all of the lexeme's forms?
    int complete = 0;
    // At most 1000 lexemes, chosen by shuffling all indexes with the same generator; the choice
    // therefore also depends on the draws made above.
    const int sample = std::min<int>(1000, int(lexemes.size()));
    std::vector<size_t> picks(lexemes.size());
    std::iota(picks.begin(), picks.end(), 0);
    std::shuffle(picks.begin(), picks.end(), rng);
    for (int i = 0; i < sample; ++i) {
        const QStringList& l = lexemes[picks[size_t(i)]];
        bool all = true;
        for (const QString& f : l) {
            const QStringList got = phm->GetAllMorphs(f);
            // got must be sorted in wordLess order for binary_search. A lexeme counts only when
            // every one of its forms gives back every other form.
            for (const QString& g : l) all = all && std::binary_search(got.begin(), got.end(), g, wordLess);
        }
        complete += all;
    }
    out(QStringLiteral("lexemes whose every form gives back all their forms: %1 of %2 (%3 %)")
            .arg(complete).arg(sample).arg(100.0 * complete / sample, 0, 'f', 1));

    // Prediction: leave 1000 lexemes out of a compile and see what their forms recover.
    std::vector<QStringList> kept;
    std::vector<QStringList> left;
    // At most 1000 lexemes, and never more than half, are left out. The first leaveOut shuffled
    // picks are the ones left out, so they overlap the quality sample above.
    const size_t leaveOut = std::min<size_t>(1000, lexemes.size() / 2);
    for (size_t i = 0; i < picks.size(); ++i) (i < leaveOut ? left : kept).push_back(lexemes[picks[i]]);
    const QString heldFolder = tmp.path() + QStringLiteral("/held");
    QStringList keptLines;
    for (const QStringList& l : kept) keptLines << l.join(u' ');
    const QString keptFile = tmp.path() + QStringLiteral("/kept.txt");
    // The kept lexemes are written one per line, with their forms joined by blanks, and compiled
    // quietly into a second folder.
    writeFileAtomically(keptFile, keptLines.join(u'\n').toUtf8());
    compileInChild(keptFile, heldFolder, /*quiet=*/true);
    const TphpMorphy held(heldFolder);
    qint64 wanted = 0, recovered = 0, unknown = 0;
    for (const QStringList& l : left) {
        for (const QString& f : l) {
            // Forms the held dictionary already knows are skipped, so only unknown forms measure
            // the prediction.
            if (held.isDictionaryWord(f)) continue;  // a form the other lexemes hold too
            ++unknown;
            const QStringList got = held.GetAllMorphs(f);
            for (const QString& g : l) {
                ++wanted;
                recovered += std::binary_search(got.begin(), got.end(), g, wordLess);
            }
        }
    }
    out(QStringLiteral("prediction on %1 forms of %2 left-out lexemes: %3 % of their lexemes' forms recovered")
            .arg(unknown).arg(left.size()).arg(wanted ? 100.0 * double(recovered) / double(wanted) : 0.0, 0, 'f', 1));
    return kExitOk;
}

int benchRender(const Options& o) {
    // A generated corpus, imported as a reader's home is.
    QTemporaryDir tmp;
    // With --keep the home stays after the run; otherwise it lives in tmp and is removed when tmp
    // goes out of scope.
    const QString home = o.keep.isEmpty() ? tmp.path() : o.keep;
    makeHome(home, o, 3'000'000);
    const auto c = openCorpus(home);
    TZvParameters params;
    const TRenderContext ctx{*c, params};

    // 1000 articles spread over the corpus, each with three of its own words marked.
    const size_t n = std::min<size_t>(1000, c->allarticles.size());
    std::vector<double> micros;
    qint64 hits = 0;
    for (size_t i = 0; i < n; ++i) {
        // Index i·size/n spreads the picks evenly: with 5000 articles and n = 1000, every fifth
        // article is rendered.
        const TZvSearchArticle& a = *c->allarticles[i * c->allarticles.size() / n];
        const QStringList words = GetWords(a.parcont1, {.dup = true, .ignore_braces = true});
        QStringList three;
        // The step is a third of the word count (at least 1). Example: nine words give indexes 0,
        // 3 and 6; fewer than three words give just those words.
        for (qsizetype k = 0; k < words.size() && three.size() < 3; k += std::max<qsizetype>(1, words.size() / 3))
            three << words[k];
        const QStringList list = MakeHighlightWordsList(three);
        QElapsedTimer t;
        t.start();
        // Only BuildArticlePage is timed, per article, and the median is taken over the articles
        // rather than over runs.
        const THighlightResult r = BuildArticlePage(a, ctx, list, true, true);
        micros.push_back(double(t.nsecsElapsed()) / 1000);
        hits += r.count;
    }
    out(QStringLiteral("render and highlight one article: median %1 ms over %2 articles (%3 hits in all)")
            .arg(median(micros) / 1000, 0, 'f', 3)
            .arg(n)
            .arg(hits));
    return kExitOk;
}

// Brace initialisation fills fields in order (label, all, any, none, phrase, regex, morph), which
// is how the query table below is written.
struct BenchQuery {
    QString label{};
    QString all{}, any{}, none{}, phrase{}, regex{};
    bool morph = false;
};

int benchSearch(const QString& home, const Options& o) {
    if (o.lexicon.isEmpty()) throw CliError{kExitBadInput, QStringLiteral("bench search needs --lexicon FILE")};
    // A home kept by an earlier run spares the minutes of generating and
    // importing when only the search has changed (profiling, comparisons).
    if (o.reuse.isEmpty()) {
        // With --reuse the home from an earlier run is used as it stands, its compiled morphology
        // included.
        makeHome(home, o, 30'000'000);
        compileInChild(o.lexicon, home + QStringLiteral("/data/morph"), /*quiet=*/true);
    }
    const auto c = openCorpus(home);
    const auto phm = InitMorphology(c->folders.data());
    TZvParameters params;
    // The reader searches with its word index loaded: every search marks the
    // words of the articles it finds.
    TWordsIndex index;
    index.LoadIndexFromDir(c->folders.idx());

    // Query words taken from the corpus itself, by frequency, so every query finds something.
    QHash<QString, int> freq;
    // Frequencies come from the first 2000 articles; only words of at least four characters that
    // do not start with a digit are counted.
    for (size_t i = 0; i < std::min<size_t>(2000, c->allarticles.size()); ++i)
        for (const QString& w : GetWords(c->allarticles[i]->parcont1, {.ignore_braces = true}))
            if (w.size() >= 4 && !w.front().isDigit()) ++freq[w];
    std::vector<std::pair<int, QString>> ranked;
    // Counts are negated so that an ascending sort puts the most frequent first, with ties ordered
    // by word.
    for (auto it = freq.cbegin(); it != freq.cend(); ++it) ranked.emplace_back(-it.value(), it.key());
    std::sort(ranked.begin(), ranked.end());
    // The index is clamped to the last entry, so w(40) on fewer than 41 words gives the rarest
    // word.
    auto w = [&](size_t i) { return ranked[std::min(i, ranked.size() - 1)].second.toLower(); };
    const QStringList twoWords = GetWords(c->allarticles[c->allarticles.size() / 2]->parcont1, {.ignore_braces = true});
    // The phrase is the first two words of the middle article, lower-cased, or w(0) when that
    // article has fewer than two.
    const QString phrase = twoWords.size() >= 2 ? (twoWords[0] + u' ' + twoWords[1]).toLower() : w(0);

    const std::vector<BenchQuery> queries = {
        {QStringLiteral("plain, frequent"), w(0)},
        {QStringLiteral("plain, rarer"), w(40)},
        {QStringLiteral("two words"), w(1) + u' ' + w(2)},
        {QStringLiteral("bracketed"), u'[' + w(3) + u']'},
        {QStringLiteral("bracket at the start"), u'[' + w(4)},
        {QStringLiteral("alternatives"), w(5) + u'|' + w(6)},
        {QStringLiteral("nearness"), w(0) + u'_' + w(1)},
        {QStringLiteral("parentheses"), u'(' + w(2) + u'|' + w(3) + QStringLiteral(") ") + w(0)},
        {QStringLiteral("plain, morphology"), w(0), {}, {}, {}, {}, true},
        {QStringLiteral("rarer, morphology"), w(40), {}, {}, {}, {}, true},
        {QStringLiteral("two words, morphology"), w(1) + u' ' + w(2), {}, {}, {}, {}, true},
        {QStringLiteral("alternatives, morphology"), w(5) + u'|' + w(6), {}, {}, {}, {}, true},
        {QStringLiteral("nearness, morphology"), w(0) + u'_' + w(1), {}, {}, {}, {}, true},
        {QStringLiteral("all and any"), w(0), w(7) + u' ' + w(8)},
        {QStringLiteral("all and none"), w(0), {}, w(1)},
        {QStringLiteral("any only"), {}, w(9) + u' ' + w(10)},
        {QStringLiteral("exact phrase"), {}, {}, {}, phrase},
        {QStringLiteral("all and phrase, morphology"), w(0), {}, {}, phrase, {}, true},
        {QStringLiteral("regular expression"), w(0), {}, {}, {}, w(0).toUpper() + QStringLiteral(".{0,40}") + w(1).toUpper()},
        {QStringLiteral("all, any, none, morphology"), w(2), w(3) + u' ' + w(4), w(5), {}, {}, true},
    };

    // For scripts/bench-vs-ripgrep.sh: every article's search text, one line
    // each, in a UTF-8 file per book, and per query the strings a search for
    // it looks for (words, forms, phrase), one per line.
    if (!o.exportText.isEmpty()) {
        QDir().mkpath(o.exportText + QStringLiteral("/text"));
        std::map<qint32, QByteArray> books;
        for (const auto& a : c->allarticles) {
            QString line = a->parcontU;
            line.replace(u'\r', u' ');
            line.replace(u'\n', u' ');
            // Line breaks become blanks, so each article is one line; std::map writes the books in
            // id order.
            books[a->id_book] += line.toUtf8() + '\n';
        }
        for (const auto& [id, bytes] : books)
            writeFileAtomically(o.exportText + QStringLiteral("/text/book_%1.txt").arg(id), bytes);
        QByteArray list;
        int n = 0;
        for (const BenchQuery& q : queries) {
            TLocalData ld(*c, params, &index, q.morph ? phm.get() : nullptr);
            ld.MorphSearch = q.morph;
            ld.SetAllWordsSrch(q.all);
            ld.SetAnyWords(q.any);
            ld.SetExceptWords(q.none);
            ld.SetExactPhrase(q.phrase);
            // These are the strings the search object derived from the query, forms included when
            // morphology is on; brackets are stripped and empty and repeated strings dropped.
            QStringList strings = ld.SearchAllWordsList + ld.SearchAnyWordsList + ld.SearchExceptWordsList;
            if (!ld.FSearchExactPhrase.isEmpty()) strings << ld.FSearchExactPhrase;
            for (QString& w : strings) {
                w = w.trimmed();
                w.remove(u'[');
                w.remove(u']');
            }
            strings.removeAll(QString());
            strings.removeDuplicates();
            // Files are numbered query_01.txt and on. A regex query writes the expression itself
            // and is marked "regex" in queries.tsv, whose columns are file, kind and label,
            // separated by tabs.
            const QString file = QStringLiteral("query_%1.txt").arg(++n, 2, 10, QLatin1Char('0'));
            const bool regex = !q.regex.isEmpty();
            writeFileAtomically(o.exportText + u'/' + file, ((regex ? QStringList{q.regex} : strings).join(u'\n') + u'\n').toUtf8());
            list += (file + u'\t' + (regex ? QStringLiteral("regex") : QStringLiteral("fixed")) + u'\t' + q.label + u'\n').toUtf8();
        }
        writeFileAtomically(o.exportText + QStringLiteral("/queries.tsv"), list);
        out(QStringLiteral("exported the search texts and %1 queries to %2").arg(n).arg(o.exportText));
    }

    // The term index: made ready as the first search would, then its parts timed.
    const QString termFile = TTermIndex::fileName(c->folders.idx());
    // Checked before Prepare, so the message can say whether the first Prepare found a saved index
    // or built one.
    const bool hadFile = QFileInfo::exists(termFile);
    {
        QElapsedTimer t;
        t.start();
        TArticleSet changed;
        index.terms.Prepare(*c, changed);
        out(QStringLiteral("term index %1 in %2 s: %3 terms over %4 articles")
                .arg(hadFile ? QStringLiteral("ready") : QStringLiteral("built and saved"))
                .arg(double(t.elapsed()) / 1000, 0, 'f', 2)
                .arg(index.terms.termCount())
                .arg(index.terms.articleCount()));
    }
    {
        // Before every search the index checks that no article's text changed since it was indexed.
        TArticleSet changed;
        // After the first Prepare the index is ready, so these runs time only the check of every
        // article's text.
        const double check = medianSeconds(o.runs, nullptr, [&] { index.terms.Prepare(*c, changed); });
        out(QStringLiteral("term index: the check of every article's text before a search %1 ms").arg(check * 1000, 0, 'f', 2));
    }
    qint64 cacheBytes = 0;
    for (const QFileInfo& f : QDir(c->folders.data()).entryInfoList({QStringLiteral("book_*.zvbook")}, QDir::Files))
        cacheBytes += f.size();
    const qint64 termBytes = QFileInfo(termFile).size();
    if (o.only.isEmpty()) {
        TTermIndex probe;
        // Skipped when --only is given; at most three runs each, since every run is a full build
        // or load.
        const double build = medianSeconds(std::min(o.runs, 3), nullptr, [&] { probe.Build(*c); });
        const double load = medianSeconds(std::min(o.runs, 3), nullptr, [&] { probe.Load(c->folders.idx(), *c); });
        out(QStringLiteral("term index: build %1 s, load %2 s; terms.dat %3 MB = %4 of the %5 MB of cache files")
                .arg(build, 0, 'f', 2)
                .arg(load, 0, 'f', 3)
                .arg(mb(double(termBytes)))
                .arg(double(termBytes) / double(std::max<qint64>(1, cacheBytes)), 0, 'f', 3)
                .arg(mb(double(cacheBytes))));
    }

    out(QStringLiteral("%1 queries over %2 articles, median of %3 runs each (the results and list rows included; "
                          "+variants: also the word marks and spelling variants of an open variants panel):")
            .arg(queries.size())
            .arg(c->allarticles.size())
            .arg(o.runs));
    out(QStringLiteral("    index       scan    ratio  results  +variants"));
    std::vector<double> indexTimes, ratios, variantTimes;
    double worst = 0;
    for (const BenchQuery& q : queries) {
        if (!o.only.isEmpty() && q.label != o.only) continue;
        qsizetype found[3] = {0, 0, 0};
        double seconds[3] = {0, 0, 0};
        // 0: the index, 1: the scan, 2: the index with the variants panel open.
        for (int path = 0; path < 3; ++path) {
            // One search object per path, used again for every run, as a
            // search panel uses its own.
            TLocalData ld(*c, params, &index, q.morph ? phm.get() : nullptr);
            // Path 1 detaches the term index, so the search scans the texts instead.
            if (path == 1) ld.UseTermIndex(nullptr);
            // The same search object serves every run of a path; each run re-initialises and
            // clears it first.
            seconds[path] = medianSeconds(o.runs, nullptr, [&] {
                ld.PreSearchInit();
                ld.ClearSearchResults();
                ld.MorphSearch = q.morph;
                ld.SetAllWordsSrch(q.all);
                ld.InitialSrchString = q.all;
                ld.SetAnyWords(q.any);
                ld.SetExceptWords(q.none);
                ld.SetExactPhrase(q.phrase);
                ld.RegExpSearchString = q.regex;
                ld.ReadBookIDInformation(c->combo2idbook);
                ld.ExecuteSearchOverContent();
                // found is the number of rows the result list got, compared below between index
                // and scan.
                found[path] = ld.PutSearchInListBox().size();
                if (path == 2) {
                    // As the panel does: the words it highlights, then the variants.
                    ld.SearchAllWordsList += ld.SearchAnyWordsList;
                    if (!ld.FSearchExactPhrase.isEmpty()) ld.SearchAllWordsList << ld.FSearchExactPhrase;
                    sortUniqueWords(ld.SearchAllWordsList);
                    ld.GetIDWords(ld.SearchAllWordsList);
                    ld.ConstructWordVarList();
                }
            });
        }
        QString text = q.all;
        if (!q.any.isEmpty()) text += QStringLiteral(" | any: ") + q.any;
        if (!q.none.isEmpty()) text += QStringLiteral(" | none: ") + q.none;
        if (!q.phrase.isEmpty()) text += QStringLiteral(" | phrase: ") + q.phrase;
        if (!q.regex.isEmpty()) text += QStringLiteral(" | regex: ") + q.regex;
        // Scan time over index time, with a floor of 1e-9 s to avoid dividing by zero. Example: 2
        // ms by index and 150 ms by scan give 75.0x.
        const double ratio = seconds[1] / std::max(seconds[0], 1e-9);
        out(QStringLiteral("  %1 ms %2 ms %3x %4  %5 ms  %6: %7%8")
                .arg(seconds[0] * 1000, 7, 'f', 2)
                .arg(seconds[1] * 1000, 7, 'f', 1)
                .arg(ratio, 6, 'f', 1)
                .arg(found[0], 6)
                .arg(seconds[2] * 1000, 7, 'f', 2)
                .arg(q.label, text)
                .arg(found[0] != found[1] ? QStringLiteral("  (the scan found %1!)").arg(found[1]) : QString()));
        indexTimes.push_back(seconds[0]);
        variantTimes.push_back(seconds[2]);
        if (!o.only.isEmpty()) {
            // One query asked for: where its index time goes, step by step.
            TLocalData ld(*c, params, &index, q.morph ? phm.get() : nullptr);
            std::vector<double> steps[6];
            for (int r = 0; r < o.runs; ++r) {
                QElapsedTimer t;
                t.start();
                // lap records milliseconds since the last lap and restarts the timer. Slot 5 holds
                // the clear step, which is why the format string prints %6 second.
                auto lap = [&](int step) {
                    steps[step].push_back(double(t.nsecsElapsed()) / 1e6);
                    t.restart();
                };
                ld.PreSearchInit();
                lap(0);
                ld.ClearSearchResults();
                lap(5);
                ld.MorphSearch = q.morph;
                ld.SetAllWordsSrch(q.all);
                ld.SetAnyWords(q.any);
                ld.SetExceptWords(q.none);
                ld.SetExactPhrase(q.phrase);
                ld.RegExpSearchString = q.regex;
                ld.ReadBookIDInformation(c->combo2idbook);
                lap(1);
                ld.ExecuteSearchOverContent();
                lap(2);
                ld.PutSearchInListBox();
                lap(3);
                ld.GetIDWords(ld.SearchAllWordsList);
                ld.ConstructWordVarList();
                lap(4);
            }
            out(QStringLiteral("  steps (median ms): prepare %1, clear %6, query %2, search %3, list %4, variants %5")
                    .arg(median(steps[0]), 0, 'f', 2)
                    .arg(median(steps[1]), 0, 'f', 2)
                    .arg(median(steps[2]), 0, 'f', 2)
                    .arg(median(steps[3]), 0, 'f', 2)
                    .arg(median(steps[4]), 0, 'f', 2)
                    .arg(median(steps[5]), 0, 'f', 2));
        }
        ratios.push_back(ratio);
        // The regular expression query is left out of the slowest index time, as the summary line
        // says.
        if (q.regex.isEmpty()) worst = std::max(worst, seconds[0]);
    }
    // Both vectors stay empty when --only names no label, and the summaries are then skipped.
    if (!indexTimes.empty())
        out(QStringLiteral("index: median %1 ms, slowest %2 ms (the regular expression aside); ratio to the scan: median %3x, smallest %4x")
                .arg(median(indexTimes) * 1000, 0, 'f', 2)
                .arg(worst * 1000, 0, 'f', 2)
                .arg(median(ratios), 0, 'f', 1)
                .arg(*std::min_element(ratios.begin(), ratios.end()), 0, 'f', 1));
    if (!variantTimes.empty())
        out(QStringLiteral("index with the variants panel open: median %1 ms, slowest %2 ms")
                .arg(median(variantTimes) * 1000, 0, 'f', 2)
                .arg(*std::max_element(variantTimes.begin(), variantTimes.end()) * 1000, 0, 'f', 2));
    return kExitOk;
}

// The editors' database: loading the corpus from it against loading the
// cache files, and one article saved from the editor with its reindex.
int benchEditor(const QString& home, const Options& o) {
    const bool reuse = !o.reuse.isEmpty();
    // With --reuse nothing is generated; only cacheBytes is measured again, and the article and
    // character counts stay 0.
    SyntheticHome r = reuse ? SyntheticHome{} : makeHome(home, o, 30'000'000);
    if (reuse)
        for (const QFileInfo& f : QDir(home + QStringLiteral("/data")).entryInfoList({QStringLiteral("book_*.zvbook")}, QDir::Files))
            r.cacheBytes += f.size();
    const QString file = home + QStringLiteral("/zv.sqlite");
    // Without --reuse the database is created and filled from the cache files; with it, zv.sqlite
    // must already be in the home.
    if (!reuse) {
        QString problem;
        auto source = openCorpus(home);
        if (!TSqliteDatabase::Create(file, problem)) throw CliError{kExitFailure, problem};
        auto db = TSqliteDatabase::Open(file, problem);
        if (!db) throw CliError{kExitFailure, problem};
        QElapsedTimer t;
        t.start();
        db->ImportCorpus(*source);
        out(QStringLiteral("database: %1 MB after importing %2 articles in %3 s")
                .arg(mb(double(QFileInfo(file).size())))
                .arg(source->allarticles.size())
                .arg(double(t.elapsed()) / 1000, 0, 'f', 1));
    }

    std::unique_ptr<TCorpus> c;
    // Makes a new corpus. For database mode, the use_bd_cmd marker is created for the attach and
    // removed right after it, even when the attach reports a problem.
    auto fresh = [&](bool database) {
        c.reset();
        c = std::make_unique<TCorpus>(home);
        if (database) {
            QFile marker(home + QStringLiteral("/use_bd_cmd"));
            if (!marker.open(QIODevice::WriteOnly)) throw CliError{kExitFailure, QStringLiteral("cannot write use_bd_cmd")};
            const QString problem = AttachEditorialDatabase(*c);
            QFile::remove(home + QStringLiteral("/use_bd_cmd"));
            if (!problem.isEmpty()) throw CliError{kExitFailure, problem};
        }
        c->LoadData2ComboBook();
    };
    // The two loads take turns, so that a change in the machine's load
    // reaches both; the process's CPU time beside the wall time, which the
    // waits for a core stretch on a shared machine.
    auto cpuNow = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    std::vector<double> cacheWall, cacheCpu, rowsWall, rowsCpu;
    auto timed = [&](std::vector<double>& wall, std::vector<double>& cpu, const std::function<void()>& body) {
        QElapsedTimer t;
        t.start();
        const double cpuStart = cpuNow();
        body();
        cpu.push_back(cpuNow() - cpuStart);
        wall.push_back(double(t.nsecsElapsed()) / 1e9);
    };
    qint64 rows = 0;
    // The two loads alternate within each run, so a change in the machine's load affects both
    // equally.
    for (int run = 0; run < o.runs; ++run) {
        fresh(false);
        timed(cacheWall, cacheCpu, [&] { c->LoadAllBooks(); });
        fresh(true);
        timed(rowsWall, rowsCpu, [&] {
            TRecordList<TZvSearchArticle> all;
            rows = static_cast<TSqliteDatabase*>(c->database)->ReadAllArticles(all);
            // The rows replace the corpus's article list, as a load from the database would.
            c->allarticles = std::move(all);
        });
    }
    const double cache = median(cacheWall), fromRows = median(rowsWall);
    // The attach and the catalogue are prepared untimed; the timed part is LoadAllBooks in
    // database mode.
    const double start = medianSeconds(o.runs, [&] { fresh(true); }, [&] { c->LoadAllBooks(); });
    out(QStringLiteral("load from the cache files (LoadAllBooks): median %1 s wall, %4 s CPU of %2 runs, %3 MB/s")
            .arg(cache, 0, 'f', 3)
            .arg(o.runs)
            .arg(double(r.cacheBytes) / (1 << 20) / cache, 0, 'f', 0)
            .arg(median(cacheCpu), 0, 'f', 3));
    out(QStringLiteral("load every article row from the database: median %1 s wall, %4 s CPU (%2 rows), "
                       "%3 x the cache files' wall time, %5 x their CPU time")
            .arg(fromRows, 0, 'f', 3)
            .arg(rows)
            .arg(fromRows / cache, 0, 'f', 2)
            .arg(median(rowsCpu), 0, 'f', 3)
            .arg(median(rowsCpu) / median(cacheCpu), 0, 'f', 2));
    out(QStringLiteral("start in database mode (catalogue and index list from the database, articles from the cache): "
                       "median %1 s, %2 x the cache files")
            .arg(start, 0, 'f', 3)
            .arg(start / cache, 0, 'f', 2));

    // Saving: a corpus and its word index as the program has them.
    fresh(true);
    c->LoadAllBooks();
    TWordsIndex index;
    index.LoadIndexFromDir(c->folders.idx());
    // Called before the first save, so no save's time includes index loading.
    index.WaitLoaded();
    std::mt19937 rng(kSeed);
    std::vector<double> seconds, cpu;
    // There are at least 20 saves, whatever --runs says.
    const int saves = std::max(o.runs, 20);
    for (int i = 0; i < saves; ++i) {
        Q_UNUSED(i);
        TZvSearchArticle& a = *c->allarticles[size_t(rng() % c->allarticles.size())];
        // A word the index has not seen: every save gives out a new id.
        const QString text = a.parcont1 + QStringLiteral(" зельморан%1").arg(index.MaxID);
        QElapsedTimer t;
        t.start();
        const double cpuStart = cpuNow();
        const TArticleSaveResult saved = SaveArticleText(*c, index, a.Fid, text, a.versiondate, true);
        cpu.push_back(cpuNow() - cpuStart);
        seconds.push_back(double(t.nsecsElapsed()) / 1e9);
        // Any problem text fails the benchmark, even when the article was saved.
        if (!saved.saved() || !saved.problem.isEmpty())
            throw CliError{kExitFailure, QStringLiteral("save failed: %1").arg(saved.problem)};
    }
    const double save = median(seconds);
    // Where the time of a save goes: its steps one by one, on one article.
    {
        TZvSearchArticle& a = *c->allarticles[size_t(rng() % c->allarticles.size())];
        auto* db = static_cast<TSqliteDatabase*>(c->database);
        qint64 bookBytes = 0;
        // Each step is repeated on the same article with its text unchanged, so the figures show
        // the steps alone, without a new word.
        const double plan = medianSeconds(o.runs, nullptr, [&] { PlanWordIds(index, a.parcont1); });
        const double transaction = medianSeconds(o.runs, nullptr, [&] {
            db->SaveEditedText(a.Fid, a.parcont1, a.versiondate, a.otherdataxml, a.wrds2);
        });
        const double reload = medianSeconds(o.runs, nullptr, [&] {
            TZvSearchArticle row(a.Fid);
            db->LoadArticle(row);
        });
        const double book = medianSeconds(o.runs, nullptr, [&] { c->SaveBook(a.id_book); });
        bookBytes = QFileInfo(c->bookCacheFile(a.id_book)).size();
        // The letter is the first character of the first sorted distinct word, or "" for empty
        // text.
        const QString letter = a.parcont1.isEmpty() ? QString() : GetWords(a.parcont1, {.dup = true}).value(0).left(1);
        const double letterFile = medianSeconds(o.runs, nullptr, [&] { index.SaveFiles(letter, false, false); });
        const double wordList = medianSeconds(o.runs, nullptr, [&] { index.SaveFiles(QString(), true, true); });
        out(QStringLiteral("  its steps: word ids %1 ms, transaction %2 ms, row read back %3 ms, book cache file "
                           "(%4 MB) %5 ms, letter file %6 %7 ms, words.dat and main.dat (%8 words) %9 ms")
                .arg(plan * 1000, 0, 'f', 1)
                .arg(transaction * 1000, 0, 'f', 1)
                .arg(reload * 1000, 0, 'f', 1)
                .arg(mb(double(bookBytes)))
                .arg(book * 1000, 0, 'f', 1)
                .arg(letter)
                .arg(letterFile * 1000, 0, 'f', 1)
                .arg(index.wordCount())
                .arg(wordList * 1000, 0, 'f', 1));
    }
    out(QStringLiteral("save one article from the editor (database transaction, reindex, index letter files, "
                       "cache file of its book): median %1 ms wall, %5 ms CPU of %2 saves (slowest %3 ms wall), "
                       "%4 of the 100 ms target")
            .arg(save * 1000, 0, 'f', 1)
            .arg(saves)
            .arg(*std::max_element(seconds.begin(), seconds.end()) * 1000, 0, 'f', 1)
            .arg(save / 0.1, 0, 'f', 2)
            .arg(median(cpu) * 1000, 0, 'f', 1));
    return kExitOk;
}

}  // namespace

int runBench(const Invocation& inv) {
    const Options o = parse(inv);
    // These benchmarks make their own folders or need none, so they are handled before the shared
    // temporary home is created.
    if (o.what == QLatin1String("render")) return benchRender(o);
    if (o.what == QLatin1String("morph")) return benchMorph(o);
    if (o.what == QLatin1String("bookmarks")) return benchBookmarks(o.runs, o.keep);
    // --chars, when given, is passed in place of 4000.
    if (o.what == QLatin1String("collection")) return benchCollection(o.runs, 2000, o.chars > 0 ? int(o.chars) : 4000);
    QTemporaryDir tmp;
    // The home is the --reuse folder, else the --keep folder, else a temporary folder removed when
    // tmp goes out of scope.
    const QString home = !o.reuse.isEmpty() ? o.reuse : o.keep.isEmpty() ? tmp.path() : o.keep;
    if (o.what == QLatin1String("load")) return benchLoad(home, o);
    if (o.what == QLatin1String("tokenize")) return benchTokenize(home, o);
    if (o.what == QLatin1String("reindex")) return benchReindex(home, o);
    if (o.what == QLatin1String("index-load")) return benchIndexLoad(home, o);
    if (o.what == QLatin1String("search")) return benchSearch(home, o);
    if (o.what == QLatin1String("editor")) return benchEditor(home, o);
    throw CliError{kExitBadInput, QStringLiteral("unknown benchmark '%1'").arg(o.what)};
}

}  // namespace velmar::cli
