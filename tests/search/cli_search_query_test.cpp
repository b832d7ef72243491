// velmar-cli search as a user runs it, on a copy of the sample home.
#include "common/qstring_printer.h"
#include "corpus/corpus.h"
#include "search/local_data.h"
#include "settings/parameters.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Holds the exit code, standard output and standard error of one CLI run.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// One copy of the sample home for the queries of this file; the checked-in
// home itself is never run against.
QString sampleHome() {
    // Both statics are set up once per process, so every query in this file shares one copy. The
    // directory lives until exit. A failed copy is reported, but the path is still returned, so
    // the later queries fail on their results.
    static QTemporaryDir tmp;
    static const QString home = [] {
        const QString h = tmp.path() + u"/home"_s;
        if (!velmar::test::copySampleHome(h)) ADD_FAILURE() << "the sample home could not be copied";
        return h;
    }();
    return home;
}

// Every run is given the home explicitly through --home, ahead of the test's own arguments.
CliRun cli(const QString& home, const QStringList& args) {
    const velmar::test::CliRun r = velmar::test::runCli(QStringList{u"--home"_s, home} + args);
    return {r.exitCode, r.text(), r.err};
}

CliRun search(const QStringList& args) { return cli(sampleHome(), QStringList{u"search"_s} + args); }

// The literals below are UTF-8 byte strings, so they are decoded explicitly into QString.
QString u8(const char* s) { return QString::fromUtf8(s); }

// The ids helper takes the field before the first tab on each line that has one. Lines without a
// tab, such as "count: N", are skipped.
QStringList ids(const QString& out) {
    QStringList r;
    for (const QString& line : out.split(u'\n'))
        if (line.contains(u'\t')) r << line.section(u'\t', 0, 0);
    return r;
}

TEST(CliSearch, QueriesOverTheSampleHome) {
    struct Case {
        QStringList args;
        QStringList expected;
        const char* label;
    } cases[] = {
        {{u"--all"_s, u8("дорогу")}, {u"2"_s}, "all words"},
        {{u"--all"_s, u8("весна пишу")}, {u"30"_s, u"31"_s}, "two words"},
        {{u"--all"_s, u8("весна_пришла")}, {u"30"_s}, "nearness"},
        {{u"--any"_s, u8("утро речи")}, {u"1"_s, u"3"_s}, "any word"},
        {{u"--all"_s, u8("сестра"), u"--none"_s, u8("снова")}, {u"30"_s}, "none of the words"},
        {{u"--phrase"_s, u8("весна в городе")}, {u"31"_s}, "exact phrase in lower case"},
        {{u"--regex"_s, u8("шаг[а-я]+")}, {u"2"_s, u"16"_s}, "regular expression, on the stored text"},
        {{u"--any"_s, u8("и"), u"--books"_s, u"3"_s}, {u"30"_s, u"31"_s}, "chosen books"},
        {{u"--all"_s, u8("дорогая"), u"--hide-duplicates"_s}, {u"30"_s}, "duplicate letter hidden"},
        {{u"--all"_s, u8("дорогая"), u"--sort"_s, u"date"_s}, {u"30"_s, u"31"_s}, "letters by date"},
    };
    // Every query must exit 0, list its ids in the expected order, and report a count line equal
    // to the number of ids.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = search(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(ids(r.out), c.expected) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("count: %1\n").arg(c.expected.size())));
    }
}

