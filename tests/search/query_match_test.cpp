// The query language: parsing into nodes and matching against the upper-case
// plain text of an article, checked by a table of the cases readers meet and
// against a plain restatement of the rules on generated texts.

#include "common/text_helpers.h"
#include "search/morph_compiler.h"
#include "search/morphology.h"
#include "search/search_element.h"
#include "search/search_fixture.h"
#include "search/search_lists.h"
#include "search/word_chars.h"

#include <QTemporaryDir>

#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::u8s;

// Fills a search element from the query and matches it against the text. Morphology is switched on
// exactly when a dictionary is given. Texts are written in upper case because matching runs
// against the upper-case plain text.
bool matches(const char* query, const char* text, const TphpMorphy* phm = nullptr) {
    TSearchElement e;
    e.FillSrchElement(u8s(query), phm, phm != nullptr);
    return e.MatchToText(u8s(text));
}

// The flag table over every UTF-16 code unit must agree with the working_syms string, with each of
// its characters set and no other.
TEST(WordChars, TableHoldsExactlyTheWordCharacters) {
    const QString syms = QString::fromUtf16(working_syms);
    // The length check pins the string's size before the sweep, so a grown or shrunk string fails
    // here rather than in the count.
    ASSERT_EQ(syms.size(), 10 + 66 + 52);
    int count = 0;
    // Sweeps all 65536 code units. A count of 128 against a string of 128 characters also proves
    // that the string holds no character twice.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const bool expected = syms.contains(QChar(char16_t(u)));
        // The hex code in the message names the first code unit on which the table and the string
        // disagree.
        ASSERT_EQ(working_symbols()[size_t(u)], expected) << "U+" << std::hex << u;
        count += expected;
    }
    EXPECT_EQ(count, 128);
}

