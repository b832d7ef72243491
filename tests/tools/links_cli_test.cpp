// Links and duplicate marks through velmar-cli, each change in a fresh run on
// a copy of the sample home: a change rewrites only the lines it touches, and
// a link file that cannot be read refuses the change and stays as it is.
#include "common/cp1251.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

using namespace velmar;
using velmar::test::CliRun;
using velmar::test::runCli;

namespace {

// The test sources hold Cyrillic as UTF-8, so every such literal goes through this helper.
QString utf8(const char* s) { return QString::fromUtf8(s); }

// The link files of articles 2, 30 and 31 (links between all three and to
// others) as lines; lnk3.txt of the sample home holds the mirror of 2 -> 3.
const QMap<int, QStringList> kLinkFiles = {
    {2,
     {utf8("<ilinks>"),
      utf8("<ilink><id>3</id><name>Книга Света, 3</name><idl>1</idl><cmnt>о слове</cmnt></ilink>"),
      utf8("<ilink><id>30</id><name>Письмо первое</name><idl>2</idl><cmnt>к письму</cmnt></ilink>"),
      utf8("<ilink><id>31</id><name>Письмо второе</name><idl>-1</idl><cmnt>из письма</cmnt></ilink>"),
      utf8("</ilinks>")}},
    {30,
     {utf8("<ilinks>"),
      utf8("<ilink><id>2</id><name>Книга Света, 2</name><idl>-2</idl><cmnt>к письму</cmnt></ilink>"),
      utf8("<ilink><id>31</id><name>Письмо второе</name><idl>1</idl><cmnt>то же</cmnt></ilink>"),
      utf8("<ilink><id>18</id><name>Книга Пути, 2.1</name><idl>0</idl><cmnt></cmnt></ilink>"),
      utf8("</ilinks>")}},
    {31,
     {utf8("<ilinks>"),
      utf8("<ilink><id>2</id><name>Книга Света, 2</name><idl>1</idl><cmnt>из письма</cmnt></ilink>"),
      utf8("<ilink><id>30</id><name>Письмо первое</name><idl>-1</idl><cmnt>то же</cmnt></ilink>"),
      utf8("<ilink><id>1</id><name>Книга Света, 1</name><idl>-3</idl><cmnt>с начала</cmnt></ilink>"),
      utf8("</ilinks>")}},
};

// Every line, the last one included, gets CR LF, and the whole text is encoded to CP1251. This is
// the exact byte form a rewritten link file is expected to have.
QByteArray fileBytes(const QStringList& lines) {
    QString text;
    for (const QString& l : lines) text += l + QStringLiteral("\r\n");
    return toCp1251(text);
}

// Relative to the home, as snapshot keys are.
QString linkFile(int id) { return QStringLiteral("selfdata/lnk%1.txt").arg(id); }

class LinksCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        freshHome();
    }

    // A new copy of the sample home with the link files above.
    void freshHome() {
        // Each call makes a new numbered home (home1, home2, …) in the same temporary folder, so a
        // case never sees an earlier case's changes; homes only grows.
        home = tmp.path() + QStringLiteral("/home%1").arg(++homes);
        ASSERT_TRUE(test::copySampleHome(home));
        ASSERT_TRUE(QFileInfo::exists(home + QStringLiteral("/data/books.txt"))) << "no sample home to copy";
        // The three link files replace any the sample home has for those ids; other link files,
        // such as lnk3.txt, stay as copied.
        for (auto it = kLinkFiles.begin(); it != kLinkFiles.end(); ++it) write(linkFile(it.key()), fileBytes(it.value()));
    }

    // The file is truncated before writing. The ASSERT inside this void helper only leaves the
    // helper, not the test.
    void write(const QString& rel, const QByteArray& bytes) const {
        QFile f(home + u'/' + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    // Every file of the home by its path in the home.
    QMap<QString, QByteArray> snapshot() const {
        QMap<QString, QByteArray> files;
        QDirIterator it(home, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files[QDir(home).relativeFilePath(path)] = f.readAll();
        }
        return files;
    }

    // The files of the home that differ from before (changed, added or gone).
    QStringList changedSince(const QMap<QString, QByteArray>& before) const {
        const QMap<QString, QByteArray> now = snapshot();
        QStringList changed;
        for (auto it = now.begin(); it != now.end(); ++it)
            if (!before.contains(it.key()) || before.value(it.key()) != it.value()) changed << it.key();
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!now.contains(it.key())) changed << it.key();
        return changed;
    }

    CliRun run(const QStringList& args) const { return runCli(QStringList{QStringLiteral("--home"), home} + args); }

    // Runs the article command and returns its duplicates array; a failed run gives an empty
    // array.
    QJsonArray duplicates(int id) const {
        const CliRun r = run({QStringLiteral("article"), QString::number(id)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.out).object()[u"duplicates"].toArray();
    }

    QTemporaryDir tmp;
    QString home;
    int homes = 0;
};

// links prints the file's links in order as target, type, name and comment. Article 16 has no link
// file and yields an empty list with exit code 0.
TEST_F(LinksCliTest, LinksListsTheArticlesLinksAsJson) {
    const CliRun r = run({QStringLiteral("links"), QStringLiteral("31")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(o[u"id"].toInt(), 31);
    const QJsonArray links = o[u"links"].toArray();
    ASSERT_EQ(links.size(), 3);
    const QJsonObject last = links[2].toObject();
    EXPECT_EQ(last[u"target"].toInt(), 1);
    EXPECT_EQ(last[u"type"].toInt(), -3);
    EXPECT_EQ(last[u"name"].toString(), utf8("Книга Света, 1"));
    EXPECT_EQ(last[u"comment"].toString(), utf8("с начала"));

    const CliRun none = run({QStringLiteral("links"), QStringLiteral("16")});
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(none.out).object()[u"links"].toArray().isEmpty());
}

// Each change in a fresh run: the files it names get exactly the lines said,
// every other file of the home keeps its bytes.
TEST_F(LinksCliTest, EachChangeKeepsEveryLinkItDoesNotTouch) {
    struct Added {
        int target;
        int type;
        QString comment;
    };
    // For one link file: the lines the change must delete, and at most one link that must be
    // appended at the end.
    struct FileChange {
        int id;
        QStringList removed;        // lines of the file that go
        std::optional<Added> added;  // a new last link
    };
    struct Case {
        const char* label;
        QStringList args;
        QList<FileChange> changes;
        // Files outside the link files that the case may change, such as a book cache rewritten by
        // a dupe mark.
        QStringList otherChanged;  // further files that may change (cache files)
    };
    // Index 0 of each file is <ilinks>, so index 1 is the first link. These are the lines each
    // removal case expects to disappear.
    const QString l2to30 = kLinkFiles[2][2], l30from2 = kLinkFiles[30][1];
    const QString l30to31 = kLinkFiles[30][2], l31from30 = kLinkFiles[31][2];
    // Adding or removing a link touches both ends. The mirror line in the other article's file
    // carries the opposite type sign: add 2→16 with type 2 writes 16 with type 2 in lnk2 and 2
    // with type −2 in lnk16. Removal works from either end. Dupe marks touch only book_3.zvbook.
    const Case cases[] = {
        {"link add from an article with a link file",
         {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("2"), QStringLiteral("16"), QStringLiteral("--type"),
          QStringLiteral("2"), QStringLiteral("--comment"), utf8("новая")},
         {{2, {}, Added{16, 2, utf8("новая")}}, {16, {}, Added{2, -2, utf8("новая")}}},
         {}},
        {"link add to an article with a link file",
         {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("17"), QStringLiteral("31"), QStringLiteral("--type"),
          QStringLiteral("3")},
         {{31, {}, Added{17, -3, {}}}, {17, {}, Added{31, 3, {}}}},
         {}},
        {"link remove 2 -> 30", {QStringLiteral("link"), QStringLiteral("remove"), QStringLiteral("2"), QStringLiteral("30")},
         {{2, {l2to30}, {}}, {30, {l30from2}, {}}}, {}},
        {"link remove of a mirror (30 -> 31 removed from 31)",
         {QStringLiteral("link"), QStringLiteral("remove"), QStringLiteral("31"), QStringLiteral("30")},
         {{31, {l31from30}, {}}, {30, {l30to31}, {}}}, {}},
        {"dupe set", {QStringLiteral("dupe"), QStringLiteral("set"), QStringLiteral("30"), QStringLiteral("31")}, {},
         {QStringLiteral("data/book_3.zvbook")}},
        {"dupe unset", {QStringLiteral("dupe"), QStringLiteral("unset"), QStringLiteral("31"), QStringLiteral("30")}, {},
         {QStringLiteral("data/book_3.zvbook")}},
    };
    // Taken from the home built in SetUp; every fresh home is an identical copy with the same
    // relative paths, so this serves as the baseline for all cases.
    const QMap<QString, QByteArray> original = snapshot();
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        freshHome();
        const CliRun r = run(cs.args);
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        QMap<QString, QByteArray> after = snapshot();

        for (const FileChange& fc : cs.changes) {
            SCOPED_TRACE(linkFile(fc.id).toStdString());
            // An article without a link file is expected to end up with just the opening and
            // closing tags plus any added link.
            QStringList expected = kLinkFiles.value(fc.id, {QStringLiteral("<ilinks>"), QStringLiteral("</ilinks>")});
            // ASSERT makes sure the table names a line that really exists before checking that the
            // run deleted it.
            for (const QString& gone : fc.removed) ASSERT_TRUE(expected.removeOne(gone));
            // take yields empty bytes when the file is missing, which fails the byte comparison
            // below.
            const QByteArray bytes = after.take(linkFile(fc.id));
            if (fc.added) {
                // The new link is the last one (its name is the other
                // article's); the lines before it are the old ones.
                const QStringList lines = fromCp1251(bytes).split(QStringLiteral("\r\n"));
                // Splitting on CR LF leaves an empty last part, so one added link gives
                // expected.size() + 2 parts. For example, 5 expected lines become 6 lines plus the
                // empty part, 7 in all.
                if (lines.size() != expected.size() + 2) {
                    ADD_FAILURE() << "not one link more:\n" << bytes.toStdString();
                    continue;
                }
                // The new link sits just before </ilinks>, at index expected.size() − 1; with 5
                // expected lines that is index 4.
                const QString added = lines[expected.size() - 1];
                // The name is taken from the other article, so only the id, type and comment
                // around it are checked exactly.
                EXPECT_TRUE(added.startsWith(QStringLiteral("<ilink><id>%1</id><name>").arg(fc.added->target)) &&
                            added.endsWith(QStringLiteral("</name><idl>%1</idl><cmnt>").arg(fc.added->type) +
                                           fc.added->comment + QStringLiteral("</cmnt></ilink>")))
                    << added.toStdString();
                // Once the new line is accepted, it is put into the expected list so the full byte
                // comparison checks every other line and the line endings.
                expected.insert(expected.size() - 1, added);
            }
            EXPECT_EQ(bytes.toStdString(), fileBytes(expected).toStdString());
        }
        // A file counts as named if the case lists it as a link file or as an allowed other
        // change.
        auto named = [&](const QString& f) {
            return cs.otherChanged.contains(f) || std::any_of(cs.changes.begin(), cs.changes.end(), [&](const FileChange& fc) {
                       return linkFile(fc.id) == f;
                   });
        };
        QStringList changed;
        // Every file outside the named ones must be unchanged, still present, and not newly added.
        for (auto it = original.begin(); it != original.end(); ++it)
            if (!named(it.key()) && (!after.contains(it.key()) || after.value(it.key()) != it.value())) changed << it.key();
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!named(it.key()) && !original.contains(it.key())) changed << it.key();
        EXPECT_TRUE(changed.isEmpty()) << "changed: " << changed.join(u' ').toStdString();
    }
}

