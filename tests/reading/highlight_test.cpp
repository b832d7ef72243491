// Marking the words of a search in a page, and unmarking it.

#include "reading/highlight.h"

#include "common/qstring_printer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// A hit as the page shows it, so that expected pages read like the page.
QString hit(int n, const QString& text) {
    // Every hit is wrapped the same way: an outer span numbered "#_srch<n>", an inner red bold
    // span, and then the trailing <!--ends--> comment.
    return u"<span id=\"#_srch"_s + QString::number(n) +
           u"\"><span style=\"color:#ff0000; font-weight:bold;\">"_s + text + u"</span></span><!--ends-->"_s;
}

// The entry syntax: a leading blank must match a blank, "[" asks for a non-letter or the page
// start before the hit, "]" asks the same after it; the summary lists each upper-case word with
// its count and two blanks.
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
        {u"золу и зол, зола"_s, {u"ЗОЛ"_s, u"ЗОЛА"_s, u"ЗОЛУ"_s},
         hit(3, u"золу"_s) + u" и "_s + hit(1, u"зол"_s) + u", "_s + hit(2, u"зола"_s),
         u"ЗОЛ (1)  ЗОЛА (1)  ЗОЛУ (1)  "_s, 3, "the longest form at a place is marked and counted, not the shorter"},
        {u"зол золу"_s, {u"ЗОЛУ"_s, u"ЗОЛ"_s}, hit(2, u"зол"_s) + u" "_s + hit(1, u"золу"_s),
         u"ЗОЛУ (1)  ЗОЛ (1)  "_s, 2, "the longer form first in the list: the shorter is not marked inside it"},
        {u"золу"_s, {u"ОЛУ"_s, u"ЗОЛУ"_s}, hit(1, u"золу"_s), u"ЗОЛУ (1)  "_s, 1,
         "a form inside a longer one, ending with it"},
        {u"золу"_s, {u"ЗО"_s, u"ОЛУ"_s}, u"з"_s + hit(1, u"олу"_s), u"ОЛУ (1)  "_s, 1,
         "crossing forms: the longer one"},
        {u"золу"_s, {u"ЗОЛ"_s, u"ОЛУ"_s}, hit(1, u"зол"_s) + u"у"_s, u"ЗОЛ (1)  "_s, 1,
         "crossing forms of one length: the earlier in the list"},
        {u"и золу"_s, {u"ЗОЛУ"_s, u" ЗОЛУ"_s}, u"и"_s + hit(1, u" золу"_s), u"ЗОЛУ (1)  "_s, 1,
         "the blank of an entry counts in its length"},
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
        // Every case also checks that unmarking restores the page exactly, including a page with
        // no hits.
        EXPECT_EQ(RemoveSrchWords(r.page), c.page) << "unmarking restores the page";
    }
}

TEST(Highlight, SecondWordInsideAFirstHitUnmarksExactly) {
    const QString page = u"<p>Огонь и огоньки &#1054; конец</p>"_s;
    const THighlightResult r = HighlightSrchWords(page, {u"ОГОНЬ"_s, u"ОГОН"_s, u"И"_s});
    // ОГОНЬ takes "Огонь" and the start of "огоньки", so ОГОН has no free place and gets no hit; И
    // hits the lone "и" and the last letter of "огоньки": 2 + 2 = 4.
    EXPECT_EQ(r.count, 4) << "\"ОГОН\" lies inside both hits of \"ОГОНЬ\"";
    EXPECT_EQ(r.summary, u"ОГОНЬ (2)  И (2)  "_s);
    EXPECT_EQ(RemoveSrchWords(r.page), page);
    // Unmarking a page that holds no marks leaves it as it is.
    EXPECT_EQ(RemoveSrchWords(page), page);
}