// Each case holds a query, a text, the expected result and a label. Queries are written in lower
// or mixed case, and texts in upper case, as the matcher sees them.
TEST(QueryMatch, EdgeCases) {
    struct Case {
        const char* query;
        const char* text;
        bool expected;
        const char* label;
    } cases[] = {
        {"огонь", "ЯРКИЕ ОГОНЬКИ ГОРЯТ", true, "a word matches inside a longer word"},
        {"[огонь]", "ЯРКИЕ ОГОНЬКИ ГОРЯТ", false, "brackets ask for whole words"},
        {"[огонь]", "ГОРИТ ОГОНЬ, ЯРКО", true, "a comma ends the word"},
        {"[огонь]", "ОГОНЬ ГОРИТ", true, "a word at the very start"},
        {"[огонь]", "ГОРИТ ОГОНЬ", true, "a word at the very end"},
        {"[огонь]", "ОГОНЬ", true, "the whole text"},
        {"[огонь]", "ЯРКИЙОГОНЬ", false, "a letter before"},
        {"[огонь]", "1ОГОНЬ", false, "digits are word characters"},
        {"[огонь]", "ОГОНЬ-ЖАР", true, "a hyphen is no word character"},
        {"[огонь]", "ОГОНЬКИ ГОРЯТ, ОГОНЬ ГОРИТ", true, "a later occurrence counts"},
        {"[огон", "ОГОНЬ", true, "left bracket: boundary before only (ОГОНЬ)"},
        {"[огон", "ОГОНЁК", true, "left bracket: boundary before only (ОГОНЁК)"},
        {"[огон", "ПОГОНЯ", false, "left bracket: letter before"},
        {"гонь]", "ОГОНЬ", true, "right bracket: boundary after only"},
        {"гонь]", "ОГОНЬКИ", false, "right bracket: letter after"},
        {"огонь/сердце", "ЧИСТОЕ СЕРДЦЕ", true, "slash is an alternative"},
        {"огонь|сердце", "ЧИСТОЕ СЕРДЦЕ", true, "bar is an alternative"},
        {"огонь\\сердце", "ЧИСТОЕ СЕРДЦЕ", true, "backslash is an alternative"},
        {"огонь|сердце", "ЧИСТЫЙ УМ", false, "no alternative found"},
        {"огонь сердце", "СЕРДЦЕ И ОГОНЬ", true, "all words, any order"},
        {"огонь сердце", "ОГОНЬ И УМ", false, "all words: one missing"},
        {"огонь_сердца", "ЖИВОЙ ОГОНЬ СЕРДЦА ГОРИТ", true, "nearness: neighbours"},
        {"огонь_сердца", "ЧИСТОГО СЕРДЦА, ОГОНЬ ГОРИТ", true, "nearness: the word before counts"},
        {"огонь_сердца", "ОГОНЬ ЧИСТОГО СЕРДЦА", false, "nearness: a word between"},
        {"огонь_сердца", "ОГОНЬ ЧИСТОГО УМА. ЗДЕСЬ ОГОНЬ СЕРДЦА", true, "nearness: a later occurrence"},
        {"огонь_сердца", "ОГОНЬ\r\nСЕРДЦА", true, "nearness: line breaks are gaps"},
        {"огонь_сердца", "ОГОНЬ", false, "nearness: a member missing"},
        {"огонь_ум|сердца", "ОГОНЬ СЕРДЦА", true, "nearness with an alternative"},
        {"огонь  сердце", "ОГОНЬ СЕРДЦЕ", false, "two spaces: an empty member matches nothing"},
        {"1937", "В 1937 ГОДУ", false, "a number has no Russian letters"},
        {"fire", "FIRE", false, "Latin words have no Russian letters"},
        {"(огонь сердце)", "СЕРДЦЕ ОГОНЬ", true, "outer parentheses are removed"},
        {"((огонь))", "ОГОНЬ", true, "several outer pairs are removed"},
        {"(а б) (в г)", "А Б В Г", true, "first and last parenthesis removed, then four words"},
        {"(а б) (в г)", "А Б В", false, "...and all four are needed"},
        {"(огонь сердце) мир", "ОГОНЬСЕРДЦЕМИР", true, "first blank inside parentheses: one word"},
        {"(огонь сердце) мир", "ОГОНЬ СЕРДЦЕ МИР", false, "...which needs the letters joined"},
        {"  огонь  ", "ОГОНЬ", true, "the query is trimmed"},
        {"ОгОнЬ", "ОГОНЬ", true, "the query is upper-cased"},
        {"огонь", "", false, "an empty text"},
        {"", "ОГОНЬ", false, "an empty query"},
        {"[]", "ОГОНЬ", false, "brackets around nothing"},
        {"огонь_(сердце ум)", "ОГОНЬ И ДАЛЕКО ДАЛЕКО СЕРДЦЕ УМ", true, "an all-words group in nearness spans the text"},
        {"(сердце ум)_огонь", "СЕРДЦЕ УМ И ДАЛЕКО ДАЛЕКО ОГОНЬ", true, "an all-words group first in nearness"},
        {"(сердце ум)_огонь", "СЕРДЦЕ И ДАЛЕКО ДАЛЕКО ОГОНЬ", false, "...which must match itself"},
        {"(сердце_ум)_огонь", "СЕРДЦЕУМОГОНЬ", true, "first \"_\" inside parentheses: one word"},
        {"(сердце|(ум мир))_огонь", "МИР ТУТ И ТАМ УМ ОГОНЬ", true, "an all-words group inside an alternative"},
    };
    // SCOPED_TRACE attaches the label to any failure inside the loop, so a failing row can be
    // found without counting entries.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(matches(c.query, c.text), c.expected) << c.query << " / " << c.text;
    }
}

// The parser never puts a nearness group straight inside another (pieces of
// a "_" split hold no "_"), but the matcher must still finish on such trees.
TEST(QueryMatch, NearnessInsideNearnessFinishes) {
    // Builds a nearness (SEO_STRICT_AND) node by hand from plain words filled without morphology.
    // It is returned as a unique_ptr so that it can be moved into another node's srchelements.
    auto near = [](std::initializer_list<const char*> words) {
        auto e = std::make_unique<TSearchElement>();
        e->operation = SEO_STRICT_AND;
        for (const char* w : words) {
            auto m = std::make_unique<TSearchElement>();
            m->FillSrchElement(u8s(w), nullptr, false);
            e->srchelements.push_back(std::move(m));
        }
        return e;
    };
    struct Case {
        const char* text;
        bool expected;
        const char* label;
    } cases[] = {
        {"СЕРДЦЕ УМ И ДАЛЕКО ДАЛЕКО ОГОНЬ", true, "the inner group spans the text"},
        {"СЕРДЦЕ ТУТ И ТАМ УМ ОГОНЬ", false, "the inner group's own nearness still counts"},
        {"СЕРДЦЕ УМ", false, "the outer word is missing"},
    };
    // Runs every case with the inner group placed both before and after the word, so the outcome
    // must not depend on member order.
    for (bool innerFirst : {true, false}) {
        TSearchElement outer;
        outer.operation = SEO_STRICT_AND;
        auto word = std::make_unique<TSearchElement>();
        word->FillSrchElement(u8s("огонь"), nullptr, false);
        if (innerFirst) outer.srchelements.push_back(near({"сердце", "ум"}));
        outer.srchelements.push_back(std::move(word));
        if (!innerFirst) outer.srchelements.push_back(near({"сердце", "ум"}));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // The label alone cannot tell the two orders apart, so the message also reports which
            // one failed.
            EXPECT_EQ(outer.MatchToText(u8s(c.text)), c.expected) << "inner first: " << innerFirst;
        }
    }
}

