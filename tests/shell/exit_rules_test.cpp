#include "shell/exit_rules.h"

#include "common/qstring_printer.h"
#include "corpus/home_fixture.h"
#include "shell/copy_link.h"
#include "settings/parameters.h"
#include "shell/session.h"
#include "shell/session_start.h"
#include "shell/version_info.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::TempHome;

namespace {

const QDateTime kMoment(QDate(2026, 12, 10), QTime(14, 30, 15));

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
    const Case cases[] = {
        {"save and exit", {1, false}, true, true, 0},
        {"save and exit, do not ask again", {1, true}, true, true, 1},
        {"exit", {2, false}, true, false, 0},
        {"exit, do not ask again", {2, true}, true, false, 2},
        {"cancel stays open and changes nothing", {0, true}, false, true, 0},
    };
    for (const Case& c : cases) {
        TZvParameters p;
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
    TempHome home;
    {
        TSession s(home.path());
        StartSession(s, quickStart());
        s.params.AskOnExit = askOnExit;
        s.params.lastshlokaid = 42;
        if (!MayCloseWithoutAsking(int(openTabs.size()), s.params)) {
            EXPECT_TRUE(answer != nullptr) << "the question was expected to be skipped";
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
    EXPECT_EQ(tabsAfterRestart({5}, 2, nullptr, &after), QList<qint32>{5});
    EXPECT_EQ(after, 2);

    const TExitAnswer exitDontAsk{2, true};
    EXPECT_EQ(tabsAfterRestart({5, 7, 9}, 0, &exitDontAsk, &after), QList<qint32>{42});
    EXPECT_EQ(after, 2);

    const TExitAnswer saveOnce{1, false};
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
        int nodes;
        bool write;
    };
    const Case cases[] = {
        {"loaded tree", true, false, 12, true},
        {"loaded, empty file", true, false, 0, true},
        {"never loaded", false, false, 0, false},
        {"never loaded, with nodes", false, false, 3, false},
        {"damaged file, root only", true, true, 1, false},
        {"damaged file, nothing", true, true, 0, false},
        {"damaged file, partial tree", true, true, 2, true},
    };
    TempHome home;
    TSession s(home.path());
    for (const Case& c : cases) {
        s.bookmarksLoaded = c.loaded;
        s.ErrorOnReadingZakls = c.readError;
        EXPECT_EQ(MayWriteBookmarkFile(s, c.nodes), c.write) << c.label;
    }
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
    EXPECT_TRUE(MakeBookmarkErrorCopy(s, kMoment).isEmpty()) << "no file, nothing to copy";

    home.writeBytes(u"zvsearch.xml"_s, "<ZvSearchBookmarksTree><broken");
    s.ErrorOnReadingZakls = false;
    EXPECT_TRUE(MakeBookmarkErrorCopy(s, kMoment).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(copy));

    s.ErrorOnReadingZakls = true;
    EXPECT_EQ(MakeBookmarkErrorCopy(s, kMoment), copy);
    EXPECT_EQ(home.readBytes(u"zvsearch_errors_10122026_143015.xml"_s), QByteArray("<ZvSearchBookmarksTree><broken"));
}

TEST(Version, PlainStringComparison) {
    struct Case {
        QString current, announced;
        bool newer;
    };
    const Case cases[] = {
        {u"1.86"_s, u"1.9"_s, true},   {u"1.86"_s, u"1.100"_s, false}, {u"1.86"_s, u"1.87"_s, true},
        {u"1.86"_s, u"1.86"_s, false}, {u"1.86"_s, u"1.85"_s, false},  {u"1.86"_s, QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsNewerVersion(c.current, c.announced), c.newer) << c.current.toStdString() << " vs " << c.announced.toStdString();
    EXPECT_EQ(MainWindowCaption(),
              u"Поисковая система по книгам Вельмар и письмам семьи Тарвенов (версия 1.86 от 06 декабря 2016г.)"_s);
    EXPECT_EQ(AboutVersionLine(), u"Версия 1.86 от 06 декабря 2016г."_s);
}

TEST(CopyLink, TheFiveTexts) {
    TZvParameters p;
    p.WikiServer = u"http://wiki.example.org/"_s;
    const QString u = u"http://wiki.example.org/index.php?title=Книга_1_Глава_2"_s;
    const QString t = u"Книга 1 Глава 2"_s;
    const QString head = u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"_s;

    struct Case {
        const char* label;
        QString selection;
        QString htmlSelection;
    };
    const Case cases[] = {
        {"nothing selected", QString(), QString()},
        {"selected text", u"Слово о любви"_s, u"Слово о любви"_s},
        {"markup characters stay text in the HTML", u"a < b & c"_s, u"a &lt; b &amp; c"_s},
    };
    for (const Case& c : cases) {
        const TCopyLinkTexts r = CopyLinkTexts(p, u"Книга_1_Глава_2"_s, c.selection);
        EXPECT_EQ(r.url, u) << c.label;
        EXPECT_EQ(r.forumHtml, head + u"<body><a href=\""_s + u + u"\">"_s + t + u"</a> "_s + c.htmlSelection +
                                   u"</body>"_s)
            << c.label;
        EXPECT_EQ(r.bbCode, u"[ZV]"_s + t + u"[/ZV] "_s + c.selection) << c.label;
        EXPECT_EQ(r.urlAndText, u + u' ' + c.selection) << c.label;
        EXPECT_EQ(r.headerHtml, u"<a href=\""_s + u + u"\"><span style=\"zv\">"_s + t + u"</span></a> "_s +
                                    c.selection)
            << c.label;
    }
}

}  // namespace