// A plain statement of the marking: each entry is compared character by
// character at every position; a position inside a tag or an entity, or
// without a boundary asked for, is no hit; overlapping hits go to the longest
// entry, then to the earlier in the list, then to the leftmost; hits are
// numbered entry by entry in list order, each from left to right.
THighlightResult referenceHighlight(const QString& page, const QStringList& words) {
    // Comparisons run on an upper-case copy, while the output takes its text from the original
    // page, so a hit keeps its case.
    const QString up = page.toUpper();
    const qsizetype n = up.size();
    // A position is inside a tag when the next angle bracket after it is '>'; a '<' with no '>'
    // after it ends the page outside any tag.
    auto inTag = [&](qsizetype p) {
        for (qsizetype q = p; q < n; ++q) {
            if (up[q] == u'>') return true;
            if (up[q] == u'<') return false;
        }
        return false;
    };
    // A hit is inside an entity when some '&' before it is followed by digits, A to Z or '#' and
    // then a ';' at or after the hit's end: "1937" in "&#1937;" starts at 2, ends at 6, and ';' is
    // at 6.
    auto inEntity = [&](qsizetype p, qsizetype len) {
        for (qsizetype a = 0; a < n; ++a) {
            if (up[a] != u'&') continue;
            qsizetype z = a + 1;
            while (z < n && (up[z].isDigit() || (up[z] >= u'A' && up[z] <= u'Z') || up[z] == u'#')) ++z;
            if (z < n && up[z] == u';' && z > a + 1 && a < p && p + len <= z) return true;
        }
        return false;
    };
    struct Entry {
        QString s, word;
        bool left = false, right = false;
    };
    std::vector<Entry> entries;
    // A blank is taken off first, then '[', then ']': " ЗОЛУ]" gives s " ЗОЛУ" (blank counted in
    // the length), word "ЗОЛУ" and a right boundary only.
    for (const QString& w : words) {
        Entry e;
        QString t = w.toUpper();
        const bool blank = t.startsWith(u' ');
        if (blank) t.remove(0, 1);
        e.left = t.startsWith(u'[');
        if (e.left) t.remove(0, 1);
        e.right = t.endsWith(u']');
        if (e.right) t.chop(1);
        e.word = t;
        e.s = blank ? u' ' + t : t;
        entries.push_back(e);
    }
    auto hitAt = [&](const Entry& e, qsizetype p) {
        const qsizetype len = e.s.size();
        // An empty word never hits, which covers the entries "" and "[]".
        if (e.word.isEmpty() || p + len > n) return false;
        for (qsizetype i = 0; i < len; ++i)
            if (up[p + i] != e.s[i]) return false;
        if (inTag(p) || inEntity(p, len)) return false;
        // Only a letter breaks a boundary, so digits and punctuation pass: "огонь1" hits ОГОНЬ].
        if (e.left && p > 0 && up[p - 1].isLetter()) return false;
        if (e.right && p + len < n && up[p + len].isLetter()) return false;
        return true;
    };
    std::vector<int> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
    // Longer entries claim characters first, and equal lengths keep list order: on "золу", ОЛУ
    // claims 1 to 3 before ЗО, whose hit at 0 then overlaps and is dropped.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return entries[size_t(a)].s.size() > entries[size_t(b)].s.size(); });
    std::vector<int> owner(size_t(n), -1);
    std::vector<qsizetype> startOf(size_t(n), -1);  // entry whose hit starts here
    for (int i : order) {
        const Entry& e = entries[size_t(i)];
        // Within one entry, places are tried from left to right, so on "ааа" АА claims 0 and 1 and
        // the place at 1 is no longer free.
        for (qsizetype p = 0; p < n; ++p) {
            if (!hitAt(e, p)) continue;
            bool free = true;
            for (qsizetype q = p; q < p + e.s.size(); ++q) free = free && owner[size_t(q)] < 0;
            if (!free) continue;
            for (qsizetype q = p; q < p + e.s.size(); ++q) owner[size_t(q)] = i;
            startOf[size_t(p)] = i;
        }
    }
    THighlightResult r;
    std::vector<int> number(size_t(n), 0);
    // Numbers follow list order, not claim order, so a shorter entry listed first still numbers
    // its hits first.
    for (size_t i = 0; i < entries.size(); ++i) {
        int hits = 0;
        for (qsizetype p = 0; p < n; ++p)
            if (startOf[size_t(p)] == qsizetype(i)) number[size_t(p)] = ++r.count, ++hits;
        // Entries with no hit are left out of the summary; the word appears without its blank and
        // brackets.
        if (hits) r.summary += entries[i].word + u" ("_s + QString::number(hits) + u")  "_s;
    }
    // Unmarked characters are copied one at a time; a hit start wraps the page's own text of the
    // entry's length and jumps past it.
    for (qsizetype p = 0; p < n;) {
        if (startOf[size_t(p)] < 0) {
            r.page += page[p++];
            continue;
        }
        const qsizetype len = entries[size_t(startOf[size_t(p)])].s.size();
        r.page += hit(number[size_t(p)], page.mid(p, len));
        p += len;
    }
    return r;
}

