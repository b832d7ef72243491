/*
 * Checks small text and number helpers against fixed tables of inputs, and QuickSort against
 * std::sort on random arrays. Each table-driven test loops over a Case array under SCOPED_TRACE,
 * so a failing check names its label. The cases cover the edges a caller depends on: empty input,
 * rounding, 1-based start positions, missing tags and attributes. The tests share no state, and
 * u8s from the search fixture turns the UTF-8 literals into QStrings.
 */
#include "search/search_fixture.h"
#include "search/text_primitives.h"
#include "search/word_index.h"

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::u8s;

TEST(SpaceSeparated, JoinsWithSingleBlanksAndTrims) {
    struct Case {
        QStringList items;
        QString expected;
        const char* label;
    };
    // The result never starts or ends with a blank, even when an item is empty or padded; in these
    // cases items are joined by exactly one blank.
    const Case cases[] = {
        {{}, u""_s, "empty list"},
        {{u"a"_s}, u"a"_s, "one item"},
        {{u"a"_s, u"b"_s, u"c"_s}, u"a b c"_s, "several"},
        {{u"a"_s, u""_s}, u"a"_s, "trailing empty item"},
        {{u" a"_s, u"b "_s}, u"a b"_s, "outer blanks trimmed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SpaceSeparated(c.items), c.expected);
    }
}

TEST(GetOnlyRus, KeepsRussianLettersInOrder) {
    // Latin letters, digits, blanks, punctuation and Greek Ω are dropped, while Ё and ё count as
    // Russian letters.
    EXPECT_EQ(GetOnlyRus(u8s("Abc Ёж-1 ё, Ω яZ")), u8s("Ёжёя"));
    EXPECT_EQ(GetOnlyRus(QString()), QString());
}

TEST(CalcWordListEquity, PercentOfSharedWords) {
    struct Case {
        QStringList w1, w2;
        double expected;
        const char* label;
    };
    // The expected values fit 2 × shared / (size of w1 + size of w2) × 100, where each word of w1
    // found in w2 counts once per occurrence. For {А, А} against {А}: 2 × 2 / 3 × 100 ≈ 133.3. Two
    // empty lists give 0 rather than a division by zero.
    const Case cases[] = {
        {{}, {}, 0, "both empty"},
        {{u8s("А"), u8s("Б")}, {u8s("А"), u8s("В")}, 50, "one of two shared"},
        {{u8s("А"), u8s("Б")}, {u8s("Б"), u8s("А")}, 100, "same words"},
        {{u8s("А")}, {}, 0, "second empty"},
        {{}, {u8s("А")}, 0, "first empty"},
        {{u8s("А"), u8s("А")}, {u8s("А")}, 2.0 * 2 / 3 * 100, "each occurrence of w1 counts"},
        {{u8s("А")}, {u8s("А"), u8s("А")}, 2.0 * 1 / 3 * 100, "repeats in w2 do not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_NEAR(CalcWordListEquity(c.w1, c.w2), c.expected, 1e-9);
    }
}

TEST(QuickSort, SortsExactlyTheGivenRange) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Values lie in -10..10, so most arrays hold many duplicates, which is where a partition
        // step most easily goes wrong.
        const int n = int(rng() % 40);
        TIntArray a;
        for (int i = 0; i < n; ++i) a << qint32(int(rng() % 21) - 10);
        if (n == 0) {
            // An empty array with the inclusive range 0..-1 must be left as it is.
            QuickSort(a, 0, -1);
            EXPECT_TRUE(a.isEmpty());
            continue;
        }
        // hi lies in lo..n-1, so the range is inclusive and never empty. For n = 5 and lo = 2, hi
        // is 2, 3 or 4.
        const qsizetype lo = qsizetype(rng() % n), hi = lo + qsizetype(rng() % (n - lo));
        TIntArray want = a;
        // hi + 1 turns the inclusive upper bound into std::sort's end iterator. Elements outside
        // lo..hi must come back unchanged.
        std::sort(want.begin() + lo, want.begin() + hi + 1);
        QuickSort(a, lo, hi);
        ASSERT_EQ(a, want) << "range " << lo << ".." << hi;
    }
}

