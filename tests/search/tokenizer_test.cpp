// The tokenizer decides which words the stored index holds, so it is checked
// against a plain restatement of its three stages on generated texts, plus
// the splits that readers' queries and the stored files depend on.

#include "search/letters.h"
#include "search/search_fixture.h"
#include "search/tokenizer.h"

#include <QLocale>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::u8s;

// --- character classes, checked over every UTF-16 code unit ---

TEST(Letters, ClassesMatchTheirCharacterSetsExactly) {
    // The 33 small and 33 capital Russian letters, including ё and Ё. The size check below catches
    // a letter that was dropped or typed twice.
    const QString rus = u8s("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    const QString eng = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"_s;
    // Hyphen-minus, en dash, apostrophe, em dash, grave accent, left and right single quotes, and
    // soft hyphen: the characters that may join the parts of a word.
    const QString defis = QString(QChar(0x2D)) + QChar(0x2013) + QChar(0x27) + QChar(0x2014) + QChar(0x60) +
                          QChar(0x2018) + QChar(0x2019) + QChar(0xAD);
    ASSERT_EQ(rus.size(), 66);
    int mismatches = 0;
    // Every 16-bit code unit is tested against the explicit sets. The loop stops after ten
    // mismatches, so a broken class does not flood the log.
    for (int u = 0; u <= 0xFFFF && mismatches < 10; ++u) {
        const char16_t c = char16_t(u);
        const QChar q(c);
        const bool inRus = rus.contains(q), inEng = eng.contains(q);
        // IsBraces and IsKvBraces must both accept exactly '[' and ']'. The QChar overloads of
        // IsBukvaRus and IsDefis must agree with the char16_t ones.
        const bool ok = IsBukvaRus(c) == inRus && IsBukvaEng(c) == inEng && IsAnyBukva(c) == (inRus || inEng) &&
                        IsDigit(c) == (u >= '0' && u <= '9') && IsDot(c) == (u == '.') &&
                        IsComma(c) == (u == ',') && IsProbel(c) == (u == ' ') && IsDefis(c) == defis.contains(q) &&
                        IsBraces(c) == (u == '[' || u == ']') && IsKvBraces(c) == (u == '[' || u == ']') &&
                        IsBukvaRus(q) == inRus && IsDefis(q) == defis.contains(q);
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "character class wrong for U+" << std::hex << u;
        }
    }
}

// --- a plain tokenizer written from the description of the three stages ---

struct Replacement {
    // Both sides are UTF-8 literals, converted with u8s when applied.
    const char* from;
    const char* to;
};

// Stage 1, in table order.
const Replacement kStage1[] = {
    {"<ref>", " "},      {"</ref>", " "},     {"&#151;", "—"},     {"&#8211;", "—"},    {"&#8212;", "—"},
    {"&#8213;", "—"},    {"&#8209;", "-"},    {"&#8216;", "*"},    {"&#8217;", "*"},    {"&#8219;", "*"},
    {"&#900;", "*"},     {"&#171;", " "},     {"&#187;", " "},     {"&#225;", "а"},     {"&#233;", "е"},
    {"&#243;", "о"},     {"&#733;", " "},     {"&#902;", "*"},     {"&#904;", "*"},     {"&#905;", "*"},
    {"&#906;", "*"},     {"&#911;", "*"},     {"&#912;", "*"},     {"&#953;", "*"},     {"&#970;", "*"},
    {"&#940;", "*"},     {"&#945;", "*"},     {"&#941;", "*"},     {"&#949;", "*"},     {"&#942;", "*"},
    {"&#943;", "*"},     {"&#948;", "*"},     {"&#952;", "*"},     {"&#955;", "*"},     {"&#956;", "*"},
    {"&#957;", "*"},     {"&#959;", "*"},     {"&#972;", "*"},     {"&#960;", "*"},     {"&#963;", "*"},
    {"&#964;", "*"},     {"&#962;", "*"},     {"&#965;", "*"},     {"&#971;", "*"},     {"&#973;", "*"},
    {"&#967;", "*"},     {"&#968;", "*"},     {"&#974;", "*"},     {"&quot;", "\""},
};