TEST(CliSearch, JsonAndSavedSearch) {
    QTemporaryDir tmp;
    const QString file = tmp.filePath(u"searchres.dat"_s);
    // One run prints JSON and also saves the search to a file. Loading that file with --json must
    // print exactly the same output.
    const CliRun r = search({u"--all"_s, u8("сестра"), u"--json"_s, u"--save"_s, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o[u"count"_s].toInt(), 2);
    EXPECT_EQ(o[u"results"_s].toArray()[0].toObject()[u"id"_s].toInt(), 30);
    EXPECT_EQ(o[u"results"_s].toArray()[0].toObject()[u"book"_s].toInt(), 3);
    EXPECT_EQ(o[u"highlight"_s].toArray(), QJsonArray{u8("СЕСТРА")});
    EXPECT_EQ(o[u"brief"_s].toString(), u8("со всеми словами: сестра; "));

    const CliRun loaded = search({u"--load"_s, file, u"--json"_s});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_EQ(loaded.out, r.out);
}

TEST(CliSearch, SavedSearchCarriesTheVariantsOfAnIndexedHome) {
    QTemporaryDir tmp;
    // This test uses its own copy, because reindex and morph-build change the home.
    const QString home = tmp.filePath(u"home"_s);
    ASSERT_TRUE(velmar::test::copySampleHome(home));
    ASSERT_EQ(cli(home, {u"reindex"_s}).exitCode, 0);
    const QString file = tmp.filePath(u"s.dat"_s);
    const CliRun r = cli(home, {u"search"_s, u"--all"_s, u8("весн"), u"--save"_s, file});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    velmar::TCorpus corpus(home);
    corpus.LoadData2ComboBook();
    corpus.LoadAllBooks();
    velmar::TZvParameters params;
    // The saved file is read back in-process. Its search variants come out upper-cased, one per
    // searched word.
    velmar::TLocalData ld(corpus, params);
    ld.LoadFromFile(file);
    EXPECT_EQ(ld.VisibleCount(), 2);
    EXPECT_EQ(ld.AssignSearchVarsToStringList(), QStringList{u8("ВЕСНА")});

    // With a dictionary, --morph finds the other forms.
    QFile lexicon(tmp.filePath(u"lexicon.txt"_s));
    ASSERT_TRUE(lexicon.open(QIODevice::WriteOnly));
    lexicon.write("ВЕСНА ВЕСНЫ ВЕСНЕ ВЕСНУ ВЕСНОЙ\n");
    lexicon.close();
    ASSERT_EQ(cli(home, {u"morph-build"_s, u"--lexicon"_s, lexicon.fileName(), u"--out"_s, home + u"/data/morph"_s})
                  .exitCode,
              0);
    // Before the dictionary exists this form matches nothing. With --morph and the built
    // dictionary it matches both letters, and other forms from the lexicon line are highlighted.
    EXPECT_EQ(ids(cli(home, {u"search"_s, u"--all"_s, u8("весну")}).out), QStringList{});
    const CliRun morph = cli(home, {u"search"_s, u"--all"_s, u8("весну"), u"--morph"_s});
    EXPECT_FALSE(morph.err.contains(u"warning"_s)) << morph.err.toStdString();
    EXPECT_EQ(ids(morph.out), (QStringList{u"30"_s, u"31"_s}));
    EXPECT_TRUE(morph.out.contains(u8("highlight: ВЕСНОЙ\n")));
}

TEST(CliSearch, BadInputSaysWhy) {
    struct Case {
        QStringList args;
        const char* message;
        const char* label;
    } cases[] = {
        {{}, "nothing to search for", "no criteria"},
        {{u"--all"_s, u"  "_s}, "nothing to search for", "blank criteria"},
        {{u"--all"_s, u8("а"), u"--books"_s, u"77"_s}, "77", "unknown book"},
        {{u"--all"_s, u8("а"), u"--sort"_s, u"title"_s}, "--sort", "unknown order"},
        {{u"--regex"_s, u"(x"_s}, "регулярном", "invalid expression"},
        {{u"--all"_s}, "needs a value", "missing value"},
        {{u"--load"_s, u"/nonexistent/file"_s}, "nonexistent", "missing saved search"},
        {{u"--load"_s, u"x"_s, u"--all"_s, u8("а")}, "--load", "load with a query"},
    };
    // Each bad invocation must exit non-zero and name the reason on standard error. The message
    // fragments include a Russian word for the regex error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = search(c.args);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_TRUE(r.err.contains(u8(c.message))) << r.err.toStdString();
    }
}

TEST(CliSearch, MorphologyWithoutDictionaryWarnsAndSearches) {
    // Without a dictionary, --morph only warns on standard error. It still exits 0 and returns the
    // plain word matches.
    const CliRun r = search({u"--all"_s, u8("весна"), u"--morph"_s});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(u"warning"_s));
    EXPECT_EQ(ids(r.out), (QStringList{u"30"_s, u"31"_s}));
}

}  // namespace
