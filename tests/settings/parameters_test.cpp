/*
 * Tests TZvParameters, the settings record, through its round trip to an INI file under the
 * section "Main". A fixture makes a temporary home folder holding settings.ini, next to a separate
 * bookmarks folder. load() reads that file into a fresh record, with the home as the program
 * folder. The X-macro field list drives expectSameFields, so each round trip compares every listed
 * scalar field. Tests cover defaults, the key names and value forms other writers use, the article
 * list and its -1000 terminator, bookmark-folder fallback and portability, text encodings, the
 * survival of foreign keys, and tolerance of bad values.
 */
#include "settings/parameters.h"

#include "common/ini_file.h"
#include "common/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Every key these tests read or write lives in this section.
const QString S = u"Main"_s;

// Every scalar field, so that a field left out of loading or saving shows.
#define VELMAR_PARAM_FIELDS(X)                                                                   \
    X(addheader) X(autoreload) X(autocheck) X(showpercent) X(izdorder) X(minpercent) X(hidetags) \
    X(lastshlokaid) X(autosavebmksperiodic) X(autosavebmks) X(autosavebmksperiod)               \
    X(showbmksrchwords) X(shownewvers) X(autosetToSearchWord) X(usetview4search)                 \
    X(HighlightSearch) X(ShowWikiLinks) X(FontName) X(FontColor) X(FontSize) X(BgColor)          \
    X(dblClickOnZakl) X(singleClickZakl) X(singleClickPodb) X(dblClickOnPodb)                    \
    X(NewTabForSearch) X(OpenRandom) X(EditNewZakl) X(lastleft) X(lasttop) X(AskOnExit)          \
    X(pathtoZaklsave) X(editpodborka) X(autoloadscan) X(groupbyyear) X(highlightPodborkaExport) \
    X(ShowHTMLView) X(lastArticles) X(pr)

void expectSameFields(const TZvParameters& want, const TZvParameters& got) {
// Each field in VELMAR_PARAM_FIELDS expands to one EXPECT_EQ tagged with the field's name, so a
// field that loading or saving drops is reported by name; a field missing from the list is not
// compared at all.
#define VELMAR_CHECK(f) EXPECT_EQ(got.f, want.f) << #f;
    VELMAR_PARAM_FIELDS(VELMAR_CHECK)
#undef VELMAR_CHECK
}

// Writes raw bytes rather than text, so a test can set the exact encoding and byte-order mark of
// the file.
void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // Truncate makes each call replace the earlier content, which the encoding test relies on when
    // it reuses one path.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class ParametersTest : public testing::Test {
protected:
    void SetUp() override {
        // The temporary folder and everything in it are removed when the fixture is destroyed.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir(u"home"_s));
        ASSERT_TRUE(QDir(dir.path()).mkdir(u"bookmarks"_s));
        // home keeps a trailing slash because loaded bookmark folders are compared against it and
        // always end in one.
        home = dir.filePath(u"home"_s) + u'/';
        ini = home + u"settings.ini"_s;
    }

    void writeIni(const QString& text) { putBytes(ini, text.toUtf8()); }

    TZvParameters load() {
        TZvParameters p;
        // home is passed as the program folder, which is the fallback for the bookmark folder.
        p.LoadFromIniFile(ini, home);
        return p;
    }

    QTemporaryDir dir;
    QString home;
    QString ini;
};

