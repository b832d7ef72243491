/*
 * Checks the string helpers used for parsing and searching. GetNextCSVVal cuts semicolon fields
 * off the front of a string in place. IsEmptyPP and removetags check and strip markup.
 * MyStrToFloat reads numbers with a point or a comma, and DateTimeToFileName builds file-safe
 * names. upperCaseSimple upper-cases without changing length, and GetTagContent extracts or cuts
 * elements. Many cases pin exact edge behaviour, such as case sensitivity, unclosed brackets and
 * the first match winning.
 */
#include "common/text_helpers.h"

#include "common/errors.h"
#include "common/qstring_printer.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Trace: "12;;Имя;x y;" gives "12" and leaves ";Имя;x y;". The next call returns the empty field
// between the two semicolons. The trailing semicolon leaves nothing, and a call on empty text
// returns empty and keeps it empty.
TEST(GetNextCSVVal, CutsFieldsOffTheFront) {
    QString s = u"12;;Имя;x y;"_s;
    EXPECT_EQ(GetNextCSVVal(s), u"12"_s);
    EXPECT_EQ(s, u";Имя;x y;"_s);
    EXPECT_EQ(GetNextCSVVal(s), QString());
    EXPECT_EQ(GetNextCSVVal(s), u"Имя"_s);
    EXPECT_EQ(GetNextCSVVal(s), u"x y"_s);
    EXPECT_EQ(s, QString());
    EXPECT_EQ(GetNextCSVVal(s), QString());
    EXPECT_EQ(s, QString());
}

// Only a semicolon separates fields. A comma and a blank belong to the field, and the last field
// takes everything left.
TEST(GetNextCSVVal, LastFieldTakesTheRest) {
    QString s = u"a;b,c d"_s;
    EXPECT_EQ(GetNextCSVVal(s), u"a"_s);
    EXPECT_EQ(GetNextCSVVal(s), u"b,c d"_s);
    EXPECT_TRUE(s.isEmpty());
}