// Both letters start unmarked. Setting the mark 30→31 marks both directions, and unsetting it with
// the arguments reversed clears both, so the order of the two ids does not matter.
TEST_F(LinksCliTest, DupeMarksBothLettersAndStoresThem) {
    auto markFor = [&](int id, int dupid) {
        for (const QJsonValue& d : duplicates(id))
            if (d[u"id"].toString() == QString::number(dupid)) return d[u"mark"].toString();
        return QStringLiteral("(not listed)");
    };
    ASSERT_EQ(markFor(30, 31), QStringLiteral("0"));
    ASSERT_EQ(markFor(31, 30), QStringLiteral("0"));
    ASSERT_EQ(run({QStringLiteral("dupe"), QStringLiteral("set"), QStringLiteral("30"), QStringLiteral("31")}).exitCode, 0);
    EXPECT_EQ(markFor(30, 31), QStringLiteral("1"));
    EXPECT_EQ(markFor(31, 30), QStringLiteral("1"));
    ASSERT_EQ(run({QStringLiteral("dupe"), QStringLiteral("unset"), QStringLiteral("31"), QStringLiteral("30")}).exitCode, 0);
    EXPECT_EQ(markFor(30, 31), QStringLiteral("0"));
    EXPECT_EQ(markFor(31, 30), QStringLiteral("0"));
}

