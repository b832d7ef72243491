/*
 * Tests TIniFile, the INI reader and writer, together with the comma-text helpers. Text-level
 * tests build an ini from a string with iniOf and read the result back through toText, so most of
 * them never touch the disk. The IniFileTest fixture gives the file tests a fresh temporary
 * folder. Reading rules pinned here: names match without regard to case, the first duplicate wins,
 * and values are trimmed and lose one matching pair of quotes. Writing must round-trip any
 * single-line string, keep untouched lines exactly as they were, and end every line in CR LF.
 */
#include "common/ini_file.h"

#include "common/errors.h"
#include "common/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Section name shared by most tests; many lookups spell it in another case to exercise
// case-insensitive matching.
const QString S = u"Main"_s;

// Builds an ini from text alone, with no file behind it, so fileName stays unset.
TIniFile iniOf(const QString& text) {
    TIniFile ini;
    ini.fromText(text);
    return ini;
}

// An ASSERT inside a void helper ends only this helper, not the calling test.
void putBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// EXPECT is used instead of ASSERT because this helper returns a value, which gtest's fatal
// assertions do not allow.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// --- reading --------------------------------------------------------------

TEST(IniRead, NamesIgnoreCaseAndFirstDuplicateWins) {
    // The [MAIN] header later in the text continues [Main], so 'late' is found through 'main' but
    // not through [Other].
    const TIniFile ini = iniOf(
        u"[Main]\r\nShowPercent=0\r\nshowpercent=1\r\nИмя=первое\r\n"
        u"[Other]\r\nShowPercent=7\r\n[MAIN]\r\nlate=1\r\n"_s);
    // ShowPercent=0 comes before showpercent=1, so the first one, 0, is returned.
    EXPECT_EQ(ini.ReadInteger(u"main"_s, u"SHOWPERCENT"_s, -1), 0);
    EXPECT_EQ(ini.ReadInteger(u"other"_s, u"showPercent"_s, -1), 7);
    EXPECT_EQ(ini.ReadString(u"MAIN"_s, u"имя"_s, u"def"_s), u"первое"_s);
    EXPECT_EQ(ini.ReadString(u"main"_s, u"late"_s, u"def"_s), u"1"_s);
    EXPECT_TRUE(ini.hasKey(u"mAiN"_s, u"ShowPercent"_s));
    EXPECT_FALSE(ini.hasKey(u"Other"_s, u"late"_s));
}