TEST(QueryParse, Structure) {
    TSearchElement e;
    // The outer parentheses are taken off as the first and last characters, not as a matched pair.
    // The result is one flat all-words node of four plain words rather than two nested groups.
    e.FillSrchElement(u8s("(а б) (в г)"), nullptr, false);
    ASSERT_EQ(e.operation, SEO_AND);
    ASSERT_EQ(e.srchelements.size(), 4u);
    QStringList words;
    for (const auto& m : e.srchelements) {
        ASSERT_EQ(m->operation, SEO_NOOP);
        words << m->srchword->mainword;
    }
    EXPECT_EQ(words, (QStringList{u8s("А"), u8s("Б"), u8s("В"), u8s("Г")}));

    // The same element is filled again. Operation and srchword must reflect only the new query, so
    // the earlier four-member tree must not leak through.
    e.FillSrchElement(u8s("[огон"), nullptr, false);
    ASSERT_EQ(e.operation, SEO_NOOP);
    // v1 keeps the opening bracket and v2 stays empty because the query has no closing bracket.
    // HardMode is set, and without a dictionary morphos holds only the upper-cased word.
    EXPECT_EQ(e.srchword->v1, u"["_s);
    EXPECT_TRUE(e.srchword->v2.isEmpty());
    EXPECT_TRUE(e.srchword->HardMode);
    EXPECT_EQ(e.srchword->morphos, QStringList{u8s("ОГОН")});

    // "_" splits before "|". The top node is nearness with two members, and its second member is
    // the alternative б|в.
    e.FillSrchElement(u8s("а_б|в"), nullptr, false);
    ASSERT_EQ(e.operation, SEO_STRICT_AND);
    ASSERT_EQ(e.srchelements.size(), 2u);
    EXPECT_EQ(e.srchelements[1]->operation, SEO_OR);
}

// Builds 20000 nested "(а|б " groups. Both parsing and matching must finish without running out of
// stack, and the text "В" holds neither А nor Б, so the result is false.
TEST(QueryParse, DeepParenthesesDoNotExhaustTheStack) {
    QString q;
    for (int i = 0; i < 20000; ++i) q += u8s("(а|б ");
    for (int i = 0; i < 20000; ++i) q += u')';
    TSearchElement e;
    e.FillSrchElement(q, nullptr, false);
    EXPECT_FALSE(e.MatchToText(u8s("В")));
}

TEST(QueryParse, InBraces) {
    // The positions read as 1-based: 3 is the blank of "(а б)" and the only position inside
    // parentheses here, 5 is the б after the closed pair in "(а) б", and 0 lies before the text.
    EXPECT_FALSE(InBraces(3, u8s("а б")));
    EXPECT_TRUE(InBraces(3, u8s("(а б)")));
    EXPECT_FALSE(InBraces(5, u8s("(а) б")));
    EXPECT_FALSE(InBraces(0, u8s("(а) б")));
}