TEST_F(ParametersTest, MissingFileGivesDefaults) {
    const TZvParameters p = load();
    // Among the listed fields, a default-constructed record differs from one loaded from a missing
    // file only in the three set below. These are the publisher order, the article list (which
    // falls back to the last shloka id, 1 by default) and the bookmark folder (which falls back to
    // the program folder).
    TZvParameters want;
    want.izdorder = {u"МЦТ"_s, u"Сфера"_s, u"Лотаць"_s, u"Вико"_s, u"ПРАМЕБ"_s};
    want.lastArticles = {1};
    want.pathtoZaklsave = home;
    expectSameFields(want, p);
    // The documented defaults, spelled out where a typo would matter.
    EXPECT_EQ(p.FontName, u"Times New Roman"_s);
    EXPECT_EQ(p.BgColor, 16777215);
    EXPECT_EQ(p.FontSize, 14);
    EXPECT_DOUBLE_EQ(p.minpercent, 75);
    EXPECT_EQ(p.autosavebmksperiod, 30);
    EXPECT_EQ(p.singleClickZakl, 1);
    EXPECT_EQ(p.singleClickPodb, 1);
    EXPECT_EQ(p.lastleft, 10);
    EXPECT_EQ(p.lasttop, 10);
    EXPECT_EQ(p.pr, (std::array<qint32, 7>{0, 33023, 16711935, 8388736, 16711680, 32768, 255}));
    EXPECT_TRUE(p.shownewvers && p.showpercent && p.addheader && p.hidetags && p.autosavebmksperiodic &&
                p.autosetToSearchWord && p.ShowWikiLinks && p.HighlightSearch && p.OpenRandom && p.groupbyyear);
    EXPECT_FALSE(p.autoreload || p.autocheck || p.autosavebmks || p.showbmksrchwords || p.usetview4search ||
                 p.NewTabForSearch || p.EditNewZakl || p.editpodborka || p.autoloadscan ||
                 p.highlightPodborkaExport || p.ShowHTMLView);
}

// Every field away from its default.
TZvParameters nonDefaults(const QString& bookmarkFolder) {
    // Uses a publisher name with a blank and one with a comma to exercise quoting. lastArticles
    // repeats 17 to show that duplicates and order are kept, and lastleft is negative to check
    // signed values.
    TZvParameters p;
    p.addheader = false;
    p.autoreload = true;
    p.autocheck = true;
    p.showpercent = false;
    p.izdorder = {u"Сфера"_s, u"Новое издательство"_s, u"A,B"_s, u"МЦТ"_s};
    p.minpercent = 62.5;
    p.hidetags = false;
    p.lastshlokaid = 4321;
    p.autosavebmksperiodic = false;
    p.autosavebmks = true;
    p.autosavebmksperiod = 7;
    p.showbmksrchwords = true;
    p.shownewvers = false;
    p.autosetToSearchWord = false;
    p.usetview4search = true;
    p.HighlightSearch = false;
    p.ShowWikiLinks = false;
    p.FontName = u"PT Serif Caption"_s;
    p.FontColor = 0x123456;
    p.FontSize = 17;
    p.BgColor = 0xF0F0E0;
    p.dblClickOnZakl = 1;
    p.singleClickZakl = 0;
    p.singleClickPodb = 0;
    p.dblClickOnPodb = 1;
    p.NewTabForSearch = true;
    p.OpenRandom = false;
    p.EditNewZakl = true;
    p.lastleft = -5;
    p.lasttop = 300;
    p.AskOnExit = 2;
    p.pathtoZaklsave = bookmarkFolder;
    p.editpodborka = true;
    p.autoloadscan = true;
    p.groupbyyear = false;
    p.highlightPodborkaExport = true;
    p.ShowHTMLView = true;
    p.lastArticles = {17, 3, 99999, 17};
    p.pr = {1, 2, 3, 4, 5, 6, 0xFFFFFF};
    return p;
}

