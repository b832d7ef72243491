/*
 * Checks what StartSession does to a home folder and what SaveSessionFiles writes back. Covered
 * are the data-folder check that throws before anything is created, the program folders, and the
 * startup copy of the bookmark file into reservedata. Further tests cover starting with a damaged
 * word index, the history and settings round trips, the table-of-contents reader and editor mode.
 * Each test makes a fresh home or temporary folder and starts a TSession on it with a fixed clock
 * and screen size. Several tests then start a second session on the same home to prove that what
 * one session saves is what the next one reads.
 */
#include "shell/session_start.h"

#include "common/cp1251.h"
#include "common/ini_file.h"
#include "common/qstring_printer.h"
#include "corpus/home_fixture.h"
#include "shell/session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;
using velmar::test::TempHome;

namespace {

const QDateTime kMoment(QDate(2026, 12, 10), QTime(14, 30, 15));
// Where the startup copy lands for the fixed moment, relative to the home folder.
const QString kCopy = u"reservedata/zvsearch_10122026_143015.xml"_s;

TStartOptions quickStart() {
    TStartOptions o;
    o.now = kMoment;
    // The screen size gives the default window size: 1920 by 1080 becomes the 1890 by 1050 checked
    // in SettingsSurviveARestart.
    o.screen = QSize(1920, 1080);
    return o;
}

TEST(SessionStart, AMissingDataFolderStopsTheStartBeforeAnythingIsLoaded) {
    // A bare temporary folder rather than TempHome, holding no data folder.
    QTemporaryDir dir;
    const QString home = dir.path() + u'/';
    {
        QFile f(home + u"zvsearch.xml"_s);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<ZvSearchBookmarksTree/>");
    }
    TSession s(home);
    try {
        StartSession(s, quickStart());
        FAIL() << "the start went on without data/";
    } catch (const EIncompleteInstallation& e) {
        EXPECT_EQ(e.message(), u"Программа установлена не полностью."_s);
        EXPECT_EQ(e.exitCode(), 1);
    }
    // Nothing was created, because the installation check runs before the folders and the startup
    // copy.
    EXPECT_FALSE(QFileInfo::exists(home + u"reservedata"_s));
    EXPECT_FALSE(QFileInfo::exists(home + u"selfdata"_s));
}

TEST(SessionStart, CreatesTheProgramFolders) {
    TempHome home;
    TSession s(home.path());
    StartSession(s, quickStart());
    for (const char* folder : {"images/scans", "temp", "reservedata", "selfdata"})
        EXPECT_TRUE(QFileInfo(home.file(QString::fromLatin1(folder))).isDir()) << folder;
    // A missing linktypes.txt is created holding a single CRLF.
    EXPECT_EQ(home.readBytes(u"selfdata/linktypes.txt"_s), QByteArray("\r\n"));
    EXPECT_FALSE(home.exists(u"reservedata"_s + u"/zvsearch_10122026_143015.xml"_s))
        << "no bookmark file, no copy";
}

TEST(SessionStart, TheStartupCopyIsOfTheBookmarkFileTheSettingsName) {
    struct Case {
        const char* label;
        bool otherFolderExists;
        bool pathInSettings;
        QByteArray expectedCopy;
    };
    // The copy follows the pathtosave setting only when that folder still exists; otherwise it
    // takes the program folder's zvsearch.xml.
    const Case cases[] = {
        {"the settings' folder", true, true, "settings folder"},
        {"a deleted folder falls back to the program folder", false, true, "program folder"},
        {"no folder in the settings", true, false, "program folder"},
    };
    for (const Case& c : cases) {
        TempHome home;
        QTemporaryDir other;
        const QString otherPath = other.path() + u"/bookmarks"_s;
        if (c.otherFolderExists) {
            QDir().mkpath(otherPath);
            QFile f(otherPath + u"/zvsearch.xml"_s);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("settings folder");
        }
        home.writeBytes(u"zvsearch.xml"_s, "program folder");
        // A file already at the copy's name is replaced, so exactly one file remains in
        // reservedata.
        home.writeBytes(kCopy, "an older copy of the same second");
        if (c.pathInSettings)
            home.writeBytes(u"settings.ini"_s, "[Main]\r\npathtosave=" + otherPath.toUtf8() + "\r\n");

        TSession s(home.path());
        StartSession(s, quickStart());
        EXPECT_EQ(home.readBytes(kCopy), c.expectedCopy) << c.label;
        EXPECT_EQ(QDir(home.file(u"reservedata"_s)).entryList(QDir::Files).size(), 1) << c.label;
    }
}

TEST(SessionStart, AFailedStartupCopyStopsTheStart) {
    TempHome home;
    home.writeBytes(u"zvsearch.xml"_s, "bookmarks");
    // A plain file where reservedata should be, so neither the folder nor the copy can be made.
    home.writeBytes(u"reservedata"_s, "a file where the folder should be");
    TSession s(home.path());
    try {
        StartSession(s, quickStart());
        FAIL() << "the start went on without its copy of the bookmarks";
    } catch (const EReserveCopyFailed& e) {
        EXPECT_EQ(e.message(), u"Не получилось сделать резервную копию закладок. Программа завершает работу."_s);
    }
    // The failed copy leaves the original bookmark file untouched.
    EXPECT_EQ(home.readBytes(u"zvsearch.xml"_s), QByteArray("bookmarks"));
}

TEST(SessionStart, LoadsTheCorpusAndGoesOnWithoutIndexOrDictionary) {
    TempHome home;
    // The sample home is copied file by file from the folder named by VELMAR_TEST_DATA.
    const QString source = qEnvironmentVariable("VELMAR_TEST_DATA") + u"/home"_s;
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        home.writeBytes(QDir(source).relativeFilePath(p), f.readAll());
    }
    // A damaged word index must neither stop the start nor add a problem.
    home.writeBytes(u"data/idx/words.dat"_s, "damaged");