// RemoveIncludes drops any entry that another entry is part of (in these cases always as its
// beginning). The shortest forms survive, in their original order.
TEST(SearchLists, RemoveIncludes) {
    struct Case {
        QStringList in;
        QStringList out;
        const char* label;
    } cases[] = {
        {{u8s("ОГНЯ"), u8s("ОГНЯМИ")}, {u8s("ОГНЯ")}, "the longer form goes"},
        {{u8s("ОГНЯМИ"), u8s("ОГНЯ")}, {u8s("ОГНЯ")}, "whatever the order"},
        {{u8s("ОГНЯМИ"), u8s("ОГНЯМ"), u8s("ОГНЯ"), u8s("ОГНЮ")}, {u8s("ОГНЯ"), u8s("ОГНЮ")}, "chains"},
        {{u8s("А"), u8s("А")}, {u8s("А")}, "equal strings keep the first"},
        {{u8s("ДОМ"), u8s("СТОЛ")}, {u8s("ДОМ"), u8s("СТОЛ")}, "unrelated strings stay in order"},
        {{}, {}, "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList l = c.in;
        RemoveIncludes(l);
        EXPECT_EQ(l, c.out);
    }
    // Unlike the equal-strings case of RemoveIncludes, removeduplicates also leaves the list
    // sorted: Б А Б becomes А Б.
    QStringList d{u8s("Б"), u8s("А"), u8s("Б")};
    removeduplicates(d);
    EXPECT_EQ(d, (QStringList{u8s("А"), u8s("Б")}));
}

// --- with a small dictionary ---

class QueryMorph : public ::testing::Test {
protected:
    // Compiles a dictionary of two paradigms once per suite into a temporary folder, then loads
    // the morphology from it. The compile must come first because the loader reads the files it
    // writes.
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        CompileMorphology({test::u8s("ОГОНЬ ОГНЯ ОГНЮ ОГНЁМ ОГНЕ ОГНИ ОГНЕЙ ОГНЯМ ОГНЯМИ ОГНЯХ").split(u' '),
                           test::u8s("СЕРДЦЕ СЕРДЦА СЕРДЦУ СЕРДЦЕМ СЕРДЦ СЕРДЦАМ").split(u' ')},
                          s_dir->path() + u"/morph"_s);
        s_phm = std::make_unique<TphpMorphy>(s_dir->path() + u"/morph"_s);
    }
    // Releases the morphology before the folder, so the dictionary files are no longer held open
    // when QTemporaryDir removes them.
    static void TearDownTestSuite() {
        s_phm.reset();
        s_dir.reset();
    }
    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<TphpMorphy> s_phm;
};
// Out-of-class definitions of the suite's static members.
std::unique_ptr<QTemporaryDir> QueryMorph::s_dir;
std::unique_ptr<TphpMorphy> QueryMorph::s_phm;

// Without brackets, ОГНЯМИ and ОГНЯМ are dropped, because a match of ОГНЯ inside a longer word
// already finds them. With brackets they must stay, because a whole-word ОГНЯ would not match
// ОГНЯМИ.
TEST_F(QueryMorph, FormsWithoutBracketsDropLongerForms) {
    TSearchElement e;
    e.FillSrchElement(u8s("огонь"), s_phm.get(), true);
    const QStringList& m = e.srchword->morphos;
    EXPECT_TRUE(m.contains(u8s("ОГНЯ")));
    EXPECT_FALSE(m.contains(u8s("ОГНЯМИ")));
    EXPECT_FALSE(m.contains(u8s("ОГНЯМ")));

    e.FillSrchElement(u8s("[огонь]"), s_phm.get(), true);
    EXPECT_TRUE(e.srchword->morphos.contains(u8s("ОГНЯ")));
    EXPECT_TRUE(e.srchword->morphos.contains(u8s("ОГНЯМИ")));
}