// The same values under the key names that readers' settings files use.
QList<std::pair<QString, QString>> documentedKeys(const QString& bookmarkFolder) {
    // Some key names differ from the field names: PublisherOrder is izdorder, pathtosave is
    // pathtoZaklsave, highlightresults is HighlightSearch, and Color1..Color7 are pr[0]..pr[6].
    // Booleans are 0 or 1, minpercent uses a decimal comma, and colours are decimal (1193046 is
    // 0x123456). The publisher list quotes only the items holding a blank or comma, and
    // artid_4=-1000 ends the four-item article list.
    return {
        {u"shownewvers"_s, u"0"_s},
        {u"PublisherOrder"_s, u"Сфера,\"Новое издательство\",\"A,B\",МЦТ"_s},
        {u"pathtosave"_s, bookmarkFolder},
        {u"ShowPercent"_s, u"0"_s},
        {u"minpercent"_s, u"62,5"_s},
        {u"addheader"_s, u"0"_s},
        {u"hidetags"_s, u"0"_s},
        {u"autoreload"_s, u"1"_s},
        {u"autocheck"_s, u"1"_s},
        {u"lastshlokaid"_s, u"4321"_s},
        {u"autosavebmksperiodic"_s, u"0"_s},
        {u"autosavebmks"_s, u"1"_s},
        {u"autosavebmksperiod"_s, u"7"_s},
        {u"showbmksrchwords"_s, u"1"_s},
        {u"autosettosearchword"_s, u"0"_s},
        {u"usetview4search"_s, u"1"_s},
        {u"ShowWikiLinks"_s, u"0"_s},
        {u"highlightresults"_s, u"0"_s},
        {u"NewTabForSearch"_s, u"1"_s},
        {u"OpenRandom"_s, u"0"_s},
        {u"EditNewZakl"_s, u"1"_s},
        {u"AskOnExit"_s, u"2"_s},
        {u"lastleft"_s, u"-5"_s},
        {u"lasttop"_s, u"300"_s},
        {u"editpodborka"_s, u"1"_s},
        {u"autoloadscan"_s, u"1"_s},
        {u"groupbyyear"_s, u"0"_s},
        {u"artid_0"_s, u"17"_s},
        {u"artid_1"_s, u"3"_s},
        {u"artid_2"_s, u"99999"_s},
        {u"artid_3"_s, u"17"_s},
        {u"artid_4"_s, u"-1000"_s},
        {u"dblClickOnZakl"_s, u"1"_s},
        {u"singleClickZakl"_s, u"0"_s},
        {u"singleClickPodb"_s, u"0"_s},
        {u"dblClickOnPodb"_s, u"1"_s},
        {u"highlightPodborkaExport"_s, u"1"_s},
        {u"FontColor"_s, u"1193046"_s},
        {u"FontSize"_s, u"17"_s},
        {u"BgColor"_s, u"15790304"_s},
        {u"FontName"_s, u"PT Serif Caption"_s},
        {u"Color1"_s, u"1"_s},
        {u"Color2"_s, u"2"_s},
        {u"Color3"_s, u"3"_s},
        {u"Color4"_s, u"4"_s},
        {u"Color5"_s, u"5"_s},
        {u"Color6"_s, u"6"_s},
        {u"Color7"_s, u"16777215"_s},
        {u"ShowHTMLView"_s, u"1"_s},
    };
}

TEST_F(ParametersTest, EveryFieldSurvivesSaveAndLoad) {
    // The trailing slash matters because a loaded bookmark folder always ends in one; without it
    // the round trip would not compare equal.
    const TZvParameters p = nonDefaults(dir.filePath(u"bookmarks"_s) + u'/');
    p.SaveToIniFile(ini, home);
    expectSameFields(p, load());
}

TEST_F(ParametersTest, ReadsTheDocumentedKeys) {
    const QString folder = dir.filePath(u"bookmarks"_s) + u'/';
    QString text = u"[Main]\r\n"_s;
    // Each line ends in CRLF, as in readers' files.
    for (const auto& [key, value] : documentedKeys(folder)) text += key + u'=' + value + u"\r\n"_s;
    writeIni(text);
    expectSameFields(nonDefaults(folder), load());
}

TEST_F(ParametersTest, WritesTheDocumentedKeysAndForms) {
    const QString folder = dir.filePath(u"bookmarks"_s) + u'/';
    nonDefaults(folder).SaveToIniFile(ini, home);
    const TIniFile f(ini);
    for (const auto& [key, value] : documentedKeys(folder)) {
        SCOPED_TRACE(key.toStdString());
        // The "(missing)" default turns an absent key into a mismatch instead of a pass on an
        // empty value. The comparison is exact, so the written form must match too.
        EXPECT_EQ(f.ReadString(S, key, u"(missing)"_s), value);
    }
}

TEST_F(ParametersTest, LastArticlesStopAtTheTerminator) {
    writeIni(u"[Main]\r\nartid_0=5\r\nartid_1=7\r\nartid_2=-1000\r\nartid_3=9\r\n"_s);
    // -1000 ends the list, so artid_3 after it is never read.
    EXPECT_EQ(load().lastArticles, (QList<qint32>{5, 7}));
}

