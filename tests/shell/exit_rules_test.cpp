/*
 * Checks the shutdown rules. It covers when the exit question is asked, how its answer changes
 * AskOnExit and the tab-saving flag, which open articles are stored, and when the bookmark and
 * saved-search files may be written or copied aside. tabsAfterRestart runs the steps in the order
 * a real shutdown needs: MayCloseWithoutAsking, then ApplyExitAnswer, then ArticlesToStore and
 * SaveSessionFiles. It then reads the result back through a second StartSession on the same
 * temporary home. The remaining tests pin the numeric version comparison, the single version
 * string shared by the caption, the about line and the version text, and the five texts
 * CopyLinkTexts builds.
 */
#include "shell/exit_rules.h"

#include "common/qstring_printer.h"
#include "corpus/home_fixture.h"
#include "shell/copy_link.h"
#include "settings/parameters.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/version_info.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::TempHome;

namespace {

// A fixed clock for every test here, so file names built from the time are predictable. The name
// zvsearch_errors_…_143015.xml below is this moment's day, month and year, then its hour, minute
// and second.
const QDateTime kMoment(QDate(2026, 12, 10), QTime(14, 30, 15));

// Starts without loading the corpus, so a session starts quickly; the bookmark test below turns
// the corpus back on because the bookmarks need it.
TStartOptions quickStart() {
    TStartOptions o;
    o.now = kMoment;
    o.loadCorpus = false;
    return o;
}

TEST(ExitQuestion, AskedOnlyWithSeveralTabsAndNoStandingAnswer) {
    struct Case {
        int tabs;
        int askOnExit;
        bool closesSilently;
    };
    // Zero or one tab closes silently. Two or more tabs ask only while AskOnExit is 0, and any
    // non-zero standing answer, even 7, skips the question.
    const Case cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {3, 0, false},
                          {3, 1, true}, {3, 2, true},  {5, 7, true}};
    for (const Case& c : cases) {
        TZvParameters p;
        p.AskOnExit = c.askOnExit;
        EXPECT_EQ(MayCloseWithoutAsking(c.tabs, p), c.closesSilently) << c.tabs << " tabs, AskOnExit " << c.askOnExit;
    }
}

TEST(ExitQuestion, Answers) {
    struct Case {
        const char* label;
        TExitAnswer answer;
        bool closes;
        bool tabSaving;
        int askOnExit;
    };
    // Answer 1 keeps the tabs and 2 drops them, while 0 cancels. The second field turns the answer
    // into a standing AskOnExit of 1 or 2. A cancel returns false and leaves AskOnExit at 0 and
    // tabSaving as it was, even with that field set.
    const Case cases[] = {
        {"save and exit", {1, false}, true, true, 0},
        {"save and exit, do not ask again", {1, true}, true, true, 1},
        {"exit", {2, false}, true, false, 0},
        {"exit, do not ask again", {2, true}, true, false, 2},
        {"cancel stays open and changes nothing", {0, true}, false, true, 0},
    };
    for (const Case& c : cases) {
        TZvParameters p;
        // Starts true so that the cancel case can show the flag is left alone.
        bool tabSaving = true;
        EXPECT_EQ(ApplyExitAnswer(c.answer, p, tabSaving), c.closes) << c.label;
        EXPECT_EQ(tabSaving, c.tabSaving) << c.label;
        EXPECT_EQ(p.AskOnExit, c.askOnExit) << c.label;
    }
}

TEST(ExitQuestion, TabsStoredAtExit) {
    const QList<qint32> three = {5, 7, 9};
    struct Case {
        const char* label;
        QList<qint32> tabs;
        int askOnExit;
        bool tabSaving;
        QList<qint32> stored;
    };
    // AskOnExit 1 stores the tabs whatever tabSaving says, and 2 stores none unless only one tab
    // is open. With 0 the stored list follows tabSaving, and an empty list stays empty.
    const Case cases[] = {
        {"always keep", three, 1, false, three},
        {"answered save", three, 0, true, three},
        {"answered exit", three, 0, false, {}},
        {"never keep", three, 2, true, {}},
        {"a single tab is kept even with never keep", {5}, 2, false, {5}},
        {"no tab", {}, 0, false, {}},
    };
    for (const Case& c : cases) {
        TZvParameters p;
        p.AskOnExit = c.askOnExit;
        EXPECT_EQ(ArticlesToStore(c.tabs, p, c.tabSaving), c.stored) << c.label;
    }
}

