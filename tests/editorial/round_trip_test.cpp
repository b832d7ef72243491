// Import, export and import again: the second home holds the same corpus.

#include "editorial_fixture.h"

using namespace velmar;
using namespace velmar::test;

namespace {

struct RoundTrip {
    explicit RoundTrip(const QString& source) {
        // These checks use EXPECT rather than ASSERT because a constructor cannot return early on
        // a fatal gtest failure, so a failed check here lets the later steps still run.
        EXPECT_TRUE(tmp.isValid());
        home1 = tmp.path() + u"/home1"_s;
        exported = tmp.path() + u"/export"_s;
        home2 = tmp.path() + u"/home2"_s;
        ImportPreparedCorpus(source, home1);
        {
            // Only home1 is loaded and exported; home2 is filled solely from the export, so any
            // field the export drops or changes shows up as a difference between the two homes.
            LoadedHome h(home1);
            // Joining the problems one per line makes a failure report every load problem at once
            // rather than only the first.
            EXPECT_TRUE(h.problems.isEmpty()) << h.problems.join(u'\n').toStdString();
            WritePreparedCorpus(h.corpus, exported);
        }
        ImportPreparedCorpus(exported, home2);
    }
    QTemporaryDir tmp;
    QString home1, exported, home2;
};

TEST(RoundTrip, KeepsEveryFieldOfAFixtureThatUsesTheWholeFormat) {
    QTemporaryDir tmp;
    const QString source = tmp.path() + u"/source"_s;
    writeFiles(source, fullCorpus());
    const RoundTrip rt(source);
    expectSameCorpus(rt.home1, rt.home2);
}

TEST(RoundTrip, BothHomesHoldByteIdenticalData) {
    QTemporaryDir tmp;
    const QString source = tmp.path() + u"/source"_s;
    writeFiles(source, fullCorpus());
    const RoundTrip rt(source);
    // diffSnapshots yields an empty string when the two data folders hold the same files with the
    // same bytes.
    EXPECT_EQ(diffSnapshots(snapshot(rt.home1 + u"/data"_s), snapshot(rt.home2 + u"/data"_s)), QString());
}

TEST(RoundTrip, ExtraFilesAreExportedAndCopiedAgain) {
    QTemporaryDir tmp;
    const QString source = tmp.path() + u"/source"_s;
    writeFiles(source, fullCorpus());
    const RoundTrip rt(source);

    const FileSet files = filesOnly(snapshot(source + u"/files"_s));
    // Requiring exactly three files keeps the next checks from passing vacuously if the fixture's
    // files folder ever ends up empty.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(diffSnapshots(files, filesOnly(snapshot(rt.exported + u"/files"_s))), QString());
    // Each extra file must land in home2 under data/ at the same relative path as in the source,
    // with the same bytes.
    for (const auto& [rel, bytes] : files) EXPECT_EQ(readFile(rt.home2 + u"/data/"_s + rel), bytes) << rel.toStdString();
    // soder.tv must come out of the export unchanged, byte for byte as fullCorpus supplies it.
    EXPECT_EQ(readFile(rt.exported + u"/soder.tv"_s), fullCorpus().at(u"soder.tv"_s));
}

TEST(RoundTrip, KeepsEdgeCasesOfTexts) {
    // Each case is the tail of one article in a book of the small corpus.
    struct Case {
        std::initializer_list<const char*> article;
        const char* label;
    };
    const Case cases[] = {
        {{"--- text", "<p>a</p>", "--- comments 05.01.2010 12:00:00"}, "a dated side text without lines"},
        {{"--- text", "", "<p>after a blank first line</p>", "   ", "<p>b</p>"}, "leading and inner blank lines"},
        {{"--- text", "\\--- x", "\\[y]", "\\\\z", "\\\\\\w", "---", "--", "#c", "\\--- "},
         "lines that look like the format's own"},
        {{"versiondate: 31.12.2011 23:59:59", "lastcheck: 01.01.1900 00:00:01", "correctionsdate: 29.02.2012 13:14:15",
          "updateversiondate: 30.12.1899 12:00:00", "--- text", "<p>t</p>"},
         "odd times"},
        {{"correction: a => b => c", "correction: => пусто", "correction: было =>", "--- text", "<p>t</p>"},
         "corrections with arrows and empty sides"},
        {{"duplicate: 21 | 90 | 0 | Письмо | копия", "duplicate: 22|0||", "--- text", "<p>t</p>"},
         "duplicates with bars and empty parts"},
        {{"parname: Глава: начало", "wikititle: Статья #1", "--- english", "<p>only</p>", "", "<p>english</p>"},
         "English only, colons and hashes in values"},
        {{"--- text", "<p>t</p>", "--- redactions", "<p>undated</p>"}, "an undated side text"},
        {{"--- text", "a\rb", "\r\rc", "d\r\r", "<p>t</p>"}, "carriage returns inside lines and before their end"},
    };
    for (const Case& k : cases) {
        // The label names the failing case in gtest's output, since every case runs the same
        // checks.
        SCOPED_TRACE(k.label);
        // Each case gets its own temporary folder so no files carry over from the previous case.
        QTemporaryDir tmp;
        const QString source = tmp.path() + u"/source"_s;
        FileSet files = smallCorpus();
        // A reference into the map, so the appends below edit the book that writeFiles writes.
        QByteArray& book = files[u"books/a.txt"_s];
        // The leading newline separates the new article from the book's last line; the new article
        // is id 30 in paragraph 3.
        book += "\n[article]\nid: 30\nid_par: 3\n";
        // Every line gets its own newline, so entries such as "" and "   " become real blank or
        // space-only lines.
        for (const char* l : k.article) book += QByteArray(l) + '\n';
        writeFiles(source, files);
        const RoundTrip rt(source);
        expectSameCorpus(rt.home1, rt.home2);
    }
}

TEST(RoundTrip, KeepsTheDemoCorpus) {
    const QString demo = QStringLiteral(VELMAR_DEMO_CORPUS);
    // The demo corpus is optional; without its catalogue.txt the test is skipped, not failed.
    if (!QFileInfo::exists(demo + u"/catalogue.txt"_s)) GTEST_SKIP() << "no demo corpus at " << demo.toStdString();
    const RoundTrip rt(demo);
    expectSameCorpus(rt.home1, rt.home2);
    if (QFileInfo(demo + u"/files"_s).isDir()) {
        const FileSet files = filesOnly(snapshot(demo + u"/files"_s));
        for (const auto& [rel, bytes] : files)
            EXPECT_EQ(readFile(rt.home2 + u"/data/"_s + rel), bytes) << rel.toStdString();
    }
}

}  // namespace