TEST_F(ParametersTest, NoArticleKeysGiveTheLastShloka) {
    writeIni(u"[Main]\r\nlastshlokaid=42\r\n"_s);
    // With no article keys the list falls back to a single entry, the last shloka id.
    EXPECT_EQ(load().lastArticles, (QList<qint32>{42}));
    writeIni(u"[Main]\r\nlastshlokaid=42\r\nartid_0=-1000\r\nartid_1=5\r\n"_s);
    // A terminator at index 0 counts as an empty list, so artid_1 is ignored and the same fallback
    // applies.
    EXPECT_EQ(load().lastArticles, (QList<qint32>{42}));
}

TEST_F(ParametersTest, SaveWritesTheListWithItsTerminator) {
    TZvParameters p;
    p.lastArticles = {11, 22, 33};
    p.SaveToIniFile(ini, home);
    {
        const TIniFile f(ini);
        EXPECT_EQ(f.ReadInteger(S, u"artid_0"_s, 0), 11);
        EXPECT_EQ(f.ReadInteger(S, u"artid_1"_s, 0), 22);
        EXPECT_EQ(f.ReadInteger(S, u"artid_2"_s, 0), 33);
        // n articles are written as artid_0..artid_(n-1), followed by artid_n=-1000.
        EXPECT_EQ(f.ReadInteger(S, u"artid_3"_s, 0), -1000);
    }
    // A shorter list later leaves the old keys beyond the terminator unread.
    p.lastArticles = {44};
    p.SaveToIniFile(ini, home);
    // Saving a single article puts the terminator into artid_1; later keys may keep old values but
    // are no longer reached.
    EXPECT_EQ(TIniFile(ini).ReadInteger(S, u"artid_1"_s, 0), -1000);
    EXPECT_EQ(load().lastArticles, (QList<qint32>{44}));

    p.lastArticles = {};
    p.lastshlokaid = 8;
    p.SaveToIniFile(ini, home);
    // An empty list writes only the terminator, and loading falls back to lastshlokaid, giving
    // {8}.
    EXPECT_EQ(TIniFile(ini).ReadInteger(S, u"artid_0"_s, 0), -1000);
    EXPECT_EQ(load().lastArticles, (QList<qint32>{8}));
}