// The whole way: shutdown with its answer, settings written, a new start.
QList<qint32> tabsAfterRestart(const QList<qint32>& openTabs, int askOnExit, const TExitAnswer* answer,
                               int* askOnExitAfter) {
    // Both sessions use this home. The inner block ends the first session before the second one
    // reads what it saved.
    TempHome home;
    {
        TSession s(home.path());
        StartSession(s, quickStart());
        s.params.AskOnExit = askOnExit;
        // The last-read article. When no tabs were stored, the restart falls back to opening this
        // one.
        s.params.lastshlokaid = 42;
        if (!MayCloseWithoutAsking(int(openTabs.size()), s.params)) {
            EXPECT_TRUE(answer != nullptr) << "the question was expected to be skipped";
            // {-1} is never a list the store would give. It marks that the cancel kept the program
            // open and nothing was saved.
            if (!answer || !ApplyExitAnswer(*answer, s.params, s.userallowTabSaving)) return {-1};
        }
        s.params.lastArticles = ArticlesToStore(openTabs, s.params, s.userallowTabSaving);
        SaveSessionFiles(s);
    }
    TSession s(home.path());
    StartSession(s, quickStart());
    *askOnExitAfter = s.params.AskOnExit;
    return ArticlesToOpenAtStart(s.params);
}

TEST(ExitQuestion, TabsComeBackAfterARestartAccordingToTheAnswer) {
    int after = -1;
    // A standing "never keep" skips the question, yet a single tab is still stored and comes back.
    EXPECT_EQ(tabsAfterRestart({5}, 2, nullptr, &after), QList<qint32>{5});
    EXPECT_EQ(after, 2);

    const TExitAnswer exitDontAsk{2, true};
    // Exit with "do not ask again" saves AskOnExit 2 and no tabs, so the restart opens only
    // lastshlokaid 42.
    EXPECT_EQ(tabsAfterRestart({5, 7, 9}, 0, &exitDontAsk, &after), QList<qint32>{42});
    EXPECT_EQ(after, 2);

    const TExitAnswer saveOnce{1, false};
    // A one-time save keeps all three tabs and leaves AskOnExit at 0, so the question is asked
    // again next time.
    EXPECT_EQ(tabsAfterRestart({5, 7, 9}, 0, &saveOnce, &after), (QList<qint32>{5, 7, 9}));
    EXPECT_EQ(after, 0);

    const TExitAnswer cancel{0, true};
    EXPECT_EQ(tabsAfterRestart({5, 7, 9}, 0, &cancel, &after), QList<qint32>{-1}) << "cancel must not close";
}

TEST(ShutdownStores, ABookmarkFileIsOnlyReplacedByATreeThatWasLoaded) {
    struct Case {
        const char* label;
        bool loaded;
        bool readError;
        bool write;
    };
    // Writing needs both a loaded tree and no read error. A read error blocks the write even after
    // a load, so a damaged file is not replaced by a tree read only in part.
    const Case cases[] = {
        {"loaded tree", true, false, true},
        {"never loaded", false, false, false},
        {"damaged file", true, true, false},
        {"damaged file, never loaded", false, true, false},
    };
    // One session serves every case; each case sets both flags before asking.
    TempHome home;
    TSession s(home.path());
    for (const Case& c : cases) {
        s.bookmarksLoaded = c.loaded;
        s.ErrorOnReadingZakls = c.readError;
        EXPECT_EQ(MayWriteBookmarkFile(s), c.write) << c.label;
    }
    // The saved search has only one rule: it is written only once it was loaded.
    s.savedSearchLoaded = false;
    EXPECT_FALSE(MayWriteSavedSearch(s));
    s.savedSearchLoaded = true;
    EXPECT_TRUE(MayWriteSavedSearch(s));
}

TEST(ShutdownStores, ADamagedBookmarkFileIsCopiedAsideFirst) {
    TempHome home;
    TSession s(home.path());
    StartSession(s, quickStart());
    const QString copy = home.file(u"zvsearch_errors_10122026_143015.xml"_s);

    s.ErrorOnReadingZakls = true;
    // The read error is set but no zvsearch.xml exists yet, so an empty path comes back.
    EXPECT_TRUE(MakeBookmarkErrorCopy(s, kMoment).isEmpty()) << "no file, nothing to copy";

    home.writeBytes(u"zvsearch.xml"_s, "<ZvSearchBookmarksTree><broken");
    // A damaged file is present, but without the error flag no copy is made.
    s.ErrorOnReadingZakls = false;
    EXPECT_TRUE(MakeBookmarkErrorCopy(s, kMoment).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));

    s.ErrorOnReadingZakls = true;
    // With both present, the copy's path is returned and its bytes equal the damaged file.
    EXPECT_EQ(MakeBookmarkErrorCopy(s, kMoment), copy);
    EXPECT_EQ(home.readBytes(u"zvsearch_errors_10122026_143015.xml"_s), QByteArray("<ZvSearchBookmarksTree><broken"));
}