    TSession s(home.path());
    const QStringList problems = StartSession(s, quickStart());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_FALSE(s.corpus->combo2idbook.isEmpty());
    EXPECT_GT(s.corpus->allarticles.size(), 0u);
    // The damaged index is left empty, and with no dictionary in the sample, morphology stays
    // null.
    EXPECT_EQ(s.WordIndex.wordCount(), 0);
    EXPECT_EQ(s.morphology, nullptr);
    EXPECT_GT(s.corpus->linktypes.size(), 1) << "the home's own link types are loaded, not replaced";
}

TEST(SessionEnd, HistoriesRoundTripInWindows1251WithCrLf) {
    TempHome home;
    // Lines are stored in windows-1251 with CRLF; reading splits them, and saving must give back
    // the same bytes.
    const QByteArray stored = toCp1251(u"<a href=\"[artid:5]\">Глава 1</a>\r\n<b>Вельмар</b> поиск\r\n"_s);
    home.writeBytes(u"history.txt"_s, stored);
    home.writeBytes(u"shistory.txt"_s, toCp1251(u"любовь\r\n"_s));

    TSession s(home.path());
    StartSession(s, quickStart());
    ASSERT_EQ(s.art_history, (QStringList{u"<a href=\"[artid:5]\">Глава 1</a>"_s, u"<b>Вельмар</b> поиск"_s}));
    ASSERT_EQ(s.srch_history, QStringList{u"любовь"_s});

    // Only the search history changes, so history.txt must come out byte-identical.
    s.srch_history << u"мудрость"_s;
    SaveSessionFiles(s);
    EXPECT_EQ(home.readBytes(u"history.txt"_s), stored);
    EXPECT_EQ(home.readBytes(u"shistory.txt"_s), toCp1251(u"любовь\r\nмудрость\r\n"_s));
}

TEST(SessionEnd, FilesTheStartDidNotReadAreNotReplaced) {
    {
        TempHome home;
        home.writeBytes(u"settings.ini"_s, "[Main]\r\nAskOnExit=1\r\n");
        home.writeBytes(u"history.txt"_s, toCp1251(u"Глава 1\r\n"_s));
        TSession s(home.path());  // never started
        SaveSessionFiles(s);
        EXPECT_EQ(home.readBytes(u"settings.ini"_s), QByteArray("[Main]\r\nAskOnExit=1\r\n"));
        EXPECT_EQ(home.readBytes(u"history.txt"_s), toCp1251(u"Глава 1\r\n"_s));
    }
    {
        TempHome home;
        QDir().mkpath(home.file(u"history.txt"_s));  // cannot be read as a file
        TSession s(home.path());
        const QStringList problems = StartSession(s, quickStart());
        EXPECT_EQ(problems.filter(u"history.txt"_s).size(), 1) << problems.join(u'\n').toStdString();
        s.params.AskOnExit = 2;
        // Saving after the failed history read must not throw. It also writes neither history
        // file, yet it still saves the settings.
        EXPECT_NO_THROW(SaveSessionFiles(s));
        EXPECT_TRUE(QFileInfo(home.file(u"history.txt"_s)).isDir());
        EXPECT_FALSE(home.exists(u"shistory.txt"_s));
        EXPECT_EQ(TIniFile(home.file(u"settings.ini"_s)).ReadInteger(u"Main"_s, u"AskOnExit"_s, 0), 2)
            << "the settings are still saved";
    }
}

// Every layout field, so that a key left out of loading or saving shows.
#define VELMAR_LAYOUT_FIELDS(X)                                                                        \
    X(srch_results_def_view) X(savelastNfiles) X(lastwidth) X(lastheight) X(searchwidth)               \
    X(srchpanelalign) X(oglpanelalign) X(varpanelheight) X(bmkpanelalign) X(bmkwidth) X(sodwidth)      \
    X(podborheight) X(podborkastate) X(varstate) X(wstate) X(buttonaccesscode)

