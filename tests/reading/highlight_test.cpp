// Marking the words of a search in a page, and unmarking it.

#include "reading/highlight.h"

#include "common/qstring_printer.h"

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// A hit as the page shows it, so that expected pages read like the page.
QString hit(int n, const QString& text) {
    return u"<span id=\"#_srch"_s + QString::number(n) +
           u"\"><span style=\"color:#ff0000; font-weight:bold;\">"_s + text + u"</span></span><!--ends-->"_s;
}

TEST(Highlight, MarksAndNumbers) {
    struct Case {
        QString page;
        QStringList words;
        QString expected;
        QString summary;
        int count;
        const char* label;
    };
    const Case cases[] = {
        {u"Огонь горит"_s, {u"огонь"_s}, hit(1, u"Огонь"_s) + u" горит"_s, u"ОГОНЬ (1)  "_s, 1,
         "a hit at the first character"},
        {u"огня и огонь, огня"_s, {u"ОГОНЬ"_s, u"ОГНЯ"_s},
         hit(2, u"огня"_s) + u" и "_s + hit(1, u"огонь"_s) + u", "_s + hit(3, u"огня"_s), u"ОГОНЬ (1)  ОГНЯ (2)  "_s, 3,
         "every hit of the first word is numbered before the second word's"},
        {u"огонь, Огонь. огоньки"_s, {u"[ОГОНЬ]"_s}, hit(1, u"огонь"_s) + u", "_s + hit(2, u"Огонь"_s) + u". огоньки"_s,
         u"ОГОНЬ (2)  "_s, 2, "both boundaries"},
        {u"огоньки подогонь"_s, {u"[ОГОН"_s}, hit(1, u"огон"_s) + u"ьки подогонь"_s, u"ОГОН (1)  "_s, 1,
         "left boundary only"},
        {u"огонь1 огонь-"_s, {u"ОГОНЬ]"_s}, hit(1, u"огонь"_s) + u"1 "_s + hit(2, u"огонь"_s) + u"-"_s,
         u"ОГОНЬ (2)  "_s, 2, "digits and punctuation are boundaries"},
        {u"год 1937 и &#1937; и &#19370;"_s, {u"1937"_s}, u"год "_s + hit(1, u"1937"_s) + u" и &#1937; и &#19370;"_s,
         u"1937 (1)  "_s, 1, "not inside a numeric entity"},
        {u"&#21937; и &#x1937; и x937"_s, {u"937"_s}, u"&#21937; и &#x1937; и x"_s + hit(1, u"937"_s), u"937 (1)  "_s, 1,
         "not inside an entity wherever the number begins in it"},
        {u"a&nbsp;b nbsp"_s, {u"nbsp"_s}, u"a&nbsp;b "_s + hit(1, u"nbsp"_s), u"NBSP (1)  "_s, 1,
         "not inside a named entity"},
        {u"<a href=\"огонь\" title=огонь>огонь</a>"_s, {u"огонь"_s},
         u"<a href=\"огонь\" title=огонь>"_s + hit(1, u"огонь"_s) + u"</a>"_s, u"ОГОНЬ (1)  "_s, 1,
         "not inside a tag"},
        {u"огонь и огонь"_s, {u" огонь"_s}, u"огонь и"_s + hit(1, u" огонь"_s), u"ОГОНЬ (1)  "_s, 1,
         "an entry with a leading blank needs a blank before it"},
        {u"свет огня и свет"_s, {u"СВЕТ ОГНЯ"_s}, hit(1, u"свет огня"_s) + u" и свет"_s, u"СВЕТ ОГНЯ (1)  "_s, 1,
         "a phrase is one span"},
        {u"ааа"_s, {u"АА"_s}, hit(1, u"аа"_s) + u"а"_s, u"АА (1)  "_s, 1, "hits do not overlap the marked one"},
        {u"огонь"_s, {u"вода"_s, u""_s, u"[]"_s}, u"огонь"_s, QString(), 0, "no hits: the page unchanged"},
        {u"Хв&#243;щущее и го\u0301рит"_s, {u"ХВОЩУЩЕЕ"_s, u"ГОРИТ"_s},
         hit(1, u"Хв&#243;щущее"_s) + u" и "_s + hit(2, u"го\u0301рит"_s), u"ХВОЩУЩЕЕ (1)  ГОРИТ (1)  "_s, 2,
         "stress marks are read through: a reference and a combining acute"},
        {u"д&#225;ль, дал&#769;ь и дальше"_s, {u"[ДАЛЬ]"_s},
         hit(1, u"д&#225;ль"_s) + u", "_s + hit(2, u"дал&#769;ь"_s) + u" и дальше"_s, u"ДАЛЬ (2)  "_s, 2,
         "both kinds of reference, with word boundaries"},
        {u"&#243;гонь пошла\u0301 домой"_s, {u"ОГОНЬ"_s, u"ПОШЛА"_s},
         hit(1, u"&#243;гонь"_s) + u" "_s + hit(2, u"пошла\u0301"_s) + u" домой"_s, u"ОГОНЬ (1)  ПОШЛА (1)  "_s, 2,
         "a stressed first letter; an acute after the last letter belongs to the word"},
        {u"св&#233;т и &#1057;вет"_s, {u"СВЕТ"_s}, hit(1, u"св&#233;т"_s) + u" и &#1057;вет"_s, u"СВЕТ (1)  "_s, 1,
         "other references are no stress marks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const THighlightResult r = HighlightSrchWords(c.page, c.words);
        EXPECT_EQ(r.page, c.expected);
        EXPECT_EQ(r.summary, c.summary);
        EXPECT_EQ(r.count, c.count);
        EXPECT_EQ(RemoveSrchWords(r.page), c.page) << "unmarking restores the page";
    }
}

TEST(Highlight, SecondWordInsideAFirstHitUnmarksExactly) {
    const QString page = u"<p>Огонь и огоньки &#1054; конец</p>"_s;
    const THighlightResult r = HighlightSrchWords(page, {u"ОГОНЬ"_s, u"ОГОН"_s, u"И"_s});
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(RemoveSrchWords(r.page), page);
    EXPECT_EQ(RemoveSrchWords(page), page);
}

TEST(Highlight, ViewListIsSortedWithoutRepeats) {
    EXPECT_EQ(MakeHighlightWordsList({u"свет"_s, u"Огонь"_s, u"СВЕТ"_s, u"вода"_s}),
              (QStringList{u"вода"_s, u"Огонь"_s, u"свет"_s}));
}

}  // namespace