// Matches through dictionary forms. In "огонь_сердцем" both members are expanded, so ОГНЁМ and
// СЕРДЦА stand next to each other as forms of the two query words.
TEST_F(QueryMorph, FormsMatch) {
    struct Case {
        const char* query;
        const char* text;
        bool expected;
        const char* label;
    } cases[] = {
        {"огонь", "НЕТ ОГНЯ", true, "another form"},
        {"[огонь]", "С ОГНЯМИ", true, "bracketed: the longer form is kept"},
        {"[огонь]", "ОГНЯМИРА", false, "bracketed: still whole words"},
        {"огонь_сердцем", "ОГНЁМ СЕРДЦА", true, "nearness over forms"},
        {"огонь", "ОГОНЁК", false, "not a form"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(matches(c.query, c.text, s_phm.get()), c.expected);
    }
}

// --- differential: the engine against a plain restatement ---

const QString kWordChars = QString::fromUtf16(working_syms);

// A query word as the plain rules see it. left asks that no word character precede it and right
// that none follow it.
struct PlainWord {
    QString word;  // upper case
    bool left = false, right = false;
};

// Every 0-based position where w occurs with its boundaries.
QList<qsizetype> plainOccurrences(const QString& text, const PlainWord& w) {
    // An empty word yields no places, in line with "[]" and the empty member of a doubled blank
    // matching nothing.
    QList<qsizetype> out;
    if (w.word.isEmpty()) return out;
    for (qsizetype p = 0; p + w.word.size() <= text.size(); ++p) {
        if (text.mid(p, w.word.size()) != w.word) continue;
        const qsizetype after = p + w.word.size();
        // At the start or end of the text a boundary holds by itself, so only an inner neighbour
        // can reject a place.
        if (w.left && p > 0 && kWordChars.contains(text[p - 1])) continue;
        if (w.right && after < text.size() && kWordChars.contains(text[after])) continue;
        out << p;
    }
    return out;
}

// Nearness window of an occurrence, from the blank-separated tokens: from
// the gap before the previous token to the gap after the next one (1-based).
std::pair<qsizetype, qsizetype> plainWindow(const QString& text, qsizetype p, qsizetype len) {
    // Only blanks, CR and LF separate tokens. Commas, periods and hyphens stay inside tokens, so
    // "ОГОНЬ," is one token.
    auto gap = [&](qsizetype i) { return text[i] == u' ' || text[i] == u'\r' || text[i] == u'\n'; };
    struct Tok {
        qsizetype first, last;  // 0-based
    };
    QList<Tok> toks;
    for (qsizetype i = 0; i < text.size();) {
        if (gap(i)) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j + 1 < text.size() && !gap(j + 1)) ++j;
        toks << Tok{i, j};
        i = j + 1;
    }
    // k is the token holding the occurrence's first character and m the one holding its last. Both
    // loops stop inside toks because the generated words never hold a gap.
    qsizetype k = 0, m = 0;
    while (toks[k].last < p) ++k;
    while (toks[m].last < p + len - 1) ++m;
    // A 0-based token start read as 1-based points at the gap before it. Example: in "ОГОНЬ
    // ЧИСТОГО СЕРДЦА", ОГОНЬ at 0 gets begin 1 and end 12+2=14, while СЕРДЦА starts at 14, i.e. 15
    // as 1-based, so it falls outside.
    const qsizetype begin = k == 0 ? 1 : std::max<qsizetype>(1, toks[k - 1].first);
    // last + 2 is the 1-based gap after the next token, clamped to the text length. Without a next
    // token the window runs to the end.
    const qsizetype end = m + 1 < toks.size() ? std::min(text.size(), toks[m + 1].last + 2) : text.size();
    return {begin, end};
}

// Near means that some occurrence of b starts (1-based) inside the window of some occurrence of a.
// Only b's start is tested, not its end.
bool plainNear(const QString& text, const PlainWord& a, const PlainWord& b) {
    const QList<qsizetype> bs = plainOccurrences(text, b);
    for (qsizetype p : plainOccurrences(text, a)) {
        const auto [begin, end] = plainWindow(text, p, a.word.size());
        for (qsizetype q : bs)
            if (q + 1 >= begin && q + 1 <= end) return true;
    }
    return false;
}

