// Small text helpers of the reading code.

#include "corpus/article.h"
#include "reading/markup_helpers.h"
#include "reading/section_text.h"

#include "common/qstring_printer.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// One table row: the input, the output the helper must return, and the label shown when it fails.
struct Case {
    QString input;
    QString expected;
    const char* label;
};

// Runs any helper of the form QString(const QString&) over a table, with one scoped trace per row.
void runCases(const std::vector<Case>& cases, QString (*f)(const QString&)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(f(c.input), c.expected);
    }
}

// The text before the first dot is dropped for names like "Ч.5" or "Глава.7", but "1.2.3" stays
// whole. A name without a dot is returned unchanged.
TEST(MarkupHelpers, ProceedParname) {
    runCases({{u"Ч.5"_s, u"5"_s, "one dot after Ч"},
              {u"Ч.1.2"_s, u"1.2"_s, "two dots: only the prefix goes"},
              {u"Глава.7"_s, u"7"_s, "one dot: the part after it"},
              {u"1.2.3"_s, u"1.2.3"_s, "several dots, no prefix"},
              {u"Пролог"_s, u"Пролог"_s, "no dot"}},
             ProceedParname);
}

// Each "[...]" span is removed together with its brackets. The pass stops at a "[" with no later
// "]", so that bracket and everything after it stay.
TEST(MarkupHelpers, RemoveBraces) {
    runCases({{u"а [1] б [2]в"_s, u"а  б в"_s, "every bracketed part"},
              {u"а [1] б [без конца"_s, u"а  б [без конца"_s, "an unclosed bracket stays and the call ends"},
              {u"] а ["_s, u"] а ["_s, "a closing bracket before the opening one"},
              {u""_s, u""_s, "empty"}},
             removebraces);
}

// Genitive month names become two-digit numbers, and blanks, line breaks and the "г." mark are
// trimmed. For example, "5 марта 1935 г." gives "5.03.1935".
TEST(MarkupHelpers, StrDate2NormalDate) {
    runCases({{u"5 марта 1935 г."_s, u"5.03.1935"_s, "genitive month with year mark"},
              {u" 12 декабря\r\n1931г. "_s, u"12.12.1931"_s, "line break and blanks"},
              {u"1 января 1900"_s, u"1.01.1900"_s, "first month"}},
             StrDate2NormalDate);
}

// Opening and closing body tags go in any letter case and with any attributes; their content is
// kept.
TEST(MarkupHelpers, DelBodyTag) {
    runCases({{u"<html><Body class=x>текст</BODY></html>"_s, u"<html>текст</html>"_s, "any case, with attributes"},
              {u"без тела"_s, u"без тела"_s, "nothing to delete"}},
             DelBodyTag);
}

// The decimal references for "&", "<" and ">" are decoded, and "_" becomes a blank.
TEST(MarkupHelpers, ChangeCodeSymbols) {
    EXPECT_EQ(ChangeCodeSymbols(u"a&#38;b&#60;c&#62;_d"_s), u"a&b<c> d"_s);
}

// Each "''" toggles italics, so an odd count leaves an unclosed "<i>".
TEST(MarkupHelpers, WikiToHTMLAlternatesItalics) {
    runCases({{u"''а'' и ''б''"_s, u"<i>а</i> и <i>б</i>"_s, "two pairs"},
              {u"''а"_s, u"<i>а"_s, "an odd mark opens"},
              {u"без"_s, u"без"_s, "none"}},
             WikiToHTML);
}

// Split replaces whatever the list held and keeps empty pieces, including the one after a trailing
// separator.
TEST(MarkupHelpers, SplitKeepsEmptyPieces) {
    QStringList out{u"old"_s};
    Split(u';', u"a;;b;"_s, out);
    EXPECT_EQ(out, (QStringList{u"a"_s, u""_s, u"b"_s, u""_s}));
    EXPECT_EQ(Split2(u',', u"x"_s), QStringList{u"x"_s});
}

// Footnote n is read from the div with id ftnn. Tags and the "[1]" back-reference are removed, the
// leading blank of the text is kept, and an absent footnote gives a null string.
TEST(MarkupHelpers, FootnoteOfAWordProcessorPage) {
    const QString page =
        u"<div style='mso-element:footnote' id=ftn1><p><a href=#_ftnref1>[1]</a> Первая <b>сноска</b></p></div>"
        u"<div style='mso-element:footnote' id=ftn2><p>Вторая</p></div>"_s;
    EXPECT_EQ(getftntxt(1, page), u" Первая сноска"_s);
    EXPECT_EQ(getftntxt(2, page), u"Вторая"_s);
    EXPECT_EQ(getftntxt(3, page), QString());
}

}  // namespace