// Two damaged forms of lnk31.txt. Every command that involves article 31, the read-only links
// command included, must exit with 1, name the file, print nothing and change no file.
TEST_F(LinksCliTest, AnUnreadableLinkFileRefusesTheChangeAndStaysAsItIs) {
    const QByteArray whole = fileBytes(kLinkFiles[31]);
    const struct {
        const char* label;
        QByteArray bytes;
    } damaged[] = {
        {"a link type that is not a number",
         fileBytes({kLinkFiles[31][0], kLinkFiles[31][1],
                    utf8("<ilink><id>30</id><name>Письмо первое</name><idl>минус один</idl><cmnt></cmnt></ilink>"),
                    kLinkFiles[31][4]})},
        {"cut short inside the second link", whole.left(whole.indexOf("<ilink><id>30") + 20)},
    };
    const QList<QStringList> commands = {
        {QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("17"), QStringLiteral("31"), QStringLiteral("--type"),
         QStringLiteral("1")},
        {QStringLiteral("link"), QStringLiteral("remove"), QStringLiteral("30"), QStringLiteral("31")},
        {QStringLiteral("link"), QStringLiteral("remove"), QStringLiteral("31"), QStringLiteral("30")},
        {QStringLiteral("dupe"), QStringLiteral("set"), QStringLiteral("30"), QStringLiteral("31")},
        {QStringLiteral("dupe"), QStringLiteral("unset"), QStringLiteral("31"), QStringLiteral("30")},
        {QStringLiteral("links"), QStringLiteral("31")},
    };
    for (const auto& d : damaged) {
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(u' ').toStdString() + ", lnk31.txt: " + d.label);
            // Each pair of damage and command gets a new home, so an earlier refusal cannot hide a
            // later write.
            freshHome();
            write(linkFile(31), d.bytes);
            // The snapshot is taken after the damage is written, so the damaged bytes themselves
            // must be kept.
            const QMap<QString, QByteArray> before = snapshot();
            const CliRun r = run(args);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_TRUE(r.err.contains(QStringLiteral("lnk31.txt"))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            const QStringList changed = changedSince(before);
            EXPECT_TRUE(changed.isEmpty()) << changed.join(u' ').toStdString();
        }
    }
}

