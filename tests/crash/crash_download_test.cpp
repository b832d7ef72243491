// Downloads killed at many points: one applied to an article (its book
// cache file and the word index hold their old or new versions) and a
// bookmark set fetched into selfdata/ and added to the bookmark file.
#include "crash_fixture.h"

#include "corpus/corpus.h"
#include "sync/test_wiki.h"

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

TEST_F(CrashTest, DownloadAppliedToAnArticle) {
    const QString server = wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki)";
    // The first article stands for the wiki page "Правка редактора", whose
    // newest revision by an editor is newer than the stored text.
    qint32 id = 0;
    {
        TCorpus corpus(base + u'/');
        corpus.LoadData2ComboBook();
        ASSERT_TRUE(corpus.LoadAllBooks().isEmpty());
        TZvSearchArticle& a = *corpus.allarticles.front();
        a.wikititle = u"Правка редактора"_s;
        a.id_group = 2;
        a.parcont1 = u"Старая запись"_s;
        a.versiondate = DateToDateTime(QDate(2009, 1, 1));
        corpus.SaveBook(a.id_book);
        id = a.Fid;
    }
    // With a word index, so that the download also rewrites its files.
    QProcess reindex;
    reindex.start(QStringLiteral(VELMAR_CLI_PATH), {u"--home"_s, base, u"reindex"_s});
    ASSERT_TRUE(reindex.waitForFinished(60000) && reindex.exitCode() == 0);

    checkWriter([&](const QString& h) {
        return cli({u"--home"_s, h, u"sync"_s, u"download"_s, u"--server"_s, server, QString::number(id)});
    });
}

}  // namespace

namespace {

// The set replaces an older copy in selfdata/, then joins the bookmark file
// under the import category (there already, so that no folder dated by the
// run makes two complete runs differ).
TEST_F(CrashTest, BookmarkSetDownloadedIntoSelfdata) {
    const QString server = wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki)";
    QByteArray tree = kHomeTree;
    tree.replace("</ZvSearchBookmarksTree>",
                 " <item name=\"Импорт\" shlokaid=\"0\" prior=\"1\" created=\"05.06.2025 07:08:09\"><comment/><thecite/></item>\n"
                 "</ZvSearchBookmarksTree>");
    ASSERT_TRUE(writeBytes(base + u"/zvsearch.xml"_s, tree));
    ASSERT_TRUE(writeBytes(base + u"/selfdata/Letters-set.xml"_s,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZvSearchBookmarksTree/>\n"));
    checkWriter([&](const QString& h) {
        return cli({u"--home"_s, h, u"sync"_s, u"sets"_s, u"download"_s, u"--server"_s, server, u"Letters-set.xml"_s});
    });
}

}  // namespace
