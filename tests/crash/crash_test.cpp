// Every writer killed at many points: the home must load afterwards and hold
// each file in its old or its new version (support/crash_harness.h).
// VELMAR_CRASH_POINTS sets about how many kill points a writer gets (0: every
// counted call; the default keeps the run short).
#include "crash_fixture.h"

using namespace velmar;
using namespace velmar::test;
using namespace Qt::StringLiterals;

namespace {

TEST_F(CrashTest, EveryWriterLeavesOldOrNewVersions) {
    // A second bookmark tree to import; the import writes a backup copy of
    // the tree first, then the bookmark file.
    const QString incoming = tmp.filePath(u"incoming.xml"_s);
    ASSERT_TRUE(writeBytes(incoming, kIncomingTree));
    const QString prepared = tmp.filePath(u"prepared"_s);
    ASSERT_TRUE(exportPrepared(prepared));

    const struct Case {
        const char* label;
        Writer writer;
    } cases[] = {
        {"a book cache file", [](const QString& h) { return helper({u"book"_s, h}); }},
        {"settings.ini", [](const QString& h) { return helper({u"settings"_s, h}); }},
        {"link files, an own comment, the link types and the histories",
         [](const QString& h) { return helper({u"selfdata"_s, h}); }},
        {"reindex: word index, term index and every book",
         [](const QString& h) { return cli({u"--home"_s, h, u"reindex"_s}); }},
        {"the bookmark file and a backup copy",
         [&](const QString& h) { return cli({u"--home"_s, h, u"bookmarks"_s, u"import"_s, incoming}); }},
        {"an import of prepared texts",
         [&](const QString& h) { return cli({u"--home"_s, h, u"import"_s, prepared}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        checkWriter(c.writer);
    }
}

}  // namespace

namespace {

// The index of a changed corpus replaced by a new one: old and new letter
// files, words.dat and main.dat must never mix.
TEST_F(CrashTest, ReindexReplacingAnIndex) {
    for (const Command& step : {cli({u"--home"_s, base, u"reindex"_s}), helper({u"book"_s, base})}) {
        QProcess p;
        p.start(step.program, step.args);
        ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << step.args.join(u' ').toStdString();
    }
    checkWriter([](const QString& h) { return cli({u"--home"_s, h, u"reindex"_s}); });
}

}  // namespace

namespace {

// A collection of the home's articles (the file the collection panel saves).
const char* kCollection = R"(<?xml version="1.0" encoding="UTF-8"?>
<ZvSearchBookmarksTree app="Поисковая система по книгам Вельмар">
 <item name="temp" shlokaid="0" idbook="0" idorder="0" prior="1" canexport="1" created="01.02.2024 10:00:00" isimport="False" wikiartname="">
  <comment/><thecite/>
  <item name="Письмо" shlokaid="3" idbook="2" prior="1" created="02.02.2024"><comment>в подборке</comment><thecite/></item>
 </item>
</ZvSearchBookmarksTree>
)";

// The collection saved over its file, exported as browser bookmarks and as
// an HTML document, each replacing an older file.
TEST_F(CrashTest, CollectionSavedAndExported) {
    ASSERT_TRUE(writeBytes(base + u"/podborka.xml"_s, kCollection));
    ASSERT_TRUE(writeBytes(base + u"/podborka.htm"_s, "<!-- an older export -->\r\n"));
    ASSERT_TRUE(writeBytes(base + u"/podborka.html"_s, "<html>an older document</html>\r\n"));
    const struct Case {
        const char* label;
        Writer writer;
    } cases[] = {
        {"the collection file and its browser bookmarks",
         [](const QString& h) { return helper({u"collection"_s, h}); }},
        {"the collection as an HTML document",
         [](const QString& h) {
             return cli({u"--home"_s, h, u"collection"_s, u"export"_s, h + u"/podborka.xml"_s, u"--html"_s,
                         h + u"/podborka.html"_s});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        checkWriter(c.writer);
    }
}

}  // namespace