// The reference classes restate the sets directly instead of calling letters.h, so a fault there
// cannot hide in both tokenizers.
bool refRus(QChar c) {
    static const QString set = u8s("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ");
    return set.contains(c);
}
bool refEng(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool refDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool refJoiner(QChar c) {
    static const QString set = QString(QChar(0x2D)) + QChar(0x2013) + QChar(0x27) + QChar(0x2014) + QChar(0x60) +
                               QChar(0x2018) + QChar(0x2019) + QChar(0xAD);
    return set.contains(c);
}

// Restates the three stages. Stage 1 applies the literal replacements in table order,
// case-sensitively. Stage 2 strips link targets. Stage 3 scans the text one character at a time,
// growing a word while characters join it. Any character that does not join ends the word and is
// itself dropped. Finally the flags choose upper-casing and sorting.
QStringList referenceGetWords(const QString& input, TGetWordsFlags fl) {
    QString t = input;
    for (const Replacement& r : kStage1) t.replace(u8s(r.from), u8s(r.to), Qt::CaseSensitive);

    // Each pass removes one leading "[[target|", but only when a "|" comes before the next "]]".
    // The first link without such a "|" ends the stage, so in "[[Огонь]] и [[Мир|мира]]" the
    // second link is left untouched.
    for (;;) {
        const qsizetype open = t.indexOf(u"[["_s);
        if (open < 0) break;
        const qsizetype close = t.indexOf(u"]]"_s, open + 2);
        const qsizetype bar = t.indexOf(u"|"_s, open + 2);
        if (close < 0 || bar < 0 || bar > close) break;
        // Removes from "[[" through the "|", leaving the shown text and its closing "]]". Stage 3
        // then drops the brackets or keeps them as letters. Example: "[[Огонь|огня]] горит"
        // becomes "огня]] горит".
        t.remove(open, bar - open + 1);
    }
    // A trailing blank never joins a word here, so it flushes the last word through the
    // non-joining branch. Without it the final word would be lost.
    t += u' ';

    // kind is set only when a word begins, from its first letter or digit, and decides what may
    // follow.
    enum { None, LetterWord, NumberWord } kind = None;
    QString word;
    // Everything from '<' to the next '>' is skipped without ending the word, so "сло<b>во" stays
    // one word. An unclosed '<' swallows the rest of the text.
    bool tag = false;
    QStringList out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (tag) {
            if (c == u'>') tag = false;
            continue;
        }
        if (c == u'<') {
            tag = true;
            continue;
        }
        const bool bracket = c == u'[' || c == u']';
        // With ignore_braces a bracket still joins but is never stored, so "сло[во]" gives СЛОВО.
        // Otherwise brackets act as letters.
        const bool bracketLetter = !fl.ignore_braces && bracket;
        // A query word made only of "*" so far is still waiting for its first
        // letter or digit.
        const bool onlyStars = fl.useForSearch && !word.isEmpty() && word.count(u'*') == word.size();
        // A word made only of stars counts as empty, so its first letter still sets kind. This way
        // "**огонь" becomes a letter word.
        const bool empty = word.isEmpty() || onlyStars;
        const bool nextIsDigit = i + 1 < t.size() && refDigit(t[i + 1]);
        // Letters may continue a number word ("1941г"), but a digit cannot continue a letter word.
        // For "abc123def", '1' ends ABC and is dropped, '2' starts a number word, and the letters
        // continue it: 23DEF. Joiners need a word already begun, so a leading hyphen is dropped
        // and a trailing one kept. A dot, comma or blank joins only a number word outside queries,
        // and only before a digit: "1 000" stays whole, "1. 2" splits.
        const bool joins =
            ((refRus(c) || refEng(c) || bracketLetter) && (empty || kind == LetterWord || kind == NumberWord)) ||
            (refDigit(c) && (empty || kind == NumberWord)) || (refJoiner(c) && !word.isEmpty()) || bracket ||
            (fl.useForSearch && c == u'*') ||
            ((c == u'.' || c == u',' || c == u' ') && !fl.useForSearch && kind == NumberWord && !word.isEmpty() &&
             nextIsDigit);
        if (joins) {
            if (empty) {
                if (refRus(c) || refEng(c) || bracketLetter)
                    kind = LetterWord;
                else if (refDigit(c))
                    kind = NumberWord;
            }
            // kind is left alone for a star or an ignored bracket, so a star-only word waits for
            // its first letter.
            if (!(bracket && fl.ignore_braces)) word += c;
            continue;
        }
        // Words are discarded before upper-casing and the match is case-sensitive, so "nbsp" goes
        // while "NBSP" stays. Upper-casing uses the Russian locale.
        if (!word.isEmpty() && word != u"nbsp"_s && word != u"PrimText"_s)
            out << (fl.casesensitive ? word : QLocale(QLocale::Russian, QLocale::Russia).toUpper(word));
        word.clear();
    }
    // Duplicates are merged after upper-casing, so all case forms collapse into one. std::sort
    // uses code-unit order, which is why the test re-sorts GetWords' output before comparing.
    if (fl.dup) {
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }
    return out;
}