// Refusals of a valid request exit with 1 and argument errors with 2. Each case expects its
// message on stderr and no change to any file of the home.
TEST_F(LinksCliTest, RefusalsAndBadArguments) {
    struct Case {
        QStringList args;
        int exitCode;
        const char* expectInError;
        const char* label;
    };
    const Case cases[] = {
        {{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("2"), QStringLiteral("30"), QStringLiteral("--type"),
          QStringLiteral("5")},
         1, "Связь с данной статьей уже существует.", "second typed link"},
        {{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("--type"),
          QStringLiteral("1")},
         1, "Статья связывается с собой.", "link to itself"},
        {{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("30"), QStringLiteral("18"), QStringLiteral("--type"),
          QStringLiteral("0")},
         1, "already has a link", "untyped beside an untyped link: refused silently by the reader"},
        {{QStringLiteral("link"), QStringLiteral("remove"), QStringLiteral("16"), QStringLiteral("2")}, 1, "no link",
         "no such link"},
        {{QStringLiteral("dupe"), QStringLiteral("set"), QStringLiteral("2"), QStringLiteral("30")}, 1, "not listed",
         "not duplicates"},
        {{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("2"), QStringLiteral("999"), QStringLiteral("--type"),
          QStringLiteral("1")},
         2, "999", "unknown article"},
        {{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("2"), QStringLiteral("16")}, 2, "usage", "no type"},
        {{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("2"), QStringLiteral("16"), QStringLiteral("--type"),
          QStringLiteral("-1")},
         2, "usage", "negative type"},
        {{QStringLiteral("link"), QStringLiteral("move"), QStringLiteral("2"), QStringLiteral("16")}, 2, "usage", "unknown verb"},
        {{QStringLiteral("dupe"), QStringLiteral("set"), QStringLiteral("30")}, 2, "usage", "dupe without DUPID"},
        {{QStringLiteral("links"), QStringLiteral("x")}, 2, "usage", "id not a number"},
    };
    // One snapshot serves all cases: each case must change nothing, so the home stays equal to it
    // throughout.
    const QMap<QString, QByteArray> before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_TRUE(r.err.contains(utf8(c.expectInError))) << r.err.toStdString();
        const QStringList changed = changedSince(before);
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u' ').toStdString();
    }
}

}  // namespace
