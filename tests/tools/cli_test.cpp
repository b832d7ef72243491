// velmar-cli as a user runs it: a separate process on a copy of the sample home.
#include "common/text_file.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace velmar;
using velmar::test::CliRun;
using velmar::test::runCli;

namespace {

class CliTest : public ::testing::Test {
protected:
    // Every test works on its own copy of the sample home inside a temporary folder.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + QStringLiteral("/home");
        ASSERT_TRUE(test::copySampleHome(home));
    }
    QTemporaryDir tmp;
    QString home;
};

// The info JSON reports six groups, three books (the third is book 3 in group 2 with two
// articles), eight articles in all, 31 as MaxArticleID and three indexed articles.
TEST_F(CliTest, InfoListsCatalogueAndCounts) {
    const CliRun r = runCli({QStringLiteral("--home"), home, QStringLiteral("info")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // If the output is not JSON, the object is empty, so the later checks fail instead of
    // crashing.
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();

    const QJsonArray groups = info[u"groups"].toArray();
    ASSERT_EQ(groups.size(), 6);
    EXPECT_EQ(groups[5].toObject()[u"short"].toString(), QStringLiteral("УчХ"));

    const QJsonArray books = info[u"books"].toArray();
    ASSERT_EQ(books.size(), 3);
    const QJsonObject letters = books[2].toObject();
    EXPECT_EQ(letters[u"id"].toInt(), 3);
    EXPECT_EQ(letters[u"name"].toString(), QStringLiteral("Письма 1931 года"));
    EXPECT_EQ(letters[u"group"].toInt(), 2);
    EXPECT_EQ(letters[u"articles"].toInt(), 2);

    EXPECT_EQ(info[u"articles"].toInt(), 8);
    EXPECT_EQ(info[u"MaxArticleID"].toInt(), 31);
    EXPECT_EQ(info[u"indexArticles"].toInt(), 3);
}

// Article 2 is checked for its stored number fields, its upper-case text, its comments date given
// both as a day count and in ISO form, its scan list and its single internal link to article 3.
TEST_F(CliTest, ArticleShowsStoredFieldsLinksAndDates) {
    const CliRun r = runCli({QStringLiteral("--home"), home, QStringLiteral("article"), QStringLiteral("2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject a = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(a[u"Fid"].toInt(), 2);
    EXPECT_EQ(a[u"SavedVersion"].toInt(), 4);
    EXPECT_EQ(a[u"parcontU"].toString(), QStringLiteral("КТО ИЩЕТ ДОРОГУ, ТОТ НАЙДЁТ ЕЁ ПО ШАГАМ ИДУЩИХ ВПЕРЕДИ."));
    // The fractional day count and the ISO form must agree; half a day shows as 12:00.
    EXPECT_EQ(a[u"commentsdate"].toObject()[u"days"].toDouble(), 40183.5);
    EXPECT_EQ(a[u"commentsdate"].toObject()[u"iso"].toString(), QStringLiteral("2010-01-05T12:00:00.000"));
    EXPECT_EQ(a[u"scans"].toArray(), QJsonArray{QStringLiteral("ks_002.jpg")});

    const QJsonArray links = a[u"intralinks"].toArray();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].toObject()[u"art_id"].toInt(), 3);
    EXPECT_EQ(links[0].toObject()[u"link_id"].toInt(), 1);
    EXPECT_EQ(links[0].toObject()[u"comment"].toString(), QStringLiteral("о слове"));
}

// Letter 30 reports its letter date and exactly one duplicate, article 31. In the JSON, id and
// perc are strings, not numbers.
TEST_F(CliTest, LetterShowsDuplicatesAndLetterDate) {
    const CliRun r = runCli({QStringLiteral("--home"), home, QStringLiteral("article"), QStringLiteral("30")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject a = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(a[u"dtletter"].toObject()[u"iso"].toString(), QStringLiteral("1931-03-12T00:00:00.000"));
    const QJsonArray dups = a[u"duplicates"].toArray();
    ASSERT_EQ(dups.size(), 1);
    EXPECT_EQ(dups[0].toObject()[u"id"].toString(), QStringLiteral("31"));
    EXPECT_EQ(dups[0].toObject()[u"perc"].toString(), QStringLiteral("78"));
}

// Each bad call must exit with 2, say why on stderr and print nothing on stdout, so scripts never
// parse a partial answer.
TEST_F(CliTest, BadInputExitsWithTwoAndSaysWhy) {
    struct Case {
        QStringList args;
        const char* expectInError;
        const char* label;
    } cases[] = {
        {{QStringLiteral("--home"), home, QStringLiteral("article"), QStringLiteral("999")}, "999", "unknown id"},
        {{QStringLiteral("--home"), home, QStringLiteral("article"), QStringLiteral("x")}, "usage", "id not a number"},
        {{QStringLiteral("--home"), tmp.path() + QStringLiteral("/nowhere"), QStringLiteral("info")},
         "Программа установлена не полностью.", "home without data folder"},
        {{QStringLiteral("--home"), home, QStringLiteral("frobnicate")}, "unknown command", "unknown command"},
        {{QStringLiteral("--home")}, "--home", "--home without folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 2);
        // The expected text may be Cyrillic, so it is converted from UTF-8 before searching
        // stderr.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.expectInError))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

// VELMAR_HOME is used when no --home is given, but --home wins even when it points nowhere. That
// run fails with exit code 2 instead of falling back to the environment.
TEST_F(CliTest, HomeComesFromOptionBeforeEnvironment) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMAR_HOME"), home);
    CliRun r = runCli({QStringLiteral("info")}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object()[u"articles"].toInt(), 8);

    r = runCli({QStringLiteral("--home"), tmp.path() + QStringLiteral("/nowhere"), QStringLiteral("info")}, env);
    EXPECT_EQ(r.exitCode, 2);
}

// book_2 is cut to half its size. info must still succeed, name the file and the offset on stderr,
// keep the counts of books 1 and 3, and leave the damaged bytes as they are.
TEST_F(CliTest, DamagedBookIsReportedAndTheRestStillLoads) {
    const QString book = home + QStringLiteral("/data/book_2.zvbook");
    QByteArray bytes = readFileBytes(book);
    bytes.truncate(bytes.size() / 2);
    writeFileAtomically(book, bytes);

    const CliRun r = runCli({QStringLiteral("--home"), home, QStringLiteral("info")});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("book_2.zvbook"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("offset"))) << r.err.toStdString();
    const QJsonObject info = QJsonDocument::fromJson(r.out).object();
    // Books 1 and 3 keep their article counts of three and two, so the damage stays confined to
    // book 2.
    EXPECT_EQ(info[u"books"].toArray()[0].toObject()[u"articles"].toInt(), 3);
    EXPECT_EQ(info[u"books"].toArray()[2].toObject()[u"articles"].toInt(), 2);
    EXPECT_EQ(readFileBytes(book), bytes) << "a damaged cache file must not be rewritten";
}

// Only the set of file paths is compared, so this catches files added or removed by a read but not
// files rewritten in place.
TEST_F(CliTest, ReadingDoesNotWriteIntoTheHome) {
    QStringList before;
    QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) before << it.next();
    ASSERT_EQ(runCli({QStringLiteral("--home"), home, QStringLiteral("article"), QStringLiteral("17")}).exitCode, 0);
    QStringList after;
    QDirIterator it2(home, QDir::Files, QDirIterator::Subdirectories);
    while (it2.hasNext()) after << it2.next();
    before.sort();
    after.sort();
    EXPECT_EQ(before, after);
}

// words prints one word per line. By default it keeps text order and repeats and converts to upper
// case. --dup drops repeats, --case keeps case, and --search keeps * and splits "1 000" into two
// words, which otherwise stay one. Square brackets are dropped unless --keep-braces is given.
TEST_F(CliTest, WordsPrintsOneWordALineWithTheChosenFlags) {
    struct Case {
        QStringList args;
        QStringList expected;
        const char* label;
    } cases[] = {
        {{QStringLiteral("мир Мир огонь")}, {QStringLiteral("МИР"), QStringLiteral("МИР"), QStringLiteral("ОГОНЬ")}, "text order, upper case"},
        {{QStringLiteral("--dup"), QStringLiteral("мир Мир огонь")}, {QStringLiteral("МИР"), QStringLiteral("ОГОНЬ")}, "dup"},
        {{QStringLiteral("--case"), QStringLiteral("Мир")}, {QStringLiteral("Мир")}, "case kept"},
        {{QStringLiteral("--search"), QStringLiteral("огн* 1 000")}, {QStringLiteral("ОГН*"), QStringLiteral("1"), QStringLiteral("000")}, "query"},
        {{QStringLiteral("1 000")}, {QStringLiteral("1 000")}, "number with a blank"},
        {{QStringLiteral("--keep-braces"), QStringLiteral("сло[во]")}, {QStringLiteral("СЛО[ВО]")}, "brackets kept"},
        {{QStringLiteral("сло[во]")}, {QStringLiteral("СЛОВО")}, "brackets dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = runCli(QStringList{QStringLiteral("--home"), home, QStringLiteral("words")} + c.args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Splitting with SkipEmptyParts ignores the final newline.
        EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), c.expected);
    }
}

// reindex writes data/idx/main.dat. Later runs are separate processes, so every lookup after it
// reads what reindex stored.
TEST_F(CliTest, ReindexThenWordArticlesAndIndexPage) {
    const QStringList home_ = {QStringLiteral("--home"), home};
    CliRun r = runCli(home_ + QStringList{QStringLiteral("reindex")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(r.out).startsWith(QStringLiteral("Переиндексация завершена! Всего слов: ")));
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/data/idx/main.dat")));

    // "Дорогая" opens both letters (ids 30 and 31, group 2) and nothing else.
    r = runCli(home_ + QStringList{QStringLiteral("word-articles"), QStringLiteral("дорогая")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Article ids come one per line in ascending order; "--groups 1" excludes the two letters,
    // which are in group 2.
    EXPECT_EQ(QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts), (QStringList{QStringLiteral("30"), QStringLiteral("31")}));
    r = runCli(home_ + QStringList{QStringLiteral("word-articles"), QStringLiteral("дорогая"), QStringLiteral("--groups"), QStringLiteral("1")});
    EXPECT_TRUE(r.out.isEmpty());
    // An unknown word is not an error: exit code 0 with no output.
    r = runCli(home_ + QStringList{QStringLiteral("word-articles"), QStringLiteral("несуществующее")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty());

    // The reindexed cache files carry the word ids: a fresh load still finds the word.
    r = runCli(home_ + QStringList{QStringLiteral("word-articles"), QStringLiteral("ОГОНЬ")});
    // An upper-case query in a fresh process still finds article 18 only.
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(), QStringLiteral("18"));

    // The index page for the prefix lists matching words as wrx: links and prefixes as wrd: links,
    // and leaves out words that do not match.
    r = runCli(home_ + QStringList{QStringLiteral("index-page"), QStringLiteral("--prefix"), QStringLiteral("до")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString page = QString::fromUtf8(r.out);
    EXPECT_TRUE(page.startsWith(QStringLiteral("<body>")));
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"wrx:ДОРОГАЯ\">ДОРОГАЯ</a><br>")));
    EXPECT_TRUE(page.contains(QStringLiteral("href=\"wrd:ДО\">ДО</a>")));
    EXPECT_FALSE(page.contains(QStringLiteral("wrx:ПУТЬ")));

    // A group number beyond the six groups is a usage error (exit code 2).
    r = runCli(home_ + QStringList{QStringLiteral("index-page"), QStringLiteral("--groups"), QStringLiteral("7")});
    EXPECT_EQ(r.exitCode, 2);
}

}  // namespace
