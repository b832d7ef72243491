// Bad input stops the import at its file and line, and the home stays as it was.

#include "editorial_fixture.h"

using namespace velmar;
using namespace velmar::test;

namespace {

// Describes one edit to a single file of the small corpus and the line where the import is
// expected to report it.
struct Case {
    const char* file;     // relative to the corpus folder
    QByteArray from;      // replaced (first occurrence) ...
    QByteArray to;        // ... by this; an empty `from` appends `to`
    QByteArray marker;    // the last line starting with it is where the error is
    QByteArray altMarker; // or there (a record's header instead of its field); may be empty
    const char* label;
};

// Each case breaks the small corpus in exactly one way. Where an error may be raised either at a
// field or at its record's header, altMarker names the header. Duplicate ids and unknown book or
// group references are such cases.
const Case kCases[] = {
    {"books/a.txt", "id_par: 2\n", "id_par: 2\ncolour: red\n", "colour:", "", "unknown field of an article"},
    {"catalogue.txt", "short: ЗВ\n", "short: ЗВ\ncolour: 1\n", "colour:", "", "unknown field of a group"},
    {"catalogue.txt", "order: 2\n", "order: 2\nauthor: X\n", "author:", "", "unknown field of a book"},
    {"books/b.txt", "[book]\nid: 2\n", "[book]\nid: 2\nname: Письма\n", "name:", "", "unknown field of a book file's head"},
    {"catalogue.txt", "", "\n[author]\nid: 1\n", "[author]", "", "unknown record in the catalogue"},
    {"books/a.txt", "", "\n[chapter]\nid: 12\n", "[chapter]", "", "unknown record in a book file"},
    {"books/a.txt", "id_par: 2\n", "id_par: 2\nid_par: 3\n", "id_par: 3", "", "field given twice"},
    {"catalogue.txt", "order: 2\n", "order: 2\norder: 3\n", "order: 3", "", "catalogue field given twice"},
    {"books/a.txt", "", "\n[article]\nid: 10\n--- text\n<p>x</p>\n", "id: 10", "[article]",
     "duplicate article id in the same book"},
    {"books/b.txt", "id: 20\n", "id: 11\n", "id: 11", "[article]", "duplicate article id across books"},
    {"catalogue.txt", "group: 2\n", "group: 5\n", "group: 5", "[book]", "book whose group is not in the catalogue"},
    {"books/b.txt", "[book]\nid: 2\n", "[book]\nid: 9\n", "id: 9", "[book]", "book file naming a book not in the catalogue"},
    {"books/a.txt", "id: 11\n", "id: 11x\n", "id: 11x", "", "malformed article id"},
    {"books/a.txt", "id: 11\n", "id: 0\n", "id: 0", "[article]", "article id that is not positive"},
    {"catalogue.txt", "order: 2\n", "order: второй\n", "order:", "", "malformed book order"},
    {"books/a.txt", "id_par: 2\n", "id_par: 2\nidwikiedit: 12.5\n", "idwikiedit:", "", "malformed wiki edit number"},
    {"books/a.txt", "versiondate: 01.03.2009", "versiondate: 31.02.2009", "versiondate:", "", "date that does not exist"},
    {"books/a.txt", "versiondate: 01.03.2009", "versiondate: 2009-01-01", "versiondate:", "", "ISO date"},
    {"books/a.txt", "versiondate: 01.03.2009", "versiondate: 01.03.09", "versiondate:", "", "two-digit year"},
    {"books/a.txt", "versiondate: 01.03.2009", "versiondate: 01.03.2009 25:00:00", "versiondate:", "", "hour 25"},
    {"books/a.txt", "<p>Второй стих.</p>", "<p>Второй стих.</p>\n--- comments 2010-01-05\n<p>к</p>", "--- comments", "",
     "malformed date of a side text"},
    {"books/a.txt", "<p>Второй стих.</p>", "<p>\xC2\xF2\xEE\xF0\xEE\xE9 \xF1\xF2\xE8\xF5.</p>", "<p>", "",
     "Windows-1251 text in a book file"},
    {"catalogue.txt", "name: Книга\n", "name: \xCA\xED\xE8\xE3\xE0\n", "name: \xCA", "", "Windows-1251 text in the catalogue"},
    {"books/b.txt", "duplicate: 10 | 90 | 0 | Первый стих", "duplicate: 10 | 90 | 0", "duplicate:", "",
     "duplicate with three parts"},
    {"books/a.txt", "correction: быстрей => быстрее", "correction: быстрей -> быстрее", "correction:", "",
     "correction without an arrow"},
    {"books/a.txt", "id_par: 2\n", "id_par: 2\nneedupdate: article everything\n", "needupdate:", "",
     "unknown need-update flag"},
    {"books/a.txt", "<p>Второй стих.</p>", "<p>Второй стих.</p>\n--- text\n<p>again</p>", "--- text", "",
     "text given twice"},
    {"books/a.txt", "<p>Второй стих.</p>", "<p>Второй стих.</p>\n--- preface\n<p>p</p>", "--- preface", "",
     "unknown text"},
    {"artlist.txt", "2;Путь;1;1", "2;Путь;1", "2;", "", "index title with three parts"},
    {"artlist.txt", "2;Путь;1;1", "1;Путь;1;1", "1;Путь", "", "index title listed twice"},
};

// The home starts with a full import plus a dictionary, a reader file and settings. The before and
// after snapshots therefore cover output the import would replace as well as files it keeps.
class Rejection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + u"/home"_s;
        // A home with data, its own files and a dictionary, so "unchanged" means something.
        const QString good = tmp.path() + u"/good"_s;
        writeFiles(good, fullCorpus());
        ImportPreparedCorpus(good, home);
        writeFiles(home, {{u"data/morph/dict.bin"_s, "dict"},
                          {u"selfdata/sc17.txt"_s, "note"},
                          {u"settings.ini"_s, "[Main]\r\n"}});
    }
    QTemporaryDir tmp;
    QString home;
};