// Flag summary for failure messages.
QString describe(TGetWordsFlags f) {
    return u"dup=%1 useForSearch=%2 casesensitive=%3 ignore_braces=%4"_s.arg(int(f.dup))
        .arg(int(f.useForSearch))
        .arg(int(f.casesensitive))
        .arg(int(f.ignore_braces));
}

TEST(GetWordsDifferential, AgreesWithPlainTokenizerOnGeneratedTexts) {
    // The pieces include entity fragments such as "&#" and "243;", which form an entity only when
    // they land side by side. They also include tag and link fragments, a no-break space, a tab,
    // and the discarded words, so random texts reach the edge cases of every stage.
    const QStringList pieces = {
        u8s("о"), u8s("Г"), u8s("ё"), u8s("Ё"), u8s("мир"), u8s("Огонь"), u"a"_s, u"Z"_s, u"word"_s,
        u"1"_s, u"0"_s, u"42"_s, u"."_s, u","_s, u" "_s, u" "_s, u"-"_s, u8s("—"), u8s("–"), u"'"_s,
        u"`"_s, QString(QChar(0x2019)), QString(QChar(0xAD)), QString(QChar(0xA0)), u"\t"_s, u"<b>"_s,
        u">"_s, u"<"_s, u"[["_s, u"]]"_s, u"|"_s, u"["_s, u"]"_s, u"*"_s, u"&#243;"_s, u"&#"_s, u"243;"_s,
        u"&nbsp;"_s, u"&quot;"_s, u"<ref>"_s, u"</ref>"_s, u"&#8212;"_s, u"&#8216;"_s, u"&#945;"_s,
        u"&#1234;"_s, u"nbsp"_s, u"PrimText"_s, u"&"_s, u";"_s, u"\""_s};
    std::mt19937 rng(20240611u);
    std::uniform_int_distribution<int> pick(0, int(pieces.size()) - 1);
    std::uniform_int_distribution<int> length(0, 14);

    int checked = 0, mismatches = 0;
    for (int round = 0; round < 400; ++round) {
        QString text;
        for (int k = length(rng); k > 0; --k) text += pieces[pick(rng)];
        for (int bits = 0; bits < 16; ++bits) {
            // The four bits follow the field order of TGetWordsFlags: dup, useForSearch,
            // casesensitive, ignore_braces. Every combination is run on each text.
            const TGetWordsFlags f{bool(bits & 1), bool(bits & 2), bool(bits & 4), bool(bits & 8)};
            QStringList got = GetWords(text, f);
            const QStringList want = referenceGetWords(text, f);
            ++checked;
            // With dup, GetWords orders words by wordLess. Strict ascent also proves there are no
            // duplicates. The list is then re-sorted so its content can be compared with the
            // reference.
            if (f.dup) {
                // The order is the index's own letter order; the content must agree.
                for (qsizetype i = 1; i < got.size(); ++i)
                    if (!wordLess(got[i - 1], got[i])) {
                        ++mismatches;
                        ADD_FAILURE() << "dup list not strictly ascending for «" << text.toStdString() << "» "
                                      << describe(f).toStdString();
                        break;
                    }
                std::sort(got.begin(), got.end());
            }
            // Every mismatch is counted, but only the first eight are printed.
            if (got != want && ++mismatches <= 8)
                ADD_FAILURE() << "text «" << text.toStdString() << "» " << describe(f).toStdString()
                              << "\n  GetWords: " << testing::PrintToString(got)
                              << "\n  expected: " << testing::PrintToString(want);
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << checked << " tokenizations";
}

// --- the splits the stored index and readers' queries depend on ---

struct Case {
    const char* text;
    TGetWordsFlags flags;
    QStringList expected;
    const char* label;
};

// Flag sets used by the cases below. They differ in whether queries' stars and split numbers
// apply, whether case is kept, whether the list is sorted and merged, and whether brackets are
// dropped.
constexpr TGetWordsFlags kIndexing{.dup = false, .useForSearch = false, .casesensitive = false, .ignore_braces = true};
constexpr TGetWordsFlags kBracesKept{.dup = false, .useForSearch = false, .casesensitive = false, .ignore_braces = false};
constexpr TGetWordsFlags kQuery{.dup = false, .useForSearch = true, .casesensitive = false, .ignore_braces = true};
constexpr TGetWordsFlags kSorted{.dup = true, .useForSearch = false, .casesensitive = false, .ignore_braces = true};
constexpr TGetWordsFlags kCase{.dup = false, .useForSearch = false, .casesensitive = true, .ignore_braces = true};
constexpr TGetWordsFlags kCaseSorted{.dup = true, .useForSearch = false, .casesensitive = true, .ignore_braces = true};

// Builds an expected list from UTF-8 literals.
QStringList L(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << u8s(s);
    return out;
}

TEST(GetWords, Splits) {
    // A few traced cases. "—слово—" loses its leading dash, because a joiner needs a word already
    // begun. "x&#1234;y" matches no replacement, so '&', '#' and ';' separate and 1234 becomes a
    // number word. "[[а|б|в]]" loses only "[[а|", and the second '|' then separates Б from В.
    const Case cases[] = {
        {"", kIndexing, {}, "empty text"},
        {"   ", kIndexing, {}, "blanks only"},
        {"Сло&#243;во", kIndexing, L({"СЛООВО"}), "stress entity becomes a plain о"},
        {"вод&#225; м&#233;сто", kIndexing, L({"ВОДА", "МЕСТО"}), "the other stress entities"},
        {"[[Огонь|огня]] горит", kIndexing, L({"ОГНЯ", "ГОРИТ"}), "link target dropped"},
        {"[[Огонь|огня]] горит", kBracesKept, L({"ОГНЯ]]", "ГОРИТ"}), "link closing kept as letters"},
        {"[[Огонь]] и [[Мир|мира]]", kIndexing, L({"ОГОНЬ", "И", "МИР", "МИРА"}), "link without | stops stage 2"},
        {"[[Огонь]] и [[Мир|мира]]", kBracesKept, L({"[[ОГОНЬ]]", "И", "[[МИР", "МИРА]]"}),
         "later links untouched, brackets kept"},
        {"[[а|б|в]]", kIndexing, L({"Б", "В"}), "only through the first |"},
        {"Учение&nbsp;Храма", kIndexing, L({"УЧЕНИЕ", "ХРАМА"}), "nbsp entity separates and vanishes"},
        {"x&#1234;y", kIndexing, L({"X", "1234", "Y"}), "unknown numeric entity leaves its digits"},
        {"а&#8212;б", kIndexing, L({"А—Б"}), "dash entity joins"},
        {"а&#8209;б", kIndexing, L({"А-Б"}), "non-breaking hyphen entity joins"},
        {"а&#8216;б", kIndexing, L({"А", "Б"}), "quote entity is a separator in texts"},
        {"а&#8216;б", kQuery, L({"А*Б"}), "quote entity is a star in queries"},
        {"&quot;слово&quot;", kIndexing, L({"СЛОВО"}), "quot entity"},
        {"&#171;цитата&#187;", kIndexing, L({"ЦИТАТА"}), "guillemet entities"},
        {"а<ref>сноска</ref>б", kIndexing, L({"А", "СНОСКА", "Б"}), "ref tags end words"},
        {"сло<b>во</b> и", kIndexing, L({"СЛОВО", "И"}), "tags inside a word"},
        {"слово<br>другое", kIndexing, L({"СЛОВОДРУГОЕ"}), "a tag never ends a word"},
        {"а <незакрытый тег", kIndexing, L({"А"}), "unclosed tag swallows the rest"},
        {"1 000 лет", kIndexing, L({"1 000", "ЛЕТ"}), "thousands with a blank"},
        {"1 000 лет", kQuery, L({"1", "000", "ЛЕТ"}), "no joining blanks in queries"},
        {"1.5 и 12,5", kIndexing, L({"1.5", "И", "12,5"}), "decimal dot and comma"},
        {"1.5 и 12,5", kQuery, L({"1", "5", "И", "12", "5"}), "decimals split in queries"},
        {"1. 2", kIndexing, L({"1", "2"}), "dot not followed by a digit"},
        {"а.б 1 а", kIndexing, L({"А", "Б", "1", "А"}), "dot and blank do not join letter words"},
        {"1\u00A0000", kIndexing, L({"1", "000"}), "no-break space is no blank"},
        {"abc123def", kIndexing, L({"ABC", "23DEF"}), "digit after letters is lost, letters continue a number"},
        {"1941г", kIndexing, L({"1941Г"}), "year with its letter"},
        {"1941-1945", kIndexing, L({"1941-1945"}), "hyphen inside a number"},
        {"северо-запад", kIndexing, L({"СЕВЕРО-ЗАПАД"}), "hyphen inside"},
        {"слово- и", kIndexing, L({"СЛОВО-", "И"}), "trailing hyphen stays"},
        {"-слово", kIndexing, L({"СЛОВО"}), "leading hyphen separates"},
        {"—слово—", kIndexing, L({"СЛОВО—"}), "em dash at both ends"},
        {"а–б", kIndexing, L({"А–Б"}), "en dash"},
        {"д'Артаньян", kIndexing, L({"Д'АРТАНЬЯН"}), "apostrophe"},
        {"a`b a\u2018b a\u2019b", kIndexing, L({"A`B", "A\u2018B", "A\u2019B"}), "grave and single quotes"},
        {"рус\u00ADский", kIndexing, L({"РУС\u00ADСКИЙ"}), "soft hyphen"},
        {"\u00ADслово", kIndexing, L({"СЛОВО"}), "leading soft hyphen"},
        {"а\tб\nв\rг", kIndexing, L({"А", "Б", "В", "Г"}), "tabs and line breaks separate"},
        {"сло[во]", kIndexing, L({"СЛОВО"}), "brackets dropped without ending the word"},
        {"сло[во]", kBracesKept, L({"СЛО[ВО]"}), "brackets kept"},
        {"[огонь]", kBracesKept, L({"[ОГОНЬ]"}), "bracketed word"},
        {"[огонь]", kIndexing, L({"ОГОНЬ"}), "bracketed word, brackets dropped"},
        {"огн*", kQuery, L({"ОГН*"}), "trailing star in a query"},
        {"огн*", kIndexing, L({"ОГН"}), "star ends a word in texts"},
        {"*огонь", kQuery, L({"*ОГОНЬ"}), "leading star keeps the word open"},
        {"мир *огонь", kQuery, L({"МИР", "*ОГОНЬ"}), "leading star after a word"},
        {"**огонь", kQuery, L({"**ОГОНЬ"}), "several leading stars"},
        {"nbsp NBSP PrimText primtext", kIndexing, L({"NBSP", "PRIMTEXT"}), "discarded words are case-sensitive"},
        {"ёлка Ёж", kIndexing, L({"ЁЛКА", "ЁЖ"}), "ё upper-cased"},
        {"Мир мир", kCase, L({"Мир", "мир"}), "case kept"},
        {"мир Мир МИР", kSorted, L({"МИР"}), "dup merges case forms"},
        {"мир Мир мир", kCaseSorted, L({"Мир", "мир"}), "case-sensitive dup keeps distinct forms"},
        {"в а б ё е ж а", kSorted, L({"А", "Б", "В", "Е", "Ё", "Ж"}), "dup order puts Ё after Е"},
        {"мира мир", kSorted, L({"МИР", "МИРА"}), "prefix first"},
        {"Ελλάδα", kIndexing, {}, "Greek is no word character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(GetWords(u8s(c.text), c.flags), c.expected) << "text «" << c.text << "»";
    }
}

TEST(GetWords, RepeatsKeptInTextOrderWithoutDup) {
    // Without dup, repeated words stay in place.
    EXPECT_EQ(GetWords(u8s("б а б"), kIndexing), L({"Б", "А", "Б"}));
}

TEST(WordLess, OrdersLikeTheIndex) {
    struct Order {
        const char* a;
        const char* b;
        bool less;
        const char* label;
    };
    // Ё falls between Е and Ж, unlike plain code-unit order, in which Ё (U+0401) comes before А. A
    // prefix sorts before its extensions, the empty string comes first, and no word is less than
    // itself.
    const Order cases[] = {
        {"Е", "Ё", true, "Е before Ё"},     {"Ё", "Ж", true, "Ё before Ж"},    {"Ё", "Е", false, "not Ё before Е"},
        {"ЕЛЬ", "ЁЛКА", true, "first letter decides"}, {"МИР", "МИРА", true, "prefix first"},
        {"МИРА", "МИР", false, "longer after"}, {"МИР", "МИР", false, "irreflexive"}, {"", "А", true, "empty first"},
    };
    for (const Order& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(wordLess(u8s(c.a), u8s(c.b)), c.less);
    }
}

}  // namespace
}  // namespace velmar
