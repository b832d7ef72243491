// velmar-cli bookmarks export/import on a copy of the sample home.
#include "common/text_file.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::CliRun;
using velmar::test::runCli;

namespace {

// Written over zvsearch.xml before each test. It holds a folder whose name and cite need XML
// escaping, with one bookmark inside it, and a top-level bookmark for article 30 that has idbook 0
// and no prior or created attribute.
const char* kTree = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZvSearchBookmarksTree app="Поисковая система по книгам Вельмар">
 <item name="Папка &lt;1&gt;" shlokaid="0" idbook="0" idorder="0" prior="2" canexport="1" created="01.02.2024 10:00:00" isimport="False" wikiartname="">
  <comment>о папке</comment><thecite/>
  <item name="Дорога" shlokaid="2" prior="5" created="01.02.2024"><comment>мой</comment><thecite>Кто ищет дорогу &amp; шаги</thecite></item>
 </item>
 <item name="Письмо" shlokaid="30" idbook="0"><comment/><thecite/></item>
</ZvSearchBookmarksTree>
)";

class CliBookmarks : public ::testing::Test {
protected:
    // The sample home is copied into a fresh temporary folder, so no test changes the shared
    // sample, and the bookmark file is then replaced with kTree.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        home = tmp.path() + u"/home"_s;
        ASSERT_TRUE(test::copySampleHome(home));
        writeFileAtomically(bookmarks(), kTree);
    }
    QString bookmarks() const { return home + u"/zvsearch.xml"_s; }
    // Every run gets --home first, so the CLI reads and writes only this copy.
    CliRun cli(const QStringList& args) { return runCli(QStringList{u"--home"_s, home} + args); }
    QTemporaryDir tmp;
    QString home;
};

// Round trip: export to XML as a reference, export to XBEL, empty the tree, import the XBEL,
// export to XML again, then compare the two XML exports byte for byte.
TEST_F(CliBookmarks, XbelExportedAndImportedIntoAnEmptyTreeGivesTheSameTree) {
    const QString xbel = tmp.filePath(u"b.xbel"_s), before = tmp.filePath(u"before.xml"_s),
                  after = tmp.filePath(u"after.xml"_s);
    ASSERT_EQ(cli({u"bookmarks"_s, u"export"_s, u"--xml"_s, before}).exitCode, 0);
    const CliRun ex = cli({u"bookmarks"_s, u"export"_s, u"--xbel"_s, xbel});
    ASSERT_EQ(ex.exitCode, 0) << ex.err.toStdString();
    // The tree is emptied so the import cannot merge into existing items; the result must equal
    // the export alone.
    writeFileAtomically(bookmarks(), "<ZvSearchBookmarksTree app=\"x\"/>");
    const CliRun im = cli({u"bookmarks"_s, u"import"_s, xbel});
    ASSERT_EQ(im.exitCode, 0) << im.err.toStdString();
    ASSERT_EQ(cli({u"bookmarks"_s, u"export"_s, u"--xml"_s, after}).exitCode, 0);
    EXPECT_EQ(readFileBytes(after), readFileBytes(before));
    // The fallbacks were applied on the way: book and title from the article.
    EXPECT_TRUE(readFileBytes(before).contains("shlokaid=\"30\" idbook=\"3\""));
}

// The HTML export must escape markup from names and cites and end lines with CR LF. Imports and
// exports that fail must leave the bookmark file byte for byte as it was.
TEST_F(CliBookmarks, BrowserExportEscapesAndBadInputChangesNothing) {
    const QString html = tmp.filePath(u"b.html"_s);
    ASSERT_EQ(cli({u"bookmarks"_s, u"export"_s, u"--html"_s, html}).exitCode, 0);
    const QString text = QString::fromUtf8(readFileBytes(html));
    EXPECT_TRUE(text.contains(u"<DT><H3>Папка &lt;1&gt;</H3>\r\n"_s));
    EXPECT_TRUE(text.contains(u"<DD>Кто ищет дорогу &amp; шаги\r\n"_s));

    const QString bad = tmp.filePath(u"bad.xml"_s);
    writeFileAtomically(bad, "<ZvSearchBookmarksTree><item name=\"x\">");
    // A well-formed but truncated XML gives exit code 1, while handing the HTML file to import, or
    // asking for an unknown format, gives 2.
    EXPECT_EQ(cli({u"bookmarks"_s, u"import"_s, bad}).exitCode, 1);
    EXPECT_EQ(cli({u"bookmarks"_s, u"import"_s, html}).exitCode, 2);
    EXPECT_EQ(cli({u"bookmarks"_s, u"export"_s, u"--pdf"_s, html}).exitCode, 2);
    EXPECT_EQ(readFileBytes(bookmarks()), QByteArray(kTree));

    // A damaged bookmark file is neither exported nor written over.
    const QString good = tmp.filePath(u"good.xml"_s);
    writeFileAtomically(good, kTree);
    // The bookmark file itself is damaged, so the import fails (exit 1) before any write.
    writeFileAtomically(bookmarks(), "<broken");
    const CliRun im = cli({u"bookmarks"_s, u"import"_s, good});
    EXPECT_EQ(im.exitCode, 1);
    // The error must mention zvsearch_errors_.
    EXPECT_TRUE(im.err.contains(u"zvsearch_errors_"_s)) << im.err.toStdString();
    const QString xbel = tmp.filePath(u"b.xbel"_s);
    EXPECT_EQ(cli({u"bookmarks"_s, u"export"_s, u"--xbel"_s, xbel}).exitCode, 1);
    // Neither the refused import nor the refused export may replace the damaged bytes.
    EXPECT_EQ(readFileBytes(bookmarks()), QByteArray("<broken"));
}

}  // namespace