TEST_F(Rejection, StopsAtTheFileAndLineAndLeavesTheHomeAsItWas) {
    const FileSet before = snapshot(home);
    // More than 10 files are required, so "unchanged" is not checked against a near-empty home.
    ASSERT_GT(before.size(), 10u);
    int n = 0;
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.label);
        // Each case gets its own folder (bad1, bad2, ...) inside the same temporary folder, so
        // edits from earlier cases never carry over.
        const QString source = tmp.path() + u"/bad%1"_s.arg(++n);
        FileSet files = smallCorpus();
        const QString rel = QString::fromUtf8(k.file);
        QByteArray& text = files[rel];
        // An empty from means the text of to is appended to the end of the file.
        if (k.from.isEmpty()) {
            text += k.to;
        } else {
            const qsizetype at = text.indexOf(k.from);
            ASSERT_GE(at, 0) << "fixture lacks " << k.from.toStdString();
            text.replace(at, k.from.size(), k.to);
        }
        writeFiles(source, files);

        // The error message is expected to begin with the native path, a colon, a line number and
        // a colon, for example ".../books/a.txt:7:".
        const QString message = importError(source, home);
        const QString prefix = QDir::toNativeSeparators(source + u'/' + rel) + u':';
        const int line = lineOf(text, k.marker);
        // Without an altMarker, alt equals line, and the second check below repeats the first.
        const int alt = k.altMarker.isEmpty() ? line : lineOf(text, k.altMarker);
        ASSERT_GT(line, 0);
        const bool atLine = message.startsWith(prefix + QString::number(line) + u':') ||
                            message.startsWith(prefix + QString::number(alt) + u':');
        EXPECT_TRUE(atLine) << "expected " << prefix.toStdString() << line
                            << (alt != line ? " or " + std::to_string(alt) : std::string()) << ", got "
                            << message.toStdString();
        // After every rejected case the home must match the snapshot taken before the first case.
        EXPECT_EQ(diffSnapshots(before, snapshot(home)), QString());
    }
}

TEST_F(Rejection, TheSmallCorpusItselfImports) {
    // Otherwise the cases above could fail for a reason of their own.
    const QString source = tmp.path() + u"/small"_s;
    writeFiles(source, smallCorpus());
    const TImportReport r = ImportPreparedCorpus(source, home);
    EXPECT_EQ(r.books, 2);
    EXPECT_EQ(r.articles, 3);
    EXPECT_EQ(r.indexTitles, 2);
}

// The full corpus's kp.txt has CR LF line ends. Its slovex value is replaced by a non-number. The
// expected line comes from lineOf on the same bytes, so neither CR LF nor a byte-order mark may
// shift the reported number.
TEST_F(Rejection, CountsLinesOfAFileWithCrLfAndAByteOrderMark) {
    const FileSet before = snapshot(home);
    const QString source = tmp.path() + u"/bad"_s;
    FileSet files = fullCorpus();
    QByteArray& kp = files[u"books/kp.txt"_s];
    ASSERT_TRUE(kp.contains("slovex: 3\r\n"));
    kp.replace("slovex: 3\r\n", "slovex: три\r\n");
    writeFiles(source, files);

    const QString message = importError(source, home);
    const QString expected = QDir::toNativeSeparators(source + u"/books/kp.txt:"_s) +
                             QString::number(lineOf(kp, "slovex:")) + u':';
    EXPECT_TRUE(message.startsWith(expected)) << message.toStdString();
    EXPECT_EQ(diffSnapshots(before, snapshot(home)), QString());
}

// A source folder that does not exist must throw and leave the home unchanged.
TEST_F(Rejection, AMissingFolderChangesNothing) {
    const FileSet before = snapshot(home);
    EXPECT_THROW(ImportPreparedCorpus(tmp.path() + u"/no-such-corpus"_s, home), EVelmarError);
    EXPECT_EQ(diffSnapshots(before, snapshot(home)), QString());
}

}  // namespace