// Keys the program does not use, such as Login and the Other section, must survive the save
// untouched.
TEST(SessionEnd, SettingsSurviveARestart) {
    TempHome home;
    home.writeBytes(u"settings.ini"_s,
                    "[Main]\r\nLogin=reader\r\nbuttonaccesscode=vetum\r\n[Other]\r\nkey=value\r\n");
    TLayoutSettings changed;
    {
        TSession s(home.path());
        StartSession(s, quickStart());
        EXPECT_EQ(s.layout.lastwidth, 1890);
        EXPECT_EQ(s.layout.lastheight, 1050);
        // buttonaccesscode=vetum in the file turns on editor mode.
        EXPECT_TRUE(s.redactormode);

        // Values 3 to 17 go to the fifteen numeric fields, so two keys swapped between loading and
        // saving would show.
        int v = 3;  // a different value for each key
        for (qint32* f : {&s.layout.srch_results_def_view, &s.layout.savelastNfiles, &s.layout.lastwidth,
                          &s.layout.lastheight, &s.layout.searchwidth, &s.layout.srchpanelalign,
                          &s.layout.oglpanelalign, &s.layout.varpanelheight, &s.layout.bmkpanelalign,
                          &s.layout.bmkwidth, &s.layout.sodwidth, &s.layout.podborheight,
                          &s.layout.podborkastate, &s.layout.varstate, &s.layout.wstate})
            *f = v++;
        s.params.useZaklRoot = false;
        s.params.ShowWikiLinks = false;
        s.params.FontSize = 17;
        s.params.FontName = u"PT Serif"_s;
        s.params.AskOnExit = 1;
        changed = s.layout;
        SaveSessionFiles(s);
    }
    const QByteArray firstSave = home.readBytes(u"settings.ini"_s);

    TSession s(home.path());
    StartSession(s, quickStart());
// Expands to one check per field listed in VELMAR_LAYOUT_FIELDS.
#define VELMAR_CHECK(f) EXPECT_EQ(s.layout.f, changed.f) << #f;
    VELMAR_LAYOUT_FIELDS(VELMAR_CHECK)
#undef VELMAR_CHECK
    EXPECT_FALSE(s.params.useZaklRoot);
    EXPECT_FALSE(s.params.ShowWikiLinks);
    EXPECT_EQ(s.params.FontSize, 17);
    EXPECT_EQ(s.params.FontName, u"PT Serif"_s);
    EXPECT_EQ(s.params.AskOnExit, 1);
    EXPECT_TRUE(s.redactormode);

    const TIniFile ini(home.file(u"settings.ini"_s));
    EXPECT_EQ(ini.ReadString(u"Main"_s, u"Login"_s, {}), u"reader"_s);
    EXPECT_EQ(ini.ReadString(u"Other"_s, u"key"_s, {}), u"value"_s);
    // The key was never in the file, but after the save it reads false despite the default of
    // true, so the save wrote it.
    EXPECT_FALSE(ini.ReadBool(u"Main"_s, u"addinlinelinks"_s, true));

    SaveSessionFiles(s);
    // Saving what was just loaded must reproduce the file byte for byte.
    EXPECT_EQ(home.readBytes(u"settings.ini"_s), firstSave) << "a second save changes nothing";
}

TEST(SessionStart, ADamagedTableOfContentsKeepsWhatWasReadAndTheStartGoesOn) {
    TempHome home;
    // An empty books.txt, so the start reads the table of contents without any books.
    home.writeBytes(u"data/books.txt"_s, "");
    // The third line is two levels deeper than the one before it.
    home.writeBytes(u"data/soder.tv"_s, toCp1251(u"Книга\u0001|g1\r\n\tСтих\u000117\r\n\t\t\tОшибка\u00012\r\n"_s));
    TSession s(home.path());
    StartSession(s, quickStart());
    // The first two lines are kept, and the bad third line with everything after it is dropped, so
    // article 2 is not indexed.
    ASSERT_EQ(s.soder.roots.size(), 1u);
    EXPECT_EQ(s.soder.roots[0]->children.size(), 1u);
    EXPECT_TRUE(s.soder.BmkBackIndex.contains(17));
    EXPECT_FALSE(s.soder.BmkBackIndex.contains(2));
}

TEST(SessionStart, EditorModeNeedsTheExactAccessCode) {
    struct Case {
        const char* code;
        bool editor;
    };
    // The code must match exactly: a different letter case, an added character or an empty value
    // leaves editor mode off.
    const Case cases[] = {{"vetum", true}, {"Vetum", false}, {"VETUM", false}, {"vetum1", false}, {"", false}};
    for (const Case& c : cases) {
        TempHome home;
        home.writeBytes(u"settings.ini"_s, QByteArray("[Main]\r\nbuttonaccesscode=") + c.code + "\r\n");
        TSession s(home.path());
        StartSession(s, quickStart());
        EXPECT_EQ(s.redactormode, c.editor) << c.code;
    }
}

}  // namespace