// The engine is checked against plainOccurrences and plainNear. vocab mixes whole words with
// pieces of them (ОГ, НЬ, ЕРД) and digits, and seps includes hyphens, periods, doubled blanks and
// CRLF, to test boundaries. The fixed seed makes any failure repeat.
TEST(QueryMatchDifferential, AgreesWithPlainRules) {
    const QStringList vocab = u8s("ОГОНЬ ОГ НЬ СЕРДЦЕ ЕРД МИР МИРА А 19").split(u' ');
    const QStringList seps{u" "_s, u", "_s, u" "_s, u"\r\n"_s, u"-"_s, u"  "_s, u"."_s};
    const QStringList qwords = u8s("огонь ог нь сердце ерд мир а").split(u' ');
    std::mt19937 rng(20261212);
    auto pick = [&](const QStringList& l) { return l[qsizetype(rng() % l.size())]; };
    // Draws a query word with each bracket at a one-in-three chance, and writes its query spelling
    // into q in lower case, which the engine must upper-case.
    auto word = [&](QString& q) {
        PlainWord w;
        w.word = upperCaseSimple(pick(qwords));
        w.left = rng() % 3 == 0;
        w.right = rng() % 3 == 0;
        q = (w.left ? u"["_s : QString()) + w.word.toLower() + (w.right ? u"]"_s : QString());
        return w;
    };
    int checked = 0, positives = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int n = 1 + int(rng() % 12);
        // One text in four starts with a separator, so a leading gap is covered.
        if (rng() % 4 == 0) text += pick(seps);
        // Every word but the last is followed by a separator. Because || short-circuits, rng() is
        // only drawn for the last word, which then gets a trailing separator two times in three.
        for (int i = 0; i < n; ++i) text += pick(vocab) + (i + 1 < n || rng() % 3 ? pick(seps) : QString());
        // Query: all of up to three parts; each part a word, an alternative or a nearness pair.
        QString query;
        // Each part is a predicate that captures text by reference and a, b by value. Parts are
        // only evaluated after the loop, when text is final.
        std::vector<std::function<bool()>> parts;
        const int np = 1 + int(rng() % 3);
        for (int i = 0; i < np; ++i) {
            QString qa, qb;
            const PlainWord a = word(qa), b = word(qb);
            const int kind = int(rng() % 3);
            if (kind == 0) {
                parts.push_back([&, a] { return !plainOccurrences(text, a).isEmpty(); });
                query += qa;
            } else if (kind == 1) {
                parts.push_back(
                    [&, a, b] { return !plainOccurrences(text, a).isEmpty() || !plainOccurrences(text, b).isEmpty(); });
                query += qa + u'|' + qb;
            } else {
                parts.push_back([&, a, b] { return plainNear(text, a, b); });
                query += qa + u'_' + qb;
            }
            // Parts are joined by single blanks, so the whole query asks for all of them.
            if (i + 1 < np) query += u' ';
        }
        bool expected = true;
        // The expected value is the AND of every part, matching the all-words meaning of the
        // blanks.
        for (auto& p : parts) expected = expected && p();
        TSearchElement e;
        e.FillSrchElement(query, nullptr, false);
        ASSERT_EQ(e.MatchToText(text), expected) << query.toStdString() << " / " << text.toStdString();
        ++checked;
        positives += expected;
    }
    // Guards the generator itself: more than a tenth and fewer than nine tenths of rounds must
    // match, so both outcomes get real coverage.
    EXPECT_GT(positives, checked / 10) << "the generator should find matches often enough";
    EXPECT_LT(positives, checked - checked / 10);
}

// Nearness groups of two or three members, each a word with several forms
// or alternatives of such words, against a plain walk over every place.
struct PlainForms {
    // Forms are tried in list order and share one pair of bracket flags.
    QStringList forms;  // upper case, in priority order
    bool left = false, right = false;
};

// Where a member matches: for each place, the length of the form that wins
// there (the first alternative, then the first form, that matches).
QList<std::pair<qsizetype, qsizetype>> plainPlaces(const QString& text, const QList<PlainForms>& alternatives) {
    std::vector<std::pair<QList<qsizetype>, qsizetype>> occurrences;  // in priority order, with the length
    for (const PlainForms& w : alternatives)
        for (const QString& f : w.forms)
            occurrences.emplace_back(plainOccurrences(text, PlainWord{f, w.left, w.right}), f.size());
    QList<std::pair<qsizetype, qsizetype>> out;
    for (qsizetype p = 0; p < text.size(); ++p)
        for (const auto& [at, length] : occurrences)
            if (at.contains(p)) {
                out << std::pair{p, length};
                break;
            }
    return out;
}

// Starts from each place of the first member. Each later member takes its earliest place starting
// at or after the current window begin, and that place must also start no later than the window
// end. The window then widens to the union with that place's own window.
bool plainNearGroup(const QString& text, const QList<QList<PlainForms>>& members) {
    QList<QList<std::pair<qsizetype, qsizetype>>> places;
    for (const auto& m : members) places << plainPlaces(text, m);
    for (const auto& [p, len] : places[0]) {
        auto [begin, end] = plainWindow(text, p, len);
        bool fitted = true;
        for (qsizetype i = 1; i < members.size() && fitted; ++i) {
            const auto next = std::find_if(places[i].cbegin(), places[i].cend(),
                                           [&, b = begin](const auto& q) { return q.first + 1 >= b; });
            // No second choice is tried: if the earliest candidate lies past the window, this
            // start fails.
            if (next == places[i].cend() || next->first + 1 > end) {
                fitted = false;
            } else {
                const auto [b2, e2] = plainWindow(text, next->first, next->second);
                begin = std::min(begin, b2);
                end = std::max(end, e2);
            }
        }
        if (fitted) return true;
    }
    return false;
}