TEST(IniRead, ValuesAreTrimmedAndLoseOnePairOfQuotes) {
    struct Case {
        const char16_t* line;
        const char16_t* expected;
        const char* label;
    };
    const Case cases[] = {
        {u"k=v", u"v", "plain"},
        {u"  k  =   v w  ", u"v w", "blanks around key and value"},
        {u"k=\"  v \"", u"  v ", "double quotes keep inner blanks"},
        {u"k='x'", u"x", "single quotes"},
        {u"k=\"\"x\"\"", u"\"x\"", "only one pair is dropped"},
        {u"k=\"x", u"\"x", "unbalanced quote stays"},
        {u"k=\"x'", u"\"x'", "mismatched quotes stay"},
        {u"k=\"", u"\"", "lone quote"},
        {u"k=", u"", "empty"},
        {u"k=a=b", u"a=b", "equals sign in value"},
        {u"k=;x", u";x", "semicolon in value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case becomes a one-key file under [Main]; getting DEF back would mean the key was
        // not found at all.
        const TIniFile ini = iniOf(u"[Main]\r\n"_s + QString::fromUtf16(c.line) + u"\r\n"_s);
        EXPECT_EQ(ini.ReadString(S, u"k"_s, u"DEF"_s), QString::fromUtf16(c.expected));
    }
}

TEST(IniRead, CommentsAndKeysOutsideSectionsAreNotKeys) {
    // A key before any section header, a line starting with ';' after optional blanks, and a line
    // with an empty name before '=' all yield no key.
    const TIniFile ini = iniOf(u"top=1\r\n[Main]\r\n;k=1\r\n  ; j=2\r\n=3\r\n"_s);
    EXPECT_EQ(ini.ReadString(S, u"k"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(ini.ReadString(S, u";k"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(ini.ReadString(S, u"j"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(ini.ReadString(S, u"top"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(ini.ReadString(S, QString(), u"none"_s), u"none"_s);
}

TEST(IniRead, Integers) {
    struct Case {
        const char16_t* value;
        int expected;  // 999 stands for "the default"
        const char* label;
    };
    // "$FFFFFFFF" reads as -1 because the hex digits are taken as a 32-bit pattern, while
    // "$100000000" needs 33 bits and gives the default.
    const Case cases[] = {
        {u"42", 42, "decimal"},
        {u" -7 ", -7, "negative with blanks"},
        {u"+5", 5, "plus sign"},
        {u"$1F", 31, "dollar hex"},
        {u"0x1f", 31, "C hex"},
        {u"$FFFFFFFF", -1, "hex bit pattern"},
        {u"-$10", -16, "negative hex"},
        {u"\"12\"", 12, "quoted"},
        {u"2147483647", 2147483647, "largest"},
        {u"-2147483648", int(-2147483648LL), "smallest"},
        {u"2147483648", 999, "too large"},
        {u"$100000000", 999, "hex too large"},
        {u"1.5", 999, "real"},
        {u"abc", 999, "word"},
        {u"12abc", 999, "trailing junk"},
        {u"", 999, "empty"},
        {u"$", 999, "bare dollar"},
        {u"--5", 999, "double sign"},
        {u"$-5", 999, "sign after the dollar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TIniFile ini = iniOf(u"[Main]\r\nk="_s + QString::fromUtf16(c.value) + u"\r\n"_s);
        EXPECT_EQ(ini.ReadInteger(S, u"k"_s, 999), c.expected);
        int out = 999;
        // parseIniInt gets the value with its quotes removed, as ReadInteger sees it, and must
        // succeed exactly when a number is expected. Because 999 marks the failing rows, no row
        // may expect 999 as a real result.
        EXPECT_EQ(parseIniInt(QString::fromUtf16(c.value).remove(u'"'), out), c.expected != 999);
    }
    // An empty TIniFile has no sections, so any read returns its default.
    EXPECT_EQ(TIniFile().ReadInteger(S, u"missing"_s, 5), 5);
}

TEST(IniRead, BooleansAreIntegersOtherThanZero) {
    struct Case {
        const char16_t* value;
        bool def;
        bool expected;
        const char* label;
    };
    // Any integer other than 0 is true. A value that is not an integer, such as "true", leaves the
    // default in place.
    const Case cases[] = {
        {u"0", true, false, "zero"},
        {u"1", false, true, "one"},
        {u"2", false, true, "two"},
        {u"-1", false, true, "minus one"},
        {u"true", false, false, "word keeps default false"},
        {u"true", true, true, "word keeps default true"},
        {u"", true, true, "empty keeps default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TIniFile ini = iniOf(u"[Main]\r\nb="_s + QString::fromUtf16(c.value) + u"\r\n"_s);
        EXPECT_EQ(ini.ReadBool(S, u"b"_s, c.def), c.expected);
    }
    EXPECT_TRUE(TIniFile().ReadBool(S, u"missing"_s, true));
    EXPECT_FALSE(TIniFile().ReadBool(S, u"missing"_s, false));
}

TEST(IniRead, FloatsWithPointOrComma) {
    struct Case {
        const char16_t* value;
        double expected;
        const char* label;
    };
    const Case cases[] = {
        {u"80,5", 80.5, "comma"},
        {u"80.5", 80.5, "point"},
        {u"75", 75, "integer"},
        {u"abc", -1, "not a number"},
        {u"", -1, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TIniFile ini = iniOf(u"[Main]\r\nf="_s + QString::fromUtf16(c.value) + u"\r\n"_s);
        // Both comma and point are accepted as the decimal separator; the -1 default marks the
        // rows that fail to parse.
        EXPECT_DOUBLE_EQ(ini.ReadFloat(S, u"f"_s, -1), c.expected);
    }
}

// --- writing --------------------------------------------------------------

TEST(IniWrite, EverySingleLineStringReadsBackAsWritten) {
    // Each value is something the reader would otherwise change or misread: blanks it trims,
    // quotes it strips, text that looks like a comment, a section or a second '='. Each must still
    // read back exactly as written.
    const QString values[] = {
        QString(),           u" lead"_s,       u"trail "_s,   u"  "_s,        u"\"quoted\""_s,
        u"'single'"_s,       u"\"q\" "_s,      u"a\"b\""_s,   u"\""_s,         u"\"\""_s,
        u"a=b"_s,            u";not a comment"_s, u"[Main]"_s, u"#hash"_s,     u"tab\tinside"_s,
        u"Привет, мир"_s,    QString::fromUtf8("中文 😀"), u"C:\\Папка\\"_s, u"x\"y"_s, u"'"_s,
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"t.ini"_s);
    int i = 0;
    TIniFile ini;
    // Keys k0, k1, ... pair each value with its index; the read loop below rebuilds the same names
    // in the same order.
    for (const QString& v : values) ini.WriteString(S, u"k%1"_s.arg(i++), v);
    // The values go through a real file, so the non-Latin and emoji values also test the file
    // encoding.
    ini.save(file);
    const TIniFile back(file);
    i = 0;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        EXPECT_EQ(back.ReadString(S, u"k%1"_s.arg(i++), u"DEF"_s), v);
    }
}

TEST(IniWrite, LineBreaksCannotInjectKeysOrSections) {
    TIniFile ini;
    // The value contains CR LF, a lone LF and a lone CR; none of them may start a new line in the
    // written text.
    ini.WriteString(S, u"k"_s, u"a\r\nevil=1\n[Other]\rx=2"_s);
    ini.WriteString(S, u"after"_s, u"ok"_s);
    const TIniFile back = iniOf(ini.toText());
    EXPECT_FALSE(back.hasKey(S, u"evil"_s));
    EXPECT_FALSE(back.hasKey(u"Other"_s, u"x"_s));
    EXPECT_EQ(back.ReadString(S, u"after"_s, QString()), u"ok"_s);
    // The read-back value must contain no line break; what the breaks turn into is not pinned
    // here.
    EXPECT_FALSE(back.ReadString(S, u"k"_s, QString()).contains(u'\n'));
}

TEST(IniWrite, NumbersAndBooleans) {
    TIniFile ini;
    ini.WriteInteger(S, u"i"_s, -12);
    ini.WriteBool(S, u"t"_s, true);
    ini.WriteBool(S, u"f"_s, false);
    ini.WriteFloat(S, u"half"_s, 80.5);
    ini.WriteFloat(S, u"whole"_s, 75);
    const QStringList lines = ini.toText().split(u"\r\n"_s);
    // WriteBool writes 1 and 0, and WriteFloat uses a comma and drops a zero fraction, as 75
    // shows.
    for (const char16_t* line : {u"i=-12", u"t=1", u"f=0", u"half=80,5", u"whole=75"})
        EXPECT_TRUE(lines.contains(QString::fromUtf16(line))) << ini.toText().toStdString();
    EXPECT_EQ(ini.ReadInteger(S, u"i"_s, 0), -12);
    EXPECT_TRUE(ini.ReadBool(S, u"t"_s, false));
    EXPECT_FALSE(ini.ReadBool(S, u"f"_s, true));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(S, u"half"_s, 0), 80.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(S, u"whole"_s, 0), 75);
}

TEST(IniWrite, FloatsReadBack) {
    // Values from 1e-7 to 1e20 must come back within EXPECT_DOUBLE_EQ's tolerance after a trip
    // through text.
    for (double v : {0.0, -3.25, 66.6666, 1e-7, 123456789.125, 1e20}) {
        SCOPED_TRACE(v);
        TIniFile ini;
        ini.WriteFloat(S, u"f"_s, v);
        EXPECT_DOUBLE_EQ(iniOf(ini.toText()).ReadFloat(S, u"f"_s, -99), v);
    }
}

TEST(IniWrite, KeepsEverythingItDoesNotTouch) {
    const QString original =
        u"; settings of the reader\r\n"
        u"[Main]\r\n"
        u"Login=Иван\r\n"
        u"; a comment inside\r\n"
        u"lastwidth=800\r\n"
        u"ShowPercent=1\r\n"
        u"\r\n"
        u"[Proxy]\r\n"
        u"proxyserver=host\r\n"_s;
    TIniFile ini = iniOf(original);
    // Both names are given in another case, so this must rewrite the existing ShowPercent line
    // rather than add a second key.
    ini.WriteBool(u"MAIN"_s, u"showpercent"_s, false);
    ini.WriteString(S, u"newkey"_s, u"v"_s);
    ini.WriteString(u"Fresh"_s, u"a"_s, u"b"_s);

    const QStringList lines = ini.toText().split(u"\r\n"_s);
    // Untouched lines keep their exact text and order.
    const QStringList kept = {u"; settings of the reader"_s, u"[Main]"_s, u"Login=Иван"_s,
                              u"; a comment inside"_s, u"lastwidth=800"_s, u"[Proxy]"_s,
                              u"proxyserver=host"_s};
    // Each kept line must come after the one before it. A missing line gives indexOf -1, which
    // fails the first comparison.
    qsizetype at = -1;
    for (const QString& k : kept) {
        const qsizetype p = lines.indexOf(k);
        EXPECT_GT(p, at) << k.toStdString();
        at = p;
    }
    // The changed key is changed in place, not added twice.
    EXPECT_EQ(lines.filter(u"showpercent"_s, Qt::CaseInsensitive).size(), 1);
    const TIniFile back = iniOf(ini.toText());
    EXPECT_FALSE(back.ReadBool(S, u"ShowPercent"_s, true));
    EXPECT_EQ(back.ReadString(S, u"newkey"_s, QString()), u"v"_s);
    // newkey must go into [Main], the section named, even though [Proxy] is the last section in
    // the text.
    EXPECT_FALSE(back.hasKey(u"Proxy"_s, u"newkey"_s)) << "new key went into the wrong section";
    EXPECT_EQ(back.ReadString(u"Fresh"_s, u"a"_s, QString()), u"b"_s);
    EXPECT_EQ(back.ReadString(u"Proxy"_s, u"proxyserver"_s, QString()), u"host"_s);
    EXPECT_EQ(back.ReadInteger(S, u"lastwidth"_s, 0), 800);
}

TEST(IniWrite, UntouchedKeyLinesKeepTheirSpacing) {
    // A reader's hand-made layout of keys we do not write stays as it was.
    TIniFile ini = iniOf(u"[Main]\r\n  lastwidth = 800 \r\nKey\t=\tv\r\n"_s);
    // Writing an unrelated key must not reformat the existing lines, including blanks and tabs
    // around '='.
    ini.WriteInteger(S, u"other"_s, 1);
    const QStringList lines = ini.toText().split(u"\r\n"_s);
    EXPECT_TRUE(lines.contains(u"  lastwidth = 800 "_s)) << ini.toText().toStdString();
    EXPECT_TRUE(lines.contains(u"Key\t=\tv"_s)) << ini.toText().toStdString();
}

TEST(IniWrite, DeleteKey) {
    TIniFile ini = iniOf(u"[Main]\r\na=1\r\nb=2\r\n[Other]\r\na=3\r\n"_s);
    // Deletion matches names without regard to case and removes the key only from the named
    // section.
    ini.DeleteKey(u"main"_s, u"A"_s);
    EXPECT_FALSE(ini.hasKey(S, u"a"_s));
    EXPECT_TRUE(ini.hasKey(S, u"b"_s));
    EXPECT_TRUE(ini.hasKey(u"Other"_s, u"a"_s));
    ini.DeleteKey(u"Nowhere"_s, u"a"_s);  // no effect, no error
    EXPECT_TRUE(ini.hasKey(u"Other"_s, u"a"_s));
}

// --- files ----------------------------------------------------------------

class IniFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Loading a missing file gives an empty ini rather than an error, and save creates the file.
TEST_F(IniFileTest, MissingFileIsEmptyAndSaveCreatesIt) {
    TIniFile ini(path(u"settings.ini"_s));
    EXPECT_EQ(ini.ReadString(S, u"k"_s, u"def"_s), u"def"_s);
    ini.WriteString(S, u"k"_s, u"знач"_s);
    ini.save(path(u"settings.ini"_s));
    QByteArray bytes = bytesOf(path(u"settings.ini"_s));
    EXPECT_TRUE(bytes.contains("\r\n"));
    // After every CR LF pair is removed, no LF may remain, so no line ends in a bare LF.
    EXPECT_FALSE(bytes.replace("\r\n", "").contains('\n')) << "every line ends in CR LF";
    EXPECT_EQ(TIniFile(path(u"settings.ini"_s)).ReadString(S, u"k"_s, QString()), u"знач"_s);
}

TEST_F(IniFileTest, ReadsWindows1251Utf8AndUtf8WithMark) {
    struct Case {
        QByteArray bytes;
        const char* label;
    };
    const QString text = u"[Main]\r\nFontName=Шрифт Ё\r\n"_s;
    const Case cases[] = {
        {QByteArray("[Main]\r\nFontName=\xD8\xF0\xE8\xF4\xF2 \xA8\r\n"), "Windows-1251"},
        {text.toUtf8(), "UTF-8"},
        {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), "UTF-8 with mark"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        putBytes(path(u"s.ini"_s), c.bytes);
        // The same text in three encodings must read the same. The first case has no mark, so the
        // loader has to tell code-page bytes from UTF-8 on its own.
        EXPECT_EQ(TIniFile(path(u"s.ini"_s)).ReadString(S, u"fontname"_s, QString()), u"Шрифт Ё"_s);
    }
}

TEST_F(IniFileTest, SaveKeepsForeignContentOfAWindows1251File) {
    putBytes(path(u"s.ini"_s), QByteArray("[Main]\r\nLogin=\xC8\xE2\xE0\xED\r\n"));
    TIniFile ini(path(u"s.ini"_s));
    ini.WriteInteger(S, u"x"_s, 1);
    ini.save(path(u"s.ini"_s));
    // Adding a key and saving must not corrupt the existing value stored in the code page.
    EXPECT_EQ(TIniFile(path(u"s.ini"_s)).ReadString(S, u"Login"_s, QString()), u"Иван"_s);
}

TEST_F(IniFileTest, SavedBytesLoadToTheSameText) {
    struct Case {
        QByteArray bytes;
        const char* label;
    } cases[] = {
        {QByteArray("[Main]\r\nk=v\r\n"), "plain"},
        // The mark goes; the character after it is text and must stay.
        {QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFk=v\r\n"), "UTF-8 text beginning with U+FEFF"},
        {QByteArray("\xFE\xFF\xFE\xFF\x00k", 6), "UTF-16BE text beginning with U+FEFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        putBytes(path(u"s.ini"_s), c.bytes);
        // Only the leading mark is dropped on load; a second U+FEFF right after it is text.
        // Comparing the reload with the first load checks that save writes back exactly what load
        // produced.
        const TIniFile first(path(u"s.ini"_s));
        first.save(path(u"t.ini"_s));
        EXPECT_EQ(TIniFile(path(u"t.ini"_s)).toText(), first.toText());
    }
}

TEST_F(IniFileTest, LoadReplacesEarlierContent) {
    putBytes(path(u"a.ini"_s), "[Main]\r\na=1\r\n");
    putBytes(path(u"b.ini"_s), "[Main]\r\nb=2\r\n");
    TIniFile ini(path(u"a.ini"_s));
    ini.load(path(u"b.ini"_s));
    EXPECT_FALSE(ini.hasKey(S, u"a"_s));
    EXPECT_TRUE(ini.hasKey(S, u"b"_s));
    EXPECT_EQ(ini.fileName(), path(u"b.ini"_s));
    // Loading a missing file still clears the earlier keys instead of keeping them.
    ini.load(path(u"none.ini"_s));
    EXPECT_FALSE(ini.hasKey(S, u"b"_s));
}

TEST_F(IniFileTest, SaveIntoMissingFolderThrows) {
    TIniFile ini;
    ini.WriteString(S, u"k"_s, u"v"_s);
    // save reports a folder it cannot write into by throwing EFileError, not by returning a
    // status.
    EXPECT_THROW(ini.save(path(u"no/such/s.ini"_s)), EFileError);
}

// --- comma text -----------------------------------------------------------

TEST(CommaText, RoundTrip) {
    struct Case {
        QStringList items;
        const char* label;
    };
    const Case cases[] = {
        {{}, "no items"},
        {{u"МЦТ"_s, u"Сфера"_s, u"Лотаць"_s, u"Вико"_s, u"ПРАМЕБ"_s}, "publishers"},
        {{u"a b"_s, u"c"_s}, "item with a blank"},
        {{u"a,b"_s}, "item with a comma"},
        {{u"say \"hi\""_s, u"\""_s}, "items with quotes"},
        {{QString()}, "one empty item"},
        {{QString(), QString()}, "two empty items"},
        {{u"a"_s, QString()}, "empty item last"},
        {{QString(), u"a"_s}, "empty item first"},
        {{u" lead"_s, u"trail "_s}, "blanks at the edges"},
        {{u"line\r\nbreak"_s, u"tab\t"_s}, "control characters"},
        {{u"\"quoted\""_s}, "looks quoted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every list must come back equal after toCommaText and fromCommaText, including empty
        // items, quotes, blanks and line breaks.
        EXPECT_EQ(fromCommaText(toCommaText(c.items)), c.items) << toCommaText(c.items).toStdString();
    }
}

TEST(CommaText, WrittenForm) {
    EXPECT_EQ(toCommaText({u"МЦТ"_s, u"Сфера"_s}), u"МЦТ,Сфера"_s);
    // An item with a blank is quoted and an inner quote is doubled, while plain items stay bare.
    EXPECT_EQ(toCommaText({u"a b"_s, u"c"_s}), u"\"a b\",c"_s);
    EXPECT_EQ(toCommaText({u"x\"y"_s}), u"\"x\"\"y\""_s);
}

TEST(CommaText, ReadingSplitsUnquotedItemsAtBlanks) {
    struct Case {
        const char16_t* text;
        QStringList expected;
        const char* label;
    };
    // Unquoted text splits at blanks as well as commas, so "a b" reads as two items, which is why
    // such items are written quoted. An empty or all-blank text gives no items, but a trailing
    // comma adds an empty one.
    const Case cases[] = {
        {u"МЦТ,Сфера,Лотаць,Вико,ПРАМЕБ", {u"МЦТ"_s, u"Сфера"_s, u"Лотаць"_s, u"Вико"_s, u"ПРАМЕБ"_s}, "default"},
        {u"a b,c", {u"a"_s, u"b"_s, u"c"_s}, "blank splits"},
        {u"a, b", {u"a"_s, u"b"_s}, "blank after comma"},
        {u"\"a b\",c", {u"a b"_s, u"c"_s}, "quoted keeps the blank"},
        {u"a,,b", {u"a"_s, QString(), u"b"_s}, "empty item between commas"},
        {u"a,", {u"a"_s, QString()}, "trailing comma"},
        {u"\"x\"\"y\"", {u"x\"y"_s}, "doubled quote"},
        {u"", {}, "empty"},
        {u"   ", {}, "blanks only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(fromCommaText(QString::fromUtf16(c.text)), c.expected);
    }
}

}  // namespace