TEST(ShutdownStores, ABookmarkFileThatFailedToLoadIsCopiedAtStartAndNeverWrittenOver) {
    struct Case {
        const char* label;
        QByteArray file;
        bool loads;
    } cases[] = {
        {"a tree", "<ZvSearchBookmarksTree app=\"x\"><item name=\"A\" shlokaid=\"0\"/></ZvSearchBookmarksTree>", true},
        {"cut short after an item", "<ZvSearchBookmarksTree><item name=\"A\" shlokaid=\"0\"/><item", false},
        {"not XML", "\x01\x02garbage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempHome home;
        home.writeBytes(u"zvsearch.xml"_s, c.file);
        TSession s(home.path());
        TStartOptions withBookmarks = quickStart();
        withBookmarks.loadCorpus = true;  // the bookmarks come with the corpus they point into
        // Only the corpus is loaded; the word index and morphology are skipped to keep the start
        // short.
        withBookmarks.loadWordIndex = withBookmarks.loadMorphology = false;
        const QStringList problems = StartSession(s, withBookmarks);
        EXPECT_EQ(s.ErrorOnReadingZakls, !c.loads);
        // The bookmark-error message appears exactly once in the start's problem list when loading
        // fails, and not at all otherwise.
        EXPECT_EQ(problems.filter(u"При чтении файла закладок zvsearch.xml возникли ошибки. "_s).size(), c.loads ? 0 : 1);
        // The copy is there from the start, before anything could write.
        EXPECT_EQ(home.exists(u"zvsearch_errors_10122026_143015.xml"_s), !c.loads);
        if (!c.loads) {
            EXPECT_EQ(home.readBytes(u"zvsearch_errors_10122026_143015.xml"_s), c.file);
            // Asked again five seconds later, it returns the path already held in
            // bookmarkErrorCopy instead of making a file with a later name.
            EXPECT_EQ(MakeBookmarkErrorCopy(s, kMoment.addSecs(5)), s.bookmarkErrorCopy) << "no second copy";
        }
        // A backup copy holds the tree also after a failed load; the copy
        // after additions only when the settings ask for it.
        s.params.autosavebmks = false;
        EXPECT_TRUE(BookmarkBackupAfterAddition(s, kMoment).isEmpty());
        s.params.autosavebmks = true;
        const QString backup = BookmarkBackupAfterAddition(s, kMoment);
        // The backup name writes the fixed moment with # inside the date and ## inside the time,
        // and the file lies in the temp folder.
        EXPECT_TRUE(QFileInfo(backup).fileName().startsWith(u"zvsearch_10#12#2026 14##30##15"_s));
        EXPECT_EQ(QFileInfo(backup).absolutePath() + u'/', QFileInfo(home.file(u"temp/"_s)).absolutePath() + u'/');
        // After a good load the tree is written back. After a failed load the file must keep its
        // original bytes.
        SaveSessionFiles(s);
        if (c.loads) {
            EXPECT_NE(home.readBytes(u"zvsearch.xml"_s), c.file) << "written back in the program's layout";
            EXPECT_TRUE(home.readBytes(u"zvsearch.xml"_s).contains("<item name=\"A\""));
        } else {
            EXPECT_EQ(home.readBytes(u"zvsearch.xml"_s), c.file);
            // The reader, told about it, starts a new tree: now it is written.
            s.bookmarkStore->StartNewTree();
            SaveSessionFiles(s);
            EXPECT_NE(home.readBytes(u"zvsearch.xml"_s), c.file);
        }
    }
}

TEST(Version, AnnouncedVersionComparesNumericallyByParts) {
    struct Case {
        QString current, announced;
        bool newer;
        const char* label;
    };
    // Each part is compared as a number, and a missing part counts as 0. Blanks and a line end
    // around the announcement are trimmed. Empty, non-numeric or overflowing input is never
    // treated as newer.
    const Case cases[] = {
        {u"0.13.0"_s, u"0.14"_s, true, "a higher minor number, fewer parts"},
        {u"0.14"_s, u"1.0"_s, true, "a higher major number"},
        {u"0.13.0"_s, u"1.0"_s, true, "two steps up"},
        {u"0.13.0"_s, u"0.9"_s, false, "9 is below 13 (as text it would sort after)"},
        {u"0.13.0"_s, u"0.13.1"_s, true, "a patch release"},
        {u"0.13.0"_s, u"0.13"_s, false, "a missing part counts as 0: the same version"},
        {u"0.13"_s, u"0.13.0.0"_s, false, "trailing zero parts change nothing"},
        {u"0.13.0"_s, u"0.13.0"_s, false, "the same version"},
        {u"1.9"_s, u"1.10"_s, true, "10 is above 9"},
        {u"1.86"_s, u"1.100"_s, true, "100 is above 86"},
        {u"1.86"_s, u"1.9"_s, false, "9 is below 86"},
        {u"0.13.0"_s, u" 0.14\r"_s, true, "blanks and a line end around the announcement"},
        {u"0.13.0"_s, QString(), false, "nothing announced yet"},
        {u"0.13.0"_s, u"новая"_s, false, "not a version"},
        {u"0.13.0"_s, u"0.14-beta"_s, false, "a part that is not a number"},
        {u"0.13.0"_s, u"1..0"_s, false, "an empty part"},
        {u"0.13.0"_s, u"99999999999999999999999"_s, false, "a number too large to read"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.current, c.announced), c.newer) << c.label;
}

// tekvers must equal the build's project version, and otdata carries the release date that the
// caption, the about line and VersionText all append.
TEST(Version, OneVersionForCaptionAboutBoxAndVersionText) {
    // The project version of the build, handed to this test by CMake.
    EXPECT_EQ(tekvers, QStringLiteral(VELMAR_PROJECT_VERSION));
    EXPECT_EQ(ProgramName, u"Velmar Reader"_s);
    EXPECT_EQ(MainWindowCaption(), u"Velmar Reader — поисковая система по книгам Вельмар и письмам семьи Тарвенов "
                                   u"(версия "_s + tekvers + otdata + u")"_s);
    EXPECT_EQ(AboutVersionLine(), u"Версия "_s + tekvers + otdata);
    EXPECT_TRUE(VersionText().startsWith(u"Velmar Reader "_s + tekvers + u" ("_s)) << VersionText().toStdString();
    // The release date as day.month.year.
    EXPECT_TRUE(QRegularExpression(u"^ от \\d\\d\\.\\d\\d\\.\\d{4}$"_s).match(otdata).hasMatch())
        << otdata.toStdString();
}

TEST(CopyLink, TheFiveTexts) {
    TZvParameters p;
    p.WikiServer = u"http://wiki.example.org/"_s;
    // The page name in the address: UTF-8, percent-encoded.
    const QString u = u"http://wiki.example.org/index.php?title=%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0_1_%D0%93%D0%BB%D0%B0%D0%B2%D0%B0_2"_s;
    const QString t = u"Книга 1 Глава 2"_s;
    // The forum HTML starts with a meta tag declaring windows-1251.
    const QString head = u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"_s;

    struct Case {
        const char* label;
        QString selection;
        QString htmlSelection;
    };
    // Only forumHtml escapes markup characters. The other texts carry the selection exactly as
    // given.
    const Case cases[] = {
        {"nothing selected", QString(), QString()},
        {"selected text", u"Слово о любви"_s, u"Слово о любви"_s},
        {"markup characters stay text in the HTML", u"a < b & c"_s, u"a &lt; b &amp; c"_s},
    };
    for (const Case& c : cases) {
        // The page name comes in with underscores. The address percent-encodes it in UTF-8, while
        // the visible title t shows spaces.
        const TCopyLinkTexts r = CopyLinkTexts(p, u"Книга_1_Глава_2"_s, c.selection);
        EXPECT_EQ(r.url, u) << c.label;
        EXPECT_EQ(r.forumHtml, head + u"<body><a href=\""_s + u + u"\">"_s + t + u"</a> "_s + c.htmlSelection +
                                   u"</body>"_s)
            << c.label;
        // The bbCode wraps the title in the ZV tag, and urlAndText is the address, a space and the
        // selection.
        EXPECT_EQ(r.bbCode, u"[ZV]"_s + t + u"[/ZV] "_s + c.selection) << c.label;
        EXPECT_EQ(r.urlAndText, u + u' ' + c.selection) << c.label;
        EXPECT_EQ(r.headerHtml, u"<a href=\""_s + u + u"\"><span style=\"zv\">"_s + t + u"</span></a> "_s +
                                    c.selection)
            << c.label;
    }
}

}  // namespace
