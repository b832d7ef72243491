// Editorial cleaners of article texts and word-processor HTML.

#include "reading/text_processing.h"

#include "common/qstring_printer.h"

#include <QTemporaryDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// `changed` is the value the cleaner is expected to return, that is, whether it altered the text.
struct Case {
    QString input;
    QString expected;
    bool changed;
    const char* label;
};

// Each case is cleaned on a copy, so the table itself stays intact. Both the return value and the
// resulting text are checked.
void runCases(const std::vector<Case>& cases, bool (*f)(QString&)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QString s = c.input;
        EXPECT_EQ(f(s), c.changed);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(TextProcessing, RemoveLineBreaks) {
    // Runs of more than two CRLF pairs shrink to exactly two. Text that already has two is left
    // alone, and the cleaner then returns false.
    runCases({{u"а\r\n\r\n\r\n\r\n\r\nб"_s, u"а\r\n\r\nб"_s, true, "five breaks become two"},
              {u"а\r\n\r\nб"_s, u"а\r\n\r\nб"_s, false, "two stay"}},
             RemoveLineBreaks);
}

TEST(TextProcessing, RemoveParamWithValue) {
    struct PCase {
        QString input, name, expected;
        bool found;
        const char* label;
    };
    // A value ends at the next blank. A parameter cut from the middle leaves the blank that
    // followed it, while the last parameter is cut and the string trimmed.
    const PCase cases[] = {
        {u"class=Mso style='x'"_s, u"class"_s, u" style='x'"_s, true, "value up to the blank"},
        {u"style='x' lang=RU"_s, u"lang"_s, u"style='x'"_s, true, "last parameter: cut and trimmed"},
        {u"style='x'"_s, u"lang"_s, u"style='x'"_s, false, "absent"},
    };
    for (const PCase& c : cases) {
        SCOPED_TRACE(c.label);
        QString s = c.input;
        EXPECT_EQ(RemoveParamWithValue(s, c.name), c.found);
        EXPECT_EQ(s, c.expected);
    }
}

TEST(TextProcessing, GetFirstTagMatchesNestedElements) {
    // The closing tag is matched by nesting depth, and the name is compared without regard to
    // case, so <SPAN> counts. The self-closing <span/> opens nothing. Postagbegin is the index of
    // '<', PosContEnd is the start of the matching closing tag, and Postagend is just past it.
    const QString s = u"x<span a=1>а<SPAN>б</span>в<span/></span>г<span>"_s;
    TTagInfo t;
    ASSERT_TRUE(GetFirstTag(s, u"span"_s, 0, t));
    EXPECT_EQ(t.Postagbegin, 1);
    EXPECT_EQ(t.tagheader, u"a=1"_s);
    EXPECT_EQ(t.tagcontent, u"а<SPAN>б</span>в<span/>"_s);
    EXPECT_EQ(s.mid(t.Postagend), u"г<span>"_s);
    EXPECT_EQ(s.mid(t.PosContEnd, t.Postagend - t.PosContEnd), u"</span>"_s);
    // The search restarts at Postagend and finds only the trailing unclosed <span>, so it fails.
    EXPECT_FALSE(GetFirstTag(s, u"span"_s, t.Postagend, t)) << "the last element is not closed";
    EXPECT_FALSE(GetFirstTag(u"<spanx>a</spanx>"_s, u"span"_s, 0, t)) << "a longer tag name is another tag";

    ASSERT_TRUE(GetFirstTag(u"<p style=\"text-indent: 1cm; color : red\">a</p>"_s, u"p"_s, 0, t));
    // ParseStyleItems splits the style attribute on ';' and ':' and trims the blanks around names
    // and values.
    t.ParseStyleItems();
    EXPECT_EQ(t.styleNames, (QStringList{u"text-indent"_s, u"color"_s}));
    EXPECT_EQ(t.styleValues, (QStringList{u"1cm"_s, u"red"_s}));
}

TEST(TextProcessing, JoinParagraphs) {
    // Paragraphs separated only by blanks or line breaks merge, with one blank between their
    // texts. An indented or centred paragraph, or words between paragraphs, stop the merge. A
    // paragraph of underscores is dropped.
    runCases({{u"<p>раз</p>\r\n<p>два</p>"_s, u"<p>раз два</p>"_s, true, "blank-separated paragraphs join"},
              {u"<p>раз</p><p style='text-indent:1cm'>два</p>"_s, u"<p>раз</p><p style='text-indent:1cm'>два</p>"_s,
               false, "an indented paragraph starts anew"},
              {u"<p align=center>раз</p> <p>два</p>"_s, u"<p align=center>раз</p> <p>два</p>"_s, false,
               "centred paragraphs are left"},
              {u"<p>раз</p> <p>___ </p><p style='text-indent:1cm'>два</p>"_s,
               u"<p>раз</p><p style='text-indent:1cm'>два</p>"_s, true, "an underscore paragraph goes"},
              {u"<p>раз</p>слово<p>два</p>"_s, u"<p>раз</p>слово<p>два</p>"_s, false, "words between"}},
             JoinParagraphs);
}

TEST(TextProcessing, RemoveOneCellTables) {
    // Nested one-cell tables unwrap from the inside out, leaving only the innermost cell's text.
    runCases({{u"а<table><tr><td>ячейка</td></tr></table>б"_s, u"аячейкаб"_s, true, "one cell"},
              {u"<table><tr><td>1</td><td>2</td></tr></table>"_s, u"<table><tr><td>1</td><td>2</td></tr></table>"_s,
               false, "two cells stay"},
              {u"<table><tr><td><table><tr><td>в</td></tr></table></td></tr></table>"_s, u"в"_s, true,
               "the inner table first, then the outer one"}},
             RemoveOneCellTables);
}

TEST(TextProcessing, RemoveSpans) {
    struct SCase {
        QString input;
        bool removeempty;
        QString expected;
        int err;
        const char* label;
    };
    // Error codes: 0 means cleaned, 1 an unclosed comment, 2 unmatched closing tags, and 3 a
    // missing closing tag. On any non-zero code the text is left unchanged. The first case also
    // shows that the surviving style is rewritten with double quotes.
    const SCase cases[] = {
        {u"<span class=Mso lang=RU style='font-family:\"Times\";mso-ansi:x;color:red'>а</span>"_s, false,
         u"<span style=\"color:red\">а</span>"_s, 0, "class, lang and default properties go"},
        {u"х<span lang=RU style='font-size:12pt;color:black'>а<span class=x>б</span></span>"_s, false, u"хаб"_s, 0,
         "tags left without attributes go with their closing tags"},
        {u"<span style='color:red'></span>а<span style='color:red'> </span>"_s, true, u"а "_s, 0, "empty elements"},
        {u"а<!-- [if gte] -->б"_s, false, u"аб"_s, 0, "comments"},
        {u"а<!-- без конца <span>б</span>"_s, false, u"а<!-- без конца <span>б</span>"_s, 1, "unclosed comment"},
        {u"а</span></span><span>б</span>"_s, false, u"а</span></span><span>б</span>"_s, 2, "unmatched closings"},
        {u"<span lang=RU>а<span>б</span>"_s, false, u"<span lang=RU>а<span>б</span>"_s, 3, "missing closing tag"},
        {u"<ref>сн<span style=''>ка</ref>"_s, false, u"<ref>снка</ref>"_s, 0, "half a span in a footnote"},
    };
    // The temporary directory receives the diagnostic files, one path per case named after its
    // label.
    QTemporaryDir dir;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        QString s = c.input;
        // err starts at -1, so a call that never sets it fails every case.
        int err = -1;
        const QString diag = dir.filePath(QString::fromLatin1(c.label));
        RemoveSpans(s, u"span"_s, c.removeempty, err, diag);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(QFileInfo::exists(diag), c.err == 3) << "the diagnostic file only for a missing closing tag";
    }
}

}  // namespace