// Nearness groups of two or three members, each with one or two alternatives of one to three
// forms, are checked against plainNearGroup. Two shapes are used: short texts of vocabulary only,
// and texts of up to 150 words that are 85% fillers.
TEST(QueryMatchDifferential, NearnessOverFormsAndAlternatives) {
    const QStringList vocab = u8s("ОГОНЬ ОГНЯ ОГ СЕРДЦЕ СЕРДЦА ЕРД МИР МИРА А").split(u' ');
    const QStringList fillers = u8s("И ТУТ ДАЛЕКО").split(u' ');
    const QStringList seps{u" "_s, u", "_s, u"\r\n"_s, u"-"_s, u"  "_s};
    std::mt19937 rng(7);
    auto pick = [&](const QStringList& l) { return l[qsizetype(rng() % l.size())]; };
    // Short texts of query words only, and long ones where they are sparse
    // (a match, if any, may come late, after many places of each member).
    struct Shape {
        int maxWords;
        int fillerPercent;
        int rounds;
    };
    for (const Shape shape : {Shape{12, 0, 3000}, Shape{150, 85, 1500}}) {
        int positives = 0;
        const int rounds = shape.rounds;
        for (int round = 0; round < rounds; ++round) {
            QString text;
            // The cast to quint32 keeps the modulo unsigned, like rng().
            const int n = 1 + int(rng() % quint32(shape.maxWords));
            for (int i = 0; i < n; ++i)
                text += pick(shape.fillerPercent > 0 && int(rng() % 100) < shape.fillerPercent ? fillers : vocab) +
                        (i + 1 < n ? pick(seps) : QString());
            // Query text with placeholder words; their forms are set afterwards.
            QList<QList<PlainForms>> members;
            QStringList pieces;
            const int nm = 2 + int(rng() % 2);
            for (int i = 0; i < nm; ++i) {
                QList<PlainForms> alternatives;
                QStringList alts;
                const int na = 1 + int(rng() % 2);
                for (int k = 0; k < na; ++k) {
                    PlainForms w;
                    const int nf = 1 + int(rng() % 3);
                    for (int f = 0; f < nf; ++f) w.forms << pick(vocab);
                    w.left = rng() % 3 == 0;
                    w.right = rng() % 3 == 0;
                    alternatives << w;
                    // Every alternative is spelled as the same placeholder word with its brackets.
                    // Its real forms are written into the parsed tree below.
                    alts << (w.left ? u"["_s : QString()) + u8s("слово") + (w.right ? u"]"_s : QString());
                }
                members << alternatives;
                pieces << alts.join(u'|');
            }
            TSearchElement e;
            e.FillSrchElement(pieces.join(u'_'), nullptr, false);
            // Pieces are joined with "_", so the parse must be a nearness node with exactly nm
            // members before the test edits its words.
            ASSERT_EQ(e.operation, SEO_STRICT_AND);
            ASSERT_EQ(e.srchelements.size(), size_t(nm));
            for (int i = 0; i < nm; ++i) {
                TSearchElement& m = *e.srchelements[size_t(i)];
                // An alternative member keeps its words in srchelements. Any other member is
                // itself the single word, so it starts the list and its own srchelements add
                // nothing.
                auto words = m.operation == SEO_OR ? std::vector<TSearchElement*>{} : std::vector<TSearchElement*>{&m};
                for (auto& alt : m.srchelements) words.push_back(alt.get());
                ASSERT_EQ(words.size(), size_t(members[i].size()));
                // Overwriting morphos gives the engine exactly the generated forms in priority
                // order, without a dictionary.
                for (size_t k = 0; k < words.size(); ++k) words[k]->srchword->morphos = members[i][qsizetype(k)].forms;
            }
            const bool expected = plainNearGroup(text, members);
            ASSERT_EQ(e.MatchToText(text), expected) << pieces.join(u'_').toStdString() << " / " << text.toStdString();
            positives += expected;
        }
        EXPECT_GT(positives, rounds / 10) << shape.maxWords;
        EXPECT_LT(positives, rounds - rounds / 10) << shape.maxWords;
    }
}

}  // namespace
}  // namespace velmar