TEST_F(ParametersTest, BookmarkFolderFallsBackToTheProgramFolder) {
    const QString existing = dir.filePath(u"bookmarks"_s);
    // The folder is made and then removed so that its path surely does not exist.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"deleted"_s));
    const QString deleted = dir.filePath(u"deleted"_s);
    ASSERT_TRUE(QDir(deleted).removeRecursively());
    putBytes(dir.filePath(u"afile"_s), "x");
    const QString homeNoSlash = dir.filePath(u"home"_s);

    struct Case {
        QString stored;
        QString programFolder;
        QString expected;
        const char* label;
    };
    // A stored folder that exists keeps its path and gains a trailing slash. An empty, missing or
    // non-folder path becomes the program folder, which also gains a trailing slash.
    const Case cases[] = {
        {existing + u'/', home, existing + u'/', "existing folder kept"},
        {existing, home, existing + u'/', "existing folder gets a trailing slash"},
        {deleted, home, home, "deleted folder"},
        {deleted + u'/', home, home, "deleted folder with slash"},
        {QString(), home, home, "empty"},
        {dir.filePath(u"afile"_s), home, home, "a file, not a folder"},
        {deleted, homeNoSlash, homeNoSlash + u'/', "program folder given without slash"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An in-memory TIniFile lets each case load without writing a file.
        TIniFile f;
        f.WriteString(S, u"pathtosave"_s, c.stored);
        TZvParameters p;
        p.LoadFromIni(f, c.programFolder);
        EXPECT_EQ(p.pathtoZaklsave, c.expected);
        EXPECT_TRUE(p.pathtoZaklsave.endsWith(u'/')) << "the bookmark folder always ends in a delimiter";
    }
}

TEST_F(ParametersTest, BookmarkFolderInTheHomeIsStoredEmpty) {
    const QString other = dir.filePath(u"bookmarks"_s) + u'/';
    struct Case {
        QString folder;
        QString stored;
        const char* label;
    };
    // A folder that resolves to the home is stored as an empty value, even when reached through
    // ".." or given without its slash. Any other folder is stored as given.
    const Case cases[] = {
        {home, QString(), "the home itself"},
        {dir.filePath(u"home"_s), QString(), "the home without its trailing slash"},
        {dir.path() + u"/bookmarks/../home/"_s, QString(), "the home by a longer way"},
        {other, other, "another folder, as it is"},
        {QString(), QString(), "nothing set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TZvParameters p;
        p.pathtoZaklsave = c.folder;
        p.SaveToIniFile(ini, home);
        EXPECT_EQ(TIniFile(ini).ReadString(S, u"pathtosave"_s, u"(missing)"_s), c.stored);
        // Every case with an empty stored value loads back as the home; only the other folder
        // loads as itself.
        EXPECT_EQ(load().pathtoZaklsave, c.folder.isEmpty() || c.stored.isEmpty() ? home : other)
            << "an empty value reads as the home";
    }
}

TEST_F(ParametersTest, CopiedHomeKeepsItsBookmarksInItself) {
    // Settings written in one home, as they are after a start there.
    TZvParameters p = load();
    // A record loaded from a missing file has the home as its bookmark folder, and saving stores
    // that as an empty value.
    ASSERT_EQ(p.pathtoZaklsave, home);
    p.SaveToIniFile(ini, home);
    const QString copy = dir.filePath(u"copy"_s) + u'/';
    ASSERT_TRUE(QDir().mkpath(copy));
    ASSERT_TRUE(QFile::copy(ini, copy + u"settings.ini"_s));
    TZvParameters there;
    there.LoadFromIniFile(copy + u"settings.ini"_s, copy);
    // The empty value is resolved against whichever program folder loads it, so a copied home
    // points its bookmarks at itself.
    EXPECT_EQ(there.pathtoZaklsave, copy) << "the copy saves its bookmarks into itself, not into the old home";

    // A folder of the reader's own choice outside the home goes along.
    p.pathtoZaklsave = dir.filePath(u"bookmarks"_s) + u'/';
    p.SaveToIniFile(ini, home);
    QFile::remove(copy + u"settings.ini"_s);
    ASSERT_TRUE(QFile::copy(ini, copy + u"settings.ini"_s));
    there.LoadFromIniFile(copy + u"settings.ini"_s, copy);
    // A folder outside the home is stored as a path, so it loads unchanged from the copy.
    EXPECT_EQ(there.pathtoZaklsave, p.pathtoZaklsave);
}

TEST_F(ParametersTest, CheckPathForExist) {
    const QString existing = dir.filePath(u"bookmarks"_s);
    QString path = existing;
    // Edits path in place. An existing folder gains a trailing slash only if it lacks one, and a
    // missing folder is replaced by the second argument as it stands.
    TZvParameters::CheckPathForExist(path, u"/replacement/"_s);
    EXPECT_EQ(path, existing + u'/');
    TZvParameters::CheckPathForExist(path, u"/replacement/"_s);
    EXPECT_EQ(path, existing + u'/') << "applying twice adds nothing";
    path = dir.filePath(u"missing"_s);
    TZvParameters::CheckPathForExist(path, u"/replacement/"_s);
    EXPECT_EQ(path, u"/replacement/"_s);
}

TEST_F(ParametersTest, Windows1251AndUtf8FilesReadAlike) {
    // Cyrillic publisher names and font name plus an empty pathtosave; each byte form below must
    // load to the same values.
    const QString text =
        u"[Main]\r\nPublisherOrder=Сфера,\"Новое изд\",МЦТ\r\nFontName=Шрифт Ё\r\npathtosave=\r\n"_s;
    struct Case {
        QByteArray bytes;
        const char* label;
    };
    // Windows-1251 bytes with no byte-order mark, which must load to the same values as the text
    // above, so the reader has to tell this encoding from UTF-8 unaided.
    QByteArray cp1251("[Main]\r\nPublisherOrder=\xD1\xF4\xE5\xF0\xE0,\"\xCD\xEE\xE2\xEE\xE5 \xE8\xE7\xE4\",\xCC\xD6\xD2\r\n"
                      "FontName=\xD8\xF0\xE8\xF4\xF2 \xA8\r\npathtosave=\r\n");
    const Case cases[] = {
        {cp1251, "Windows-1251 without mark"},
        {text.toUtf8(), "UTF-8 without mark"},
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), "UTF-8 with mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        putBytes(ini, c.bytes);
        const TZvParameters p = load();
        EXPECT_EQ(p.izdorder, (QStringList{u"Сфера"_s, u"Новое изд"_s, u"МЦТ"_s}));
        EXPECT_EQ(p.FontName, u"Шрифт Ё"_s);
    }
}

TEST_F(ParametersTest, OtherKeysSurviveSaving) {
    // A non-UTF-8 Login value, keys the record does not own, an upper-case SHOWNEWVERS and a
    // second section, all of which saving must leave in place.
    putBytes(ini, QByteArray("[Main]\r\nLogin=\xC8\xE2\xE0\xED\r\nlastwidth=800\r\nSHOWNEWVERS=0\r\n"
                             "buttonaccesscode=vetum\r\n[Extra]\r\nkeep=me\r\n"));
    TZvParameters p = load();
    EXPECT_FALSE(p.shownewvers) << "key names ignore case";
    p.shownewvers = true;
    // Saving must update SHOWNEWVERS where it stands rather than add a lower-case copy.
    p.SaveToIniFile(ini, home);

    const TIniFile f(ini);
    EXPECT_EQ(f.ReadString(S, u"Login"_s, QString()), u"Иван"_s);
    EXPECT_EQ(f.ReadInteger(S, u"lastwidth"_s, 0), 800);
    EXPECT_EQ(f.ReadString(S, u"buttonaccesscode"_s, QString()), u"vetum"_s);
    EXPECT_EQ(f.ReadString(u"Extra"_s, u"keep"_s, QString()), u"me"_s);
    EXPECT_TRUE(load().shownewvers);
    const QStringList lines = f.toText().split(u"\r\n"_s);
    // Filtering the lines case-insensitively catches a second shownewvers key in any spelling.
    EXPECT_EQ(lines.filter(u"shownewvers="_s, Qt::CaseInsensitive).size(), 1) << "no duplicate key";
}

TEST_F(ParametersTest, BadValuesGiveDefaults) {
    // Each unreadable value falls back to its field's default: FontSize 14, showpercent true,
    // autocheck false, minpercent 75, lastshlokaid 1 and pr[2] 16711935.
    writeIni(u"[Main]\r\nFontSize=big\r\nShowPercent=yes\r\nautocheck=1.5\r\nminpercent=много\r\n"
             u"lastshlokaid=\r\nColor3=red\r\nartid_0=x\r\n"_s);
    const TZvParameters p = load();
    EXPECT_EQ(p.FontSize, 14);
    EXPECT_TRUE(p.showpercent);
    EXPECT_FALSE(p.autocheck);
    EXPECT_DOUBLE_EQ(p.minpercent, 75);
    EXPECT_EQ(p.lastshlokaid, 1);
    EXPECT_EQ(p.pr[2], 16711935);
}

TEST_F(ParametersTest, ValuesInOtherWritersForms) {
    // Forms other writers produce: a decimal comma, a nonzero integer other than 1 meaning true, a
    // $-prefixed hex number, and blanks around a number.
    writeIni(u"[Main]\r\nminpercent=80,5\r\nShowPercent=2\r\nBgColor=$FFFFFF\r\nFontSize= 12 \r\n"_s);
    TZvParameters p = load();
    EXPECT_DOUBLE_EQ(p.minpercent, 80.5);
    EXPECT_TRUE(p.showpercent);
    EXPECT_EQ(p.BgColor, 0xFFFFFF);
    EXPECT_EQ(p.FontSize, 12);
    // A decimal point reads as well as a decimal comma.
    writeIni(u"[Main]\r\nminpercent=80.25\r\n"_s);
    EXPECT_DOUBLE_EQ(load().minpercent, 80.25);
}

TEST(EditorAccessCode, ComparedExactly) {
    struct Case {
        const char16_t* code;
        bool expected;
        const char* label;
    };
    // IsEditorAccessCode accepts only the exact string: no case folding, no trimming and no prefix
    // match, and an empty string is rejected.
    const Case cases[] = {
        {u"vetum", true, "the code"},
        {u"Vetum", false, "different case"},
        {u"VETUM", false, "upper case"},
        {u" vetum", false, "leading blank"},
        {u"vetum ", false, "trailing blank"},
        {u"", false, "empty"},
        {u"vetu", false, "prefix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsEditorAccessCode(QString::fromUtf16(c.code)), c.expected);
    }
}

}  // namespace