TEST(Dist, RoundedEuclideanDistance) {
    struct Case {
        int x1, y1, x2, y2, expected;
        const char* label;
    };
    // The distance is rounded to the nearest integer: √2 ≈ 1.41 gives 1, √13 ≈ 3.61 gives 4.
    const Case cases[] = {
        {0, 0, 3, 4, 5, "3-4-5"},   {1, 1, 1, 1, 0, "same point"},  {0, 0, 1, 1, 1, "1.41 rounds down"},
        {0, 0, 2, 3, 4, "3.61 rounds up"}, {-3, -4, 0, 0, 5, "negative coordinates"}, {5, 0, 0, 0, 5, "reversed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(dist(c.x1, c.y1, c.x2, c.y2), c.expected);
    }
}

TEST(GetParamvalFromTag, ReadsAttributeOfTheTagFound) {
    struct Case {
        const char* resp;
        const char* tg;
        const char* parname;
        qsizetype p2;
        const char* expected;
        const char* label;
    };
    // A missing tag yields the literal text "not find", while an attribute missing from the tag
    // found yields an empty string. This holds even when a later tag has that attribute, because
    // the search stops at "/>" or at the next "<". A p2 of 13 is the 1-based position of the
    // second "<a".
    const Case cases[] = {
        {R"(<a href="x">)", "<img", "src", 1, "not find", "tag missing"},
        {R"(<img src="a.png" alt="b"/>)", "<img", "src", 1, "a.png", "first attribute"},
        {R"(<img src="a.png" alt="b"/>)", "<img", "alt", 1, "b", "second attribute"},
        {R"(<img src="a.png"/>)", "<img", "title", 1, "", "attribute absent"},
        {R"(<img src="a.png"/><a title="t">)", "<img", "title", 1, "", "attribute of a later tag, self-closing"},
        {R"(<img alt="x"><b title="t">)", "<img", "title", 1, "", "attribute of a later tag, next <"},
        {R"(<rev user="u" />text<x a="1"/>)", "<rev", "user", 1, "u", "blank before />"},
        {R"(<a href="1"><a href="2">)", "<a", "href", 1, "1", "search from the start"},
        {R"(<a href="1"><a href="2">)", "<a", "href", 2, "2", "search from a later position"},
        {R"(<a href="1"><a href="2">)", "<a", "href", 13, "2", "1-based start on the second tag"},
        {R"(<page title="Огонь" id="5"/>)", "<page", "title", 1, "Огонь", "Cyrillic value"},
        {R"(<p v=""/>)", "<p", "v", 1, "", "empty value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetParamvalFromTag(u8s(c.resp), u8s(c.tg), u8s(c.parname), c.p2), u8s(c.expected));
    }
}

TEST(CombineWithDividers, HeadingsAndSeparators) {
    const QString h[6] = {u8s("== Индекс == "),        u8s("== Из Писем семьи Тарвен == "),
                          u8s("== Из Тайной Доктрины == "), u8s("== Из трудов Лавра Тарвена == "),
                          u8s("== Из Писем Махатм == "),  u8s("== Из Учения Храма == ")};
    // Each text alone: its heading, <br>, the text, and no separator.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k + 1);
        QString c[6];
        c[k] = u"T"_s;
        // A lone text gets its own fixed heading, then "<br>" and the text, with no separator
        // before or after.
        EXPECT_EQ(CombineWithDividers(c[0], c[1], c[2], c[3], c[4], c[5]), h[k] + u"<br>T"_s);
    }
    EXPECT_EQ(CombineWithDividers({}, {}, {}, {}, {}, {}), QString());
    // Empty texts are skipped together with their headings. The texts that remain are joined by
    // "<br><br>", and they keep the order of the arguments.
    EXPECT_EQ(CombineWithDividers(u"a"_s, {}, u"c"_s, {}, {}, u"f"_s),
              h[0] + u"<br>a<br><br>"_s + h[2] + u"<br>c<br><br>"_s + h[5] + u"<br>f"_s);
    EXPECT_EQ(CombineWithDividers({}, u"b"_s, {}, u"d"_s, {}, {}), h[1] + u"<br>b<br><br>"_s + h[3] + u"<br>d"_s);
}

TEST(GetLetterClass, ByFirstCharacter) {
    struct Case {
        const char* s;
        int expected;
        const char* label;
    };
    // The class depends only on the first character. Cyrillic capitals, including Ё, give 0 and
    // Latin capitals give 1. Small letters, digits, brackets and the empty string give 3.
    const Case cases[] = {
        {"А", 0, "first Cyrillic capital"}, {"Я", 0, "last Cyrillic capital"}, {"Ё", 0, "Ё"},
        {"ЖУК", 0, "longer word"},          {"а", 3, "small Cyrillic"},        {"ё", 3, "small ё"},
        {"A", 1, "Latin A"},                {"Z", 1, "Latin Z"},               {"z", 3, "small Latin"},
        {"7", 3, "digit"},                  {"", 3, "empty"},                  {"[", 3, "bracket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetLetterClass(u8s(c.s)), c.expected);
    }
}

}  // namespace
}  // namespace velmar