// The fixed seed makes the 3000 rounds repeat exactly; stray "<", ">" and "&" pieces test the
// edges of tags and entities, with 0 to 23 pieces per page and 1 to 4 entries.
TEST(Highlight, AgreesWithAPlainStatementOnGeneratedPages) {
    const QStringList pieces = {u"зол"_s, u"у"_s, u"а"_s, u"З"_s, u"о"_s, u"л"_s, u" "_s, u", "_s, u"<b>"_s, u"</b>"_s,
                                u"<a href=\"золу\">"_s, u"&#1937;"_s, u"&nbsp;"_s, u"1937"_s, u"nbsp"_s, u"\r\n"_s,
                                u">"_s, u"<"_s, u"&"_s};
    const QStringList pool = {u"ЗОЛ"_s,   u"ЗОЛУ"_s, u"ЗОЛА"_s, u"ОЛ"_s,   u"ОЛУ"_s,    u"ЛУ"_s,
                              u"У"_s,     u"[ЗОЛ]"_s, u"ЗОЛ]"_s, u"[ОЛ"_s,  u" ЗОЛ"_s,   u" ЗОЛУ]"_s,
                              u"1937"_s,  u"19"_s,   u"NBSP"_s, u"ЗОЛ У"_s, u"зола"_s};
    std::mt19937 rng(13);
    auto pick = [&](const QStringList& from) { return from[qsizetype(rng() % unsigned(from.size()))]; };
    int marked = 0;
    for (int round = 0; round < 3000; ++round) {
        QString page;
        for (int k = int(rng() % 24); k > 0; --k) page += pick(pieces);
        QStringList words;
        for (int k = 1 + int(rng() % 4); k > 0; --k) words << pick(pool);
        SCOPED_TRACE((u"page «"_s + page + u"» words «"_s + words.join(u'|') + u"»"_s).toStdString());
        const THighlightResult r = HighlightSrchWords(page, words);
        const THighlightResult ref = referenceHighlight(page, words);
        ASSERT_EQ(r.page, ref.page);
        ASSERT_EQ(r.summary, ref.summary);
        ASSERT_EQ(r.count, ref.count);
        ASSERT_EQ(RemoveSrchWords(r.page), page);
        marked += r.count > 0;
    }
    // This guards the generator: at least 1000 of the 3000 pages must hold a hit, so the
    // comparison covers real markings.
    EXPECT_GT(marked, 1000) << "the generated pages must hold hits to compare";
}

// Repeats are dropped whatever their case, keeping the first spelling, and the sort ignores case:
// "вода" comes before "Огонь".
TEST(Highlight, ViewListIsSortedWithoutRepeats) {
    EXPECT_EQ(MakeHighlightWordsList({u"свет"_s, u"Огонь"_s, u"СВЕТ"_s, u"вода"_s}),
              (QStringList{u"вода"_s, u"Огонь"_s, u"свет"_s}));
}

}  // namespace