TEST(IsEmptyPP, EmptyOrOnlyAnEmptyParagraph) {
    struct Case {
        QString text;
        bool expected;
        const char* label;
    };
    // Only the exact lower-case "<p></p>", once, with whitespace around it, counts as empty.
    const Case cases[] = {
        {QString(), true, "empty"},
        {u" \r\n\t "_s, true, "blanks only"},
        {u"<p></p>"_s, true, "empty paragraph"},
        {u"\r\n <p></p> \r\n"_s, true, "empty paragraph with blanks around"},
        {u"<p> </p>"_s, false, "paragraph holding a blank"},
        {u"<P></P>"_s, false, "upper-case tags are not the marker"},
        {u"<p></p><p></p>"_s, false, "two paragraphs"},
        {u"x"_s, false, "text"},
        {u"<p>x</p>"_s, false, "paragraph with text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(IsEmptyPP(c.text), c.expected);
    }
}

TEST(Removetags, DeletesFromEachLessThanToTheNextGreaterThan) {
    struct Case {
        QString text;
        QString expected;
        const char* label;
    };
    // Everything from each '<' up to the next '>' goes. "a<b<c>d>e" loses "<b<c>" and keeps
    // "ad>e". A '<' with no later '>' stays.
    const Case cases[] = {
        {u"<p>Текст <b>жирный</b></p>"_s, u"Текст жирный"_s, "plain tags"},
        {u"a<b"_s, u"a<b"_s, "unclosed tag stays"},
        {u"<i>x</i> a<b"_s, u"x a<b"_s, "unclosed after closed"},
        {u"a<b<c>d>e"_s, u"ad>e"_s, "nested brackets end at the first >"},
        {u"x > y"_s, u"x > y"_s, "lone greater-than stays"},
        {u"<>"_s, QString(), "empty tag"},
        {u"<a href=\"x>y\">t</a>"_s, u"y\">t"_s, "no attribute parsing"},
        {QString(), QString(), "empty"},
        {u"без тегов"_s, u"без тегов"_s, "no tags"},
        {u"<p>ёж</p>a<b>ß😀</b>z<"_s, u"ёжaß😀z<"_s, "letters of every kind between tags"},
        {u"<p>x</p><p></p><p>"_s + QString(40, u'y') + u"<br>"_s, u"x"_s + QString(40, u'y'), "most of it markup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(removetags(c.text), c.expected);
        // The search text's form: the same cut, upper-cased in the same pass.
        EXPECT_EQ(upperCaseWithoutTags(c.text), upperCaseSimple(c.expected));
    }
}

TEST(MyStrToFloat, AcceptsPointOrComma) {
    struct Case {
        QString text;
        double expected;
        const char* label;
    };
    // A point or a comma is accepted as the decimal separator, and surrounding blanks are trimmed.
    const Case cases[] = {
        {u"75"_s, 75, "integer"},
        {u"75.5"_s, 75.5, "decimal point"},
        {u"75,5"_s, 75.5, "decimal comma"},
        {u"-0,25"_s, -0.25, "negative"},
        {u" 80,0 "_s, 80, "blanks around"},
        {u"0"_s, 0, "zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_DOUBLE_EQ(MyStrToFloat(c.text), c.expected);
    }
}

TEST(MyStrToFloat, RejectsWhatIsNotANumber) {
    // Two separators, a trailing percent sign, a lone comma and empty text all throw
    // EConvertError.
    const QString bad[] = {QString(), u"abc"_s, u"1,2,3"_s, u"1.2,3"_s, u"12%"_s, u","_s};
    for (const QString& s : bad) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_THROW(MyStrToFloat(s), EConvertError);
    }
}

TEST(DateTimeToFileName, DropsSeparatorsAndJoinsWithUnderscore) {
    struct Case {
        QDateTime when;
        QString expected;
        const char* label;
    };
    // Day, month and four-digit year, then an underscore, then the hour without a leading zero and
    // the minutes and seconds with two digits each. So 9:05:07 gives "90507".
    const Case cases[] = {
        {QDateTime(QDate(2026, 12, 10), QTime(14, 30, 15)), u"10122026_143015"_s, "afternoon"},
        {QDateTime(QDate(2026, 2, 1), QTime(9, 5, 7)), u"01022026_90507"_s, "hour of one digit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(DateTimeToFileName(c.when), c.expected);
    }
}

TEST(DateTimeToFileName, DefaultIsNowAndSafeForFileNames) {
    const QString name = DateTimeToFileName();
    EXPECT_FALSE(name.isEmpty());
    // Only digits and the underscore may appear, so the name needs no escaping on any file system.
    for (QChar c : name) EXPECT_TRUE(c.isDigit() || c == u'_') << name.toStdString();
}

TEST(UpperCaseSimple, MatchesQtUpperCaseWhereThatKeepsTheLength) {
    // Compare against Qt's full case mapping for every UTF-16 unit whose upper
    // case is a single unit; the others must still give one unit.
    for (int u = 0; u <= 0xFFFF; ++u) {
        // Lone surrogates are skipped. There are 65536 units minus 2048 surrogates.
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const QString one{QChar(char16_t(u))};
        const QString qt = one.toUpper();
        const QString ours = upperCaseSimple(one);
        // The result is always one unit, even where Qt's full mapping lengthens it, such as ß
        // becoming "SS". Values are compared only where Qt also gives one unit.
        ASSERT_EQ(ours.size(), 1) << "unit " << u;
        if (qt.size() == 1) {
            ASSERT_EQ(ours, qt) << "unit " << u;
        }
    }
}

TEST(UpperCaseSimple, KeepsLengthAndPositions) {
    struct Case {
        QString text;
        QString expected;
        const char* label;
    };
    // The length must not change, so a position found in upper-cased text also points into the
    // original.
    const Case cases[] = {
        {u"ёлка Ёж"_s, u"ЁЛКА ЁЖ"_s, "yo"},
        {u"straße"_s, u"STRAßE"_s, "sharp s stays one character"},
        {u"ǆ ﬁ"_s, u"Ǆ ﬁ"_s, "digraph and ligature"},
        {QString::fromUtf8("a😀b"), QString::fromUtf8("A😀B"), "surrogates untouched"},
        {QString(), QString(), "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString got = upperCaseSimple(c.text);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(got.size(), c.text.size());
    }
}

// remove cuts the whole element out of src. withmaintag returns the element with its own tags.
// srcAfter is what src must hold after the call.
struct TagCase {
    const char* tag;
    QString src;
    bool remove;
    bool withmaintag;
    QString expected;
    QString srcAfter;
    const char* label;
};

TEST(GetTagContent, FirstOccurrenceSearch) {
    const QString letters = u"<letterto>Кому</letterto>\r\n<lettertoaddr>Адрес</lettertoaddr>"_s;
    const QString swapped = u"<lettertoaddr>Адрес</lettertoaddr><letterto>Кому</letterto>"_s;
    // Content ends at the first closing tag, so nesting is not followed. A self-closing element
    // gives no content and is never cut. A search for "letterto" also matches "<lettertoaddr", so
    // whichever comes first in the text is taken.
    const TagCase cases[] = {
        {"a", u"x<a>in</a>y"_s, false, false, u"in"_s, u"x<a>in</a>y"_s, "plain element"},
        {"a", u"x<a>in</a>y"_s, true, false, u"in"_s, u"xy"_s, "remove cuts the element"},
        {"a", u"x<a>in</a>y"_s, false, true, u"<a>in</a>"_s, u"x<a>in</a>y"_s, "with main tag"},
        {"a", u"x<a>in</a>y"_s, true, true, u"<a>in</a>"_s, u"xy"_s, "with main tag, removed"},
        {"a", u"<a k=\"1\">in</a >z"_s, true, false, u"in"_s, u"z"_s, "attributes and closing blank"},
        {"a", u"<a>1</a><a>2</a>"_s, true, false, u"1"_s, u"<a>2</a>"_s, "first of two"},
        {"a", u"<a></a>"_s, false, false, QString(), u"<a></a>"_s, "empty content"},
        {"a", u"<a><a>x</a></a>"_s, false, false, u"<a>x"_s, u"<a><a>x</a></a>"_s, "no nesting"},
        {"a", u"<A>x</A>"_s, false, false, QString(), u"<A>x</A>"_s, "case-sensitive"},
        {"b", u"<a>x</a>"_s, true, false, QString(), u"<a>x</a>"_s, "missing element"},
        {"a", u"<a>x"_s, true, false, QString(), u"<a>x"_s, "missing closing tag"},
        {"a", u"<a>x</a"_s, true, false, QString(), u"<a>x</a"_s, "closing tag without >"},
        {"a", u"<a"_s, true, false, QString(), u"<a"_s, "opening tag without >"},
        {"scan", u"q<scan/>r"_s, true, false, QString(), u"q<scan/>r"_s, "self-closing"},
        {"scan", u"q<scan k=1 />r"_s, true, true, u"<scan k=1 />"_s, u"q<scan k=1 />r"_s,
         "self-closing with main tag, source kept"},
        {"p", u"<p>a<br/>b</p>"_s, false, false, u"a<br/>b"_s, u"<p>a<br/>b</p>"_s,
         "a later /> belongs to the content"},
        {"letterto", letters, false, false, u"Кому"_s, letters, "shorter tag written first"},
        {"letterto", swapped, false, false, u"Адрес"_s, swapped, "longer tag written first wins"},
        {"1", u"<0>a</0><1>b</1>"_s, false, false, u"b"_s, u"<0>a</0><1>b</1>"_s, "numeric tag"},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.label);
        QString src = c.src;
        EXPECT_EQ(GetTagContent(QString::fromLatin1(c.tag), src, c.remove, c.withmaintag), c.expected);
        EXPECT_EQ(src, c.srcAfter);
    }
}

// The overload taking a const string never changes its source.
TEST(GetTagContent, ConstOverloadLeavesSourceAlone) {
    const QString src = u"<changedate>01.01.2000</changedate>текст"_s;
    EXPECT_EQ(GetTagContent(u"changedate"_s, src), u"01.01.2000"_s);
    EXPECT_EQ(src, u"<changedate>01.01.2000</changedate>текст"_s);
}

TEST(GetTagContent, RepeatedRemovalWalksAList) {
    QString src = u"<corritem><bylo>a</bylo><stalo>b</stalo></corritem>"
                  u"<corritem><bylo>c</bylo><stalo>d</stalo></corritem>"_s;
    QStringList bylo;
    QStringList stalo;
    for (;;) {
        // Cutting each element out makes the next call find the following one. The loop ends on
        // empty content, so it would also stop early at an element whose content is empty.
        const QString item = GetTagContent(u"corritem"_s, src, true, false);
        if (item.isEmpty()) break;
        bylo << GetTagContent(u"bylo"_s, item);
        stalo << GetTagContent(u"stalo"_s, item);
    }
    EXPECT_EQ(bylo, (QStringList{u"a"_s, u"c"_s}));
    EXPECT_EQ(stalo, (QStringList{u"b"_s, u"d"_s}));
    EXPECT_TRUE(src.isEmpty());
}

}  // namespace
