// The morphological dictionary: lexicons compiled into the four dictionary
// files and read back. Every lookup of a dictionary word is checked against
// the plain meaning of a lexicon (a word's forms are the forms of every
// lexeme that holds it); unknown words against what prediction from the
// ending must give; damaged files against clear errors.

#include "common/cp1251.h"
#include "common/errors.h"
#include "search/morph_compiler.h"
#include "search/morphology.h"
#include "search/search_fixture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::file;
using test::readAll;
using test::u8s;
using test::writeAll;

// The four files one dictionary consists of; copyDictionary copies each of them, and the
// missing-file test leaves each out in turn.
const char* const kDictFiles[] = {"common_aut.ru_ru.bin", "predict_aut.ru_ru.bin", "morph_data.ru_ru.bin",
                                  "gramtab.ru_ru.bin"};

// Dictionary order, written out independently: Russian capitals with Ё
// between Е and Ж; anything else after them by code.
int letterRank(QChar c) {
    // Each capital gets an even rank and Ё the odd rank between its neighbours: Е is the sixth
    // letter, so it ranks 2 * 5 = 10, Ё ranks 11 and Ж ranks 12.
    const char16_t u = c.unicode();
    if (u == u'Ё') return 2 * (u'Е' - u'А') + 1;
    if (u >= u'А' && u <= u'Я') return 2 * (u - u'А');
    // Adding 0x10000 puts any other character, such as a hyphen or a Latin letter, after every
    // Russian capital, and keeps those characters in code order among themselves.
    return 0x10000 + u;
}
// Compares by rank letter by letter; a word that is the beginning of another sorts first, so ОГНЕ
// < ОГНЕЙ < ОГНЁМ.
bool dictLess(const QString& a, const QString& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](QChar x, QChar y) { return letterRank(x) < letterRank(y); });
}
// Sorts in dictionary order and then removes repeats; ranks are distinct for distinct characters,
// so std::unique drops only identical strings.
QStringList dictSorted(QStringList l) {
    std::sort(l.begin(), l.end(), dictLess);
    l.erase(std::unique(l.begin(), l.end()), l.end());
    return l;
}
// Orders by QString's code order and keeps repeats; it is used where only the set of forms matters
// and repeats are checked on their own.
QStringList plainSorted(QStringList l) {
    std::sort(l.begin(), l.end());
    return l;
}

// Splits at single spaces and skips empty pieces, so double blanks add nothing and an empty text
// gives an empty list.
QStringList words(const char* utf8) { return u8s(utf8).split(u' ', Qt::SkipEmptyParts); }

// The forms of a stem with an ending table; "-" is the empty ending and
// "ПО+АЛ" a form with its own prefix.
QStringList inflect(const QString& stem, const char* table) {
    QStringList forms;
    for (const QString& item : words(table)) {
        // An item without '+' is only an ending; for example, inflect("ДЕЛ", "АТЬ ПО+АЛ") gives
        // ДЕЛАТЬ and ПОДЕЛАЛ.
        const qsizetype plus = item.indexOf(u'+');
        const QString prefix = plus < 0 ? QString() : item.left(plus);
        QString ending = plus < 0 ? item : item.mid(plus + 1);
        // The "-" test runs after the prefix is split off, so "ПО+-" gives the prefix followed by
        // the bare stem.
        if (ending == u"-"_s) ending.clear();
        forms << prefix + stem + ending;
    }
    return forms;
}

// Ten endings, the first of them empty: СТОЛ gives СТОЛ, СТОЛА, … СТОЛАХ.
const char* const kNoun = "- А У ОМ Е Ы ОВ АМ АМИ АХ";
// Eleven endings, none empty, so no adjective form is its bare stem.
const char* const kAdjective = "ЫЙ ОГО ОМУ ЫМ ОМ АЯ ОЙ УЮ ЫЕ ЫХ ЫМИ";

// What a lexicon means: each form gives the union of the forms of every
// lexeme holding it, in dictionary order.
std::map<QString, QStringList> lexiconMeaning(const std::vector<QStringList>& lexemes) {
    // Every form appends its whole lexeme, so a form held by two lexemes collects both of them,
    // and a form listed twice in one lexeme collects that lexeme twice; dictSorted then removes
    // the repeats. For example, СТАЛИ collects 3 + 6 forms, and dropping the second СТАЛИ leaves
    // 8. The map's keys follow QString order, which only affects the order in which failures are
    // reported.
    std::map<QString, QStringList> m;
    for (const QStringList& l : lexemes)
        for (const QString& f : l) m[f] << l;
    for (auto& [form, forms] : m) forms = dictSorted(forms);
    return m;
}

// Every form of the lexicon is looked up; the first few differences are shown.
void expectLexiconMeaning(const TphpMorphy& phm, const std::vector<QStringList>& lexemes) {
    // Every difference is counted, but ++wrong runs only when a lookup differs, and only the first
    // five differences are printed; the total is reported at the end.
    int wrong = 0;
    for (const auto& [form, expected] : lexiconMeaning(lexemes)) {
        const QStringList got = phm.GetAllMorphs(form);
        if (got != expected && ++wrong <= 5)
            ADD_FAILURE() << "GetAllMorphs(" << form.toStdString() << ")\n  expected: "
                          << expected.join(u' ').toStdString() << "\n  actual:   " << got.join(u' ').toStdString();
    }
    EXPECT_EQ(wrong, 0) << "forms whose lookup differs from the lexicon";
}

// The optional except name leaves one file out, which gives a dictionary with a missing file.
// mkpath creates nested target folders.
void copyDictionary(const QString& from, const QString& to, const QString& except = {}) {
    QDir().mkpath(to);
    for (const char* name : kDictFiles) {
        const QString n = QLatin1String(name);
        if (n == except) continue;
        // As a gtest assertion inside a void helper, ASSERT_TRUE records the failure and leaves
        // only this helper, not the calling test.
        ASSERT_TRUE(QFile::copy(file(from, n), file(to, n))) << name;
    }
}

// Reads bytes 20 to 23 of an automaton file as a little-endian unsigned number, which the tests
// use as the start of the annotation area; for example, the bytes 10 02 00 00 give 0x210 = 528.
quint32 headerAnnotOffset(const QByteArray& automaton) {
    const auto* p = reinterpret_cast<const uchar*>(automaton.constData()) + 20;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// --- the helpers of the file format ---

QByteArray cp(const char* utf8) { return toCp1251(u8s(utf8)); }

// substr of PHP 8, written from its manual.
QByteArray phpModel(const QByteArray& s, int start, int len) {
    // Negative starts count from the end and are clamped to 0: for "абвгд", start -9 becomes 0. A
    // start past the size gives nothing.
    const int n = int(s.size());
    if (start < 0) start = std::max(0, n + start);
    if (start > n) return {};
    // A negative length ends that many bytes before the end: for start 2 and length -3 on five
    // bytes, count = (5 - 3) - 2 = 0, which gives the empty result.
    int count = len >= 0 ? std::min(len, n - start) : (n + len) - start;
    if (count <= 0) return {};
    return s.mid(start, count);
}

// Hand-picked cases for phpsubstr, each labelled with the boundary it covers; each letter is one
// byte in cp1251, so positions count letters.
TEST(MorphHelpers, PhpsubstrKnownCases) {
    struct Case {
        const char* s;
        int start, len;
        const char* expected;
        const char* label;
    } cases[] = {
        {"абвгд", 1, -1, "бвг", "inner part"},
        {"абвгд", -2, 2, "гд", "last two"},
        {"абвгд", -1, 5, "д", "negative start, length past the end"},
        {"абвгд", -9, 2, "аб", "negative start before the beginning"},
        {"абвгд", 5, 1, "", "start at the end"},
        {"абвгд", 7, 1, "", "start past the end"},
        {"абвгд", 0, 99, "абвгд", "length past the end"},
        {"абвгд", 2, -9, "", "negative length past the start"},
        {"абвгд", 2, -3, "", "negative length ending at the start"},
        {"абвгд", 0, 0, "", "zero length"},
        {"", 0, 3, "", "empty string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(phpsubstr(cp(c.s), c.start, c.len), cp(c.expected));
    }
}

// Compares every start and length from -10 to 10 on prefixes of 0 to 7 letters, 8 × 21 × 21 = 3528
// calls, against phpModel. ASSERT stops at the first disagreement so that one fault does not print
// thousands of lines.
TEST(MorphHelpers, PhpsubstrAgreesWithPhpOnEveryStartAndLength) {
    const QByteArray all = cp("абвгдеж");
    for (int n = 0; n <= all.size(); ++n) {
        const QByteArray s = all.left(n);
        for (int start = -10; start <= 10; ++start)
            for (int len = -10; len <= 10; ++len)
                ASSERT_EQ(phpsubstr(s, start, len), phpModel(s, start, len))
                    << "size " << n << " start " << start << " len " << len;
    }
}

// The cases require the separator to be matched from the left, each match to consume its bytes,
// and zero bytes left inside a piece to be removed from it.
TEST(MorphHelpers, ExplodeSplitsLeftToRightAndDropsZeros) {
    // The size must be given explicitly, because the char* constructor would stop at the first
    // zero byte.
    const QByteArray zz("\0\0", 2);
    struct Case {
        QByteArray separator, s;
        QList<QByteArray> expected;
        const char* label;
    } cases[] = {
        {zz, QByteArray("ab\0\0cd", 6), {"ab", "cd"}, "two pieces"},
        {zz, QByteArray("a\0\0\0b", 5), {"a", "b"}, "three zeros: the first two separate, the third is dropped"},
        {zz, QByteArray("a\0b", 3), {"ab"}, "a single zero stays in the piece and is dropped"},
        {zz, QByteArray("\0\0\0\0", 4), {"", "", ""}, "two separators"},
        {zz, QByteArray("\0\0", 2), {"", ""}, "only a separator"},
        {zz, QByteArray(), {""}, "empty text"},
        {zz, QByteArray("\0", 1), {""}, "a lone zero is an empty piece"},
        {zz, QByteArray("\0\0\0\0a\0\0", 7), {"", "", "a", ""}, "empty prefix and ending pairs"},
        {QByteArray("--"), QByteArray("x--y---z"), {"x", "y", "-z"}, "other separators, left to right"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(explode(c.separator, c.s), c.expected);
    }
}

// The cases require the prefix to be the first cplen bytes and the base to be what remains after
// cplen + plen bytes, minus the last flen bytes. For example, ПЕРЕПОДЕЛАЛ with 4, 2, 1 gives
// prefix ПЕРЕ and base ДЕЛА. Any length past the word empties the base.
TEST(MorphHelpers, GetBaseAndPrefix) {
    struct Case {
        const char* word;
        int cplen, plen, flen;
        const char* base;
        const char* prefix;
        const char* label;
    } cases[] = {
        {"СТОЛАМИ", 0, 0, 3, "СТОЛ", "", "ending only"},
        {"ПОДЕЛАЛ", 0, 2, 1, "ДЕЛА", "", "own prefix and ending"},
        {"НАИЛУЧШИЙ", 0, 3, 0, "ЛУЧШИЙ", "", "own prefix, no ending"},
        {"ПЕРЕПОДЕЛАЛ", 4, 2, 1, "ДЕЛА", "ПЕРЕ", "common prefix is kept as the prefix"},
        {"ПЕРЕДЕЛ", 4, 0, 0, "ДЕЛ", "ПЕРЕ", "common prefix, no ending"},
        {"СТОЛ", 0, 0, 0, "СТОЛ", "", "whole word"},
        {"ЛУЧШЕ", 0, 0, 5, "", "", "ending is the whole word"},
        {"ДО", 0, 0, 5, "", "", "ending longer than the word"},
        {"ДО", 3, 0, 0, "", "ДО", "common prefix longer than the word"},
        {"ДОМ", 0, 5, 0, "", "", "own prefix longer than the word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TBaseAndPrefix r = GetBaseAndPrefix(cp(c.word), c.cplen, c.plen, c.flen);
        EXPECT_EQ(r.base, cp(c.base));
        EXPECT_EQ(r.prefix, cp(c.prefix));
    }
}

// --- a small hand-made dictionary ---

std::vector<QStringList> smallLexicon() {
    // Built anew on each call and the same each time, so the suite's compile and the tests'
    // expectations agree. The hand-written lines cover a homonym (СТАЛИ), Ё, НАИ and ПО forms,
    // suppletion and a hyphen.
    std::vector<QStringList> l;
    for (const char* stem : {"СТОЛ", "ЗАВОД", "НАРОД", "ПАРОХОД"}) l.push_back(inflect(u8s(stem), kNoun));
    for (const char* stem : {"НОВ", "СТАР"}) l.push_back(inflect(u8s(stem), kAdjective));
    for (const char* line : {
             "ДОМ ДОМА ДОМУ ДОМОМ ДОМЕ ДОМОВ ДОМАМ ДОМАМИ ДОМАХ",
             "ОГОНЬ ОГНЯ ОГНЮ ОГНЁМ ОГНЕ ОГНИ ОГНЕЙ ОГНЯМ ОГНЯМИ ОГНЯХ",
             "ЁЛКА ЁЛКИ ЁЛКЕ ЁЛКУ ЁЛКОЙ ЁЛОК ЁЛКАМ ЁЛКАМИ ЁЛКАХ",
             "СТАЛЬ СТАЛИ СТАЛЬЮ",
             "СТАТЬ СТАНУ СТАНЕТ СТАЛ СТАЛА СТАЛИ",
             "ЛУЧШИЙ ЛУЧШЕГО ЛУЧШЕМУ ЛУЧШАЯ НАИЛУЧШИЙ НАИЛУЧШЕГО НАИЛУЧШАЯ",
             "ХОРОШИЙ ХОРОШЕГО ХОРОШАЯ ЛУЧШЕ ПОЛУЧШЕ",
             "ДЕЛАТЬ ДЕЛАЮ ДЕЛАЛ ДЕЛАЛА ПОДЕЛАТЬ ПОДЕЛАЮ ПОДЕЛАЛ",
             "КТО-ТО КОГО-ТО КОМУ-ТО КЕМ-ТО",
         })
        l.push_back(words(line));
    return l;
}

// The lexeme whose lemma is given.
QStringList lexemeOf(const std::vector<QStringList>& lexicon, const QString& lemma) {
    // The first form of a lexeme counts as its lemma. A missing lemma records a failure and
    // returns an empty list, so the calling test goes on.
    for (const QStringList& l : lexicon)
        if (l.first() == lemma) return l;
    ADD_FAILURE() << "no lexeme " << lemma.toStdString();
    return {};
}

// The dictionary is compiled once for the suite and shared by its tests, so no test may change the
// files in folder(); the damage tests work on copies in their own temporary folders.
class MorphSmall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        s_report = CompileMorphology(smallLexicon(), folder());
        s_phm = std::make_unique<TphpMorphy>(folder());
    }
    static void TearDownTestSuite() {
        // The reader is destroyed before the temporary folder that holds its files is removed.
        s_phm.reset();
        s_dir.reset();
    }
    // The dictionary lives in the "morph" subfolder, the layout InitMorphology expects under a
    // data folder.
    static QString folder() { return file(s_dir->path(), u"morph"_s); }

    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<TphpMorphy> s_phm;
    // The report of the suite's single compile, kept for CompileReportCountsTheLexicon.
    static TMorphCompileReport s_report;
};
std::unique_ptr<QTemporaryDir> MorphSmall::s_dir;
std::unique_ptr<TphpMorphy> MorphSmall::s_phm;
TMorphCompileReport MorphSmall::s_report;

TEST_F(MorphSmall, EveryFormGivesTheFormsOfItsLexemes) { expectLexiconMeaning(*s_phm, smallLexicon()); }

TEST_F(MorphSmall, KnownWords) {
    const std::vector<QStringList> lexicon = smallLexicon();
    struct Case {
        const char* word;
        const char* lemmas;
        const char* label;
    } cases[] = {
        {"СТАЛИ", "СТАЛЬ СТАТЬ", "a homonym gives both lexemes"},
        {"ОГНЁМ", "ОГОНЬ", "Ё inside a form"},
        {"ЁЛКАМИ", "ЁЛКА", "Ё as the first letter"},
        {"НАИЛУЧШЕГО", "ЛУЧШИЙ", "a form with НАИ"},
        {"ЛУЧШИЙ", "ЛУЧШИЙ", "the lemma of a lexeme with НАИ forms"},
        {"ЛУЧШЕ", "ХОРОШИЙ", "a suppletive form that also begins ЛУЧШЕГО"},
        {"ПОЛУЧШЕ", "ХОРОШИЙ", "a suppletive form with ПО"},
        {"ПОДЕЛАЮ", "ДЕЛАТЬ", "a form with ПО"},
        {"КОМУ-ТО", "КТО-ТО", "a hyphen inside"},
        {"ДОМ", "ДОМ", "a word that begins other words"},
        {"СТОЛ", "СТОЛ", "a form with the empty ending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QStringList expected;
        // Whole lexemes are collected by lemma and then sorted without repeats: for СТАЛИ, the 3
        // forms of СТАЛЬ and the 6 of СТАТЬ give 8 forms.
        for (const QString& lemma : words(c.lemmas)) expected << lexemeOf(lexicon, lemma);
        EXPECT_EQ(s_phm->GetAllMorphs(u8s(c.word)), dictSorted(expected));
        EXPECT_TRUE(s_phm->isDictionaryWord(u8s(c.word)));
    }
}

TEST_F(MorphSmall, FormsComeInDictionaryOrderWithYoAfterYe) {
    // ОГНЁМ comes right after ОГНЕЙ because Ё ranks after Е, and ОГОНЬ comes last because О ranks
    // after Н at the fourth letter.
    EXPECT_EQ(s_phm->GetAllMorphs(u8s("ОГНЯ")),
              words("ОГНЕ ОГНЕЙ ОГНЁМ ОГНИ ОГНЮ ОГНЯ ОГНЯМ ОГНЯМИ ОГНЯХ ОГОНЬ"));
}

TEST_F(MorphSmall, BeginningsOfWordsGetNothing) {
    // Each word begins a stored form but is no form itself; the lookup gives nothing, and
    // prediction does not fill in forms either.
    for (const char* w : {"ДО", "ДЕЛА", "ПОДЕЛА", "НАИЛУЧ", "ЛУЧШ", "С", "ОГН", "Ё"}) {
        SCOPED_TRACE(w);
        EXPECT_EQ(s_phm->GetAllMorphs(u8s(w)), QStringList());
        EXPECT_FALSE(s_phm->isDictionaryWord(u8s(w)));
        // When nothing is found, the query list is just the word in upper case.
        EXPECT_EQ(GetMorphListForWord(s_phm.get(), u8s(w).toLower()), QStringList{u8s(w)});
    }
}

// Prediction is checked loosely: required and forbidden forms, a base that every form contains,
// dictionary order without repeats, and that the word is not a dictionary word.
TEST_F(MorphSmall, UnknownWordsArePredictedFromTheirEnding) {
    struct Case {
        const char* word;
        const char* base;     // every predicted form holds it
        const char* present;  // some of the forms
        const char* absent;
        const char* label;
    } cases[] = {
        {"КОМОД", "КОМОД", "КОМОД КОМОДА КОМОДЫ КОМОДОВ КОМОДАМИ", "", "a noun like ЗАВОД"},
        {"КОМОДАМИ", "КОМОД", "КОМОД КОМОДА КОМОДУ КОМОДОВ КОМОДАМИ", "КОМОДАМИАМИ", "a plural form of a new noun"},
        {"ЗЕЛЁНЫЙ", "ЗЕЛЁН", "ЗЕЛЁНЫЙ ЗЕЛЁНОГО ЗЕЛЁНАЯ ЗЕЛЁНЫМИ", "", "an adjective with Ё in its stem"},
        // The walk of the dictionary fails only at the last letter: СТОЛЫ is
        // a word, СТОЛЫЙ is not, so it is predicted like НОВЫЙ.
        {"СТОЛЫЙ", "СТОЛ", "СТОЛЫЙ СТОЛОГО СТОЛЫМИ СТОЛУЮ", "СТОЛА СТОЛАМИ СТОЛОВ СТОЛУ", "one letter past a word"},
        {"ДОМАМИЙ", "ДОМАМ", "", "ДОМАМИ ДОМАХ ДОМОВ", "one letter past a form that ends no other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList got = s_phm->GetAllMorphs(u8s(c.word));
        for (const QString& f : words(c.present)) EXPECT_TRUE(got.contains(f)) << f.toStdString();
        for (const QString& f : words(c.absent)) EXPECT_FALSE(got.contains(f)) << f.toStdString();
        // Every predicted form must contain the base; for example, each form predicted for
        // КОМОДАМИ must contain КОМОД.
        for (const QString& f : got) EXPECT_TRUE(f.contains(u8s(c.base))) << f.toStdString();
        EXPECT_EQ(got, dictSorted(got)) << "sorted, without repeats";
        EXPECT_FALSE(s_phm->isDictionaryWord(u8s(c.word)));
    }
}

TEST_F(MorphSmall, PredictionOfANewNounGivesExactlyTheNounTable) {
    // The lexicon's only words ending in -ОД and -ОДАМИ are nouns of one table.
    EXPECT_EQ(s_phm->GetAllMorphs(u8s("КОМОДАМИ")), dictSorted(inflect(u8s("КОМОД"), kNoun)));
    // СТОЛЫЙ must get the whole adjective table on stem СТОЛ, all 11 forms, and no noun forms of
    // СТОЛ.
    EXPECT_EQ(s_phm->GetAllMorphs(u8s("СТОЛЫЙ")), dictSorted(inflect(u8s("СТОЛ"), kAdjective)));
}

TEST_F(MorphSmall, MorphListForQueryWords) {
    const QStringList fire = lexemeOf(smallLexicon(), u8s("ОГОНЬ"));
    // Builds the expected list with each form of ОГОНЬ wrapped in the given bracket strings.
    auto wrapped = [&](const char* l, const char* r) {
        QStringList out;
        for (const QString& f : fire) out << u8s(l) + f + u8s(r);
        return out;
    };
    struct Case {
        const char* word;
        QStringList expected;
        const char* label;
    } cases[] = {
        {"[огонь]", wrapped("[", "]"), "both brackets wrap every form"},
        {"[огнём", wrapped("[", ""), "a left bracket alone"},
        {"оГоНь", fire, "upper-cased before the lookup"},
        {"огонь]", {u8s("ОГОНЬ]")}, "a right bracket without a left one is part of the word"},
        {"ъъъ", {u8s("ЪЪЪ")}, "neither known nor predictable"},
        {"xyz", {u8s("XYZ")}, "Latin letters"},
        {"日本", {u8s("日本")}, "outside the 8-bit code page"},
        {"[]", {u8s("[]")}, "brackets around nothing"},
        {"", {u8s("")}, "empty word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QStringList got = GetMorphListForWord(s_phm.get(), u8s(c.word));
        // Both sides are sorted so that order does not matter here; repeats are checked on the
        // next line and order is checked once, after the loop.
        EXPECT_EQ(plainSorted(got), plainSorted(c.expected));
        // A set smaller than the list would mean that a form appears twice.
        EXPECT_EQ(QSet<QString>(got.begin(), got.end()).size(), got.size()) << "repeats";
    }
    EXPECT_EQ(GetMorphListForWord(s_phm.get(), u8s("оГоНь")), dictSorted(fire)) << "in dictionary order";
}

TEST_F(MorphSmall, MorphListWithoutDictionaryIsTheWordAlone) {
    // Without a dictionary, the word is only upper-cased, and brackets stay part of it.
    EXPECT_EQ(GetMorphListForWord(nullptr, u8s("огонь")), QStringList{u8s("ОГОНЬ")});
    EXPECT_EQ(GetMorphListForWord(nullptr, u8s("[огонь]")), QStringList{u8s("[ОГОНЬ]")});
    EXPECT_EQ(GetMorphListForWord(nullptr, u8s("[огонь")), QStringList{u8s("[ОГОНЬ")});
}

TEST_F(MorphSmall, CompileReportCountsTheLexicon) {
    const std::vector<QStringList> lexicon = smallLexicon();
    EXPECT_EQ(s_report.lexemes, qint64(lexicon.size()));
    // forms counts distinct strings, the keys of the lexicon's meaning, so a form held by several
    // lexemes counts once.
    EXPECT_EQ(s_report.forms, qint64(lexiconMeaning(lexicon).size()));
    EXPECT_EQ(s_report.skippedForms, 0);
    EXPECT_EQ(s_report.files.size(), 4);
}

TEST_F(MorphSmall, InitMorphologyReadsTheMorphFolderOfTheDataFolder) {
    // InitMorphology takes the data folder, not the morph folder, and must give the same answers
    // as the suite's reader.
    const auto phm = InitMorphology(s_dir->path());
    ASSERT_TRUE(phm);
    EXPECT_EQ(phm->GetAllMorphs(u8s("СТАЛИ")), s_phm->GetAllMorphs(u8s("СТАЛИ")));
    QTemporaryDir empty;
    // A folder without a morph dictionary must throw EFileError.
    EXPECT_THROW(InitMorphology(empty.path()), EFileError);
}

// --- damaged and missing files ---

TEST_F(MorphSmall, AMissingFileIsAFileErrorNamingIt) {
    for (const char* name : kDictFiles) {
        SCOPED_TRACE(name);
        QTemporaryDir tmp;
        // Copies the dictionary without one file, so the constructor must fail and name that file;
        // if it returns, the test fails.
        copyDictionary(folder(), tmp.path(), QLatin1String(name));
        try {
            TphpMorphy phm(tmp.path());
            ADD_FAILURE() << "no error";
        } catch (const EFileError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(name))) << e.message().toStdString();
        }
    }
}

// Either the reader refuses the file at once or the lookup that needs the
// missing part fails; in both cases with an error naming the file.
TEST_F(MorphSmall, TruncatedFilesGiveErrorsNamingThem) {
    // The truncation sizes below are derived from the compiled headers, so they follow the
    // dictionary's actual layout.
    const quint32 commonAnnot = headerAnnotOffset(readAll(file(folder(), u"common_aut.ru_ru.bin"_s)));
    const quint32 predictAnnot = headerAnnotOffset(readAll(file(folder(), u"predict_aut.ru_ru.bin"_s)));
    struct Case {
        const char* name;
        qint64 size;
        const char* word;
        const char* label;
    } cases[] = {
        {"common_aut.ru_ru.bin", commonAnnot + 1, "СТОЛ", "annotation area cut off"},
        {"common_aut.ru_ru.bin", 1024 + 4 * qint64(TphpMorphy::kCommonRoot >> 10), "СТОЛ", "cells cut before the root"},
        {"common_aut.ru_ru.bin", 1024, "СТОЛ", "header only"},
        {"common_aut.ru_ru.bin", 100, "СТОЛ", "half a header block"},
        {"common_aut.ru_ru.bin", 0, "СТОЛ", "empty file"},
        {"predict_aut.ru_ru.bin", predictAnnot + 1, "КОМОД", "prediction annotations cut off"},
        {"predict_aut.ru_ru.bin", 1024 + 8, "КОМОД", "prediction cells cut after the root state"},
        {"predict_aut.ru_ru.bin", 0, "КОМОД", "empty prediction file"},
        {"morph_data.ru_ru.bin", 96, "СТОЛ", "paradigms cut off"},
        {"morph_data.ru_ru.bin", 96, "КОМОД", "paradigms cut off, prediction"},
        {"morph_data.ru_ru.bin", 0, "СТОЛ", "empty paradigm file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        copyDictionary(folder(), tmp.path());
        const QString path = file(tmp.path(), QLatin1String(c.name));
        // QFile::resize truncates the copy to the case's size.
        ASSERT_TRUE(QFile::resize(path, c.size));
        try {
            TphpMorphy phm(tmp.path());
            // The lookup is inside the try block because some truncations are noticed only when a
            // lookup reads the missing bytes.
            const QStringList got = phm.GetAllMorphs(u8s(c.word));
            ADD_FAILURE() << "no error; forms: " << got.join(u' ').toStdString();
        } catch (const EVelmarError& e) {
            // EVelmarError is caught, so either the reader's file error or the lookup's read error
            // is accepted, as long as the message names the file.
            EXPECT_TRUE(e.message().contains(QLatin1String(c.name))) << e.message().toStdString();
        }
    }
}

TEST(MorphFiles, DamagedAnnotationBlockIsAReadError) {
    QTemporaryDir src;
    // A one-word dictionary has a single annotation block, so the offsets below stay small and
    // fixed.
    CompileMorphology({words("КОТ")}, src.path());
    const QByteArray common = readAll(file(src.path(), u"common_aut.ru_ru.bin"_s));
    // The only block of the dictionary: after the empty block at 0 and a pad byte.
    const qint64 block = headerAnnotOffset(common) + 2;
    // Checks the block's first byte against the value the label describes, confirming the layout
    // the damage offsets below assume before any bytes are changed.
    ASSERT_EQ(uchar(common.at(block)), 4 + 22 + 4) << "one record and two empty strings";
    {
        // The undamaged dictionary must answer normally, so any error later comes from the damage.
        TphpMorphy phm(src.path());
        ASSERT_EQ(phm.GetAllMorphs(u8s("КОТ")), words("КОТ"));
    }
    struct Case {
        qint64 at;
        QByteArray bytes;
        const char* label;
    } cases[] = {
        {block + 1, QByteArray(4, '\xFF'), "count far beyond the block"},
        {block + 1, QByteArray("\x02\0\0\0", 4), "two records in a block of one"},
        {block, QByteArray(1, '\x02'), "block shorter than its count"},
        {block + 5, QByteArray("\xF0\xFF\xFF\x7F", 4), "paradigm offset past the end"},
        {block + 5 + 16, QByteArray("\xFF\x7F", 2), "affix block past the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        copyDictionary(src.path(), tmp.path());
        QByteArray damaged = common;
        // replace with the same length keeps the file size and every other offset unchanged.
        damaged.replace(c.at, c.bytes.size(), c.bytes);
        writeAll(file(tmp.path(), u"common_aut.ru_ru.bin"_s), damaged);
        // The constructor is outside the try block: these damages must let the file load and fail
        // only at the lookup, with EReadError.
        TphpMorphy phm(tmp.path());
        try {
            const QStringList got = phm.GetAllMorphs(u8s("КОТ"));
            ADD_FAILURE() << "no error; forms: " << got.join(u' ').toStdString();
        } catch (const EReadError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}

// Damaged bytes anywhere in the files: every lookup either answers or
// throws a read error; none crashes or loops.
TEST_F(MorphSmall, RandomlyDamagedFilesNeverCrash) {
    // One folder is reused; each round damages one file and puts the original back afterwards, so
    // damage never builds up.
    QTemporaryDir tmp;
    copyDictionary(folder(), tmp.path());
    const QString names[] = {u"common_aut.ru_ru.bin"_s, u"predict_aut.ru_ru.bin"_s, u"morph_data.ru_ru.bin"_s};
    QByteArray original[3];
    for (int i = 0; i < 3; ++i) original[i] = readAll(file(folder(), names[i]));
    // Where the bytes that lookups read lie: the states placed low, the root
    // state, the annotations; the whole of the two smaller files.
    const qint64 rootCell = 1024 + 4 * qint64(TphpMorphy::kCommonRoot >> 10);
    const qint64 commonAnnot = headerAnnotOffset(original[0]);
    // Damage to the common automaton goes only where lookups read: the first 4096 cells, the 257
    // cells from the root, and the annotations up to the end.
    const std::pair<qint64, qint64> commonRanges[] = {
        {1024, 1024 + 4 * 4096}, {rootCell, rootCell + 4 * 257}, {commonAnnot, original[0].size()}};
    // Dictionary words, unknown words and a beginning of a word, so that lookups go through
    // reading, prediction and the paradigms.
    const QStringList queries =
        words("СТОЛ СТАЛИ НАИЛУЧШЕГО ПОДЕЛАЮ ЛУЧШЕ ОГНЁМ КОМОД КОМОДАМИ СТОЛЫЙ ДО ЪЪЪ ЗЕЛЁНЫЙ КОМУ-ТО");
    // A fixed seed gives the same damage on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    int errors = 0;
    for (int round = 0; round < 300; ++round) {
        // Rounds cycle through the three files, 100 rounds each.
        const int which = round % 3;
        QByteArray damaged = original[which];
        for (int k = 0; k < 6; ++k) {
            qint64 at;
            if (which == 0) {
                const auto& [from, to] = commonRanges[rng() % std::size(commonRanges)];
                // Picks one range, then a byte uniformly within [from, to).
                at = from + qint64(rng() % quint64(to - from));
            } else {
                // The bool (which == 1) counts as 1 or 0: the prediction file skips its first 1024
                // bytes, and the paradigm file may be damaged anywhere.
                at = 1024 * (which == 1) + qint64(rng() % quint64(damaged.size() - 1024 * (which == 1)));
            }
            // A random byte may equal the original, so some of the six changes can leave the file
            // unchanged.
            damaged[at] = char(rng());
        }
        writeAll(file(tmp.path(), names[which]), damaged);
        try {
            // The constructor may throw EFileError, and each lookup may throw EReadError; any
            // other exception, crash or hang fails the test.
            const TphpMorphy phm(tmp.path());
            for (const QString& q : queries) {
                try {
                    phm.GetAllMorphs(q);
                } catch (const EReadError&) {
                    ++errors;
                }
            }
        } catch (const EFileError&) {
            ++errors;
        }
        writeAll(file(tmp.path(), names[which]), original[which]);
    }
    // At least one error must occur, which shows that the chosen ranges are ones lookups actually
    // read.
    EXPECT_GT(errors, 0) << "the damage never reached a lookup";
}

// --- compiling ---

TEST(MorphCompile, LexiconsWithoutWordsAreRefused) {
    // Each lexicon has no form that can be stored, so compiling must throw instead of writing an
    // empty dictionary.
    struct Case {
        std::vector<QStringList> lexemes;
        const char* label;
    } cases[] = {
        {{}, "no lexeme"},
        {{QStringList()}, "an empty lexeme"},
        {{QStringList{u""_s}}, "an empty form"},
        {{QStringList{u8s("日本")}, QStringList{u8s("東京 京都")}}, "no form in the 8-bit code page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        EXPECT_THROW(CompileMorphology(c.lexemes, tmp.path()), EVelmarError);
    }
}

TEST(MorphCompile, FormsItCannotStoreAreSkipped) {
    QTemporaryDir tmp;
    // The nested folders a/b do not exist yet; CompileMorphology must create them.
    const QString out = file(tmp.path(), u"a/b/morph"_s);  // created on the way
    const TMorphCompileReport r = CompileMorphology(
        {QStringList{u8s("СТОЛ"), u8s("日本"), u8s("СТОЛА"), u8s("ДВА СЛОВА")}, QStringList{u8s("東京")}}, out);
    // Forms outside cp1251 and forms with a blank are skipped: the first lexeme keeps 2 of its 4
    // forms, and the second loses its only form and is dropped, which gives 1 lexeme and 3 skipped
    // forms.
    EXPECT_EQ(r.lexemes, 1);
    EXPECT_EQ(r.forms, 2);
    EXPECT_EQ(r.skippedForms, 3);
    TphpMorphy phm(out);
    EXPECT_EQ(phm.GetAllMorphs(u8s("СТОЛА")), words("СТОЛ СТОЛА"));
}

TEST(MorphCompile, EmptyStringsInALexemeAreNotWords) {
    QTemporaryDir tmp;
    // An empty string among the forms is ignored, so the lexeme keeps only its two words.
    CompileMorphology({QStringList{u""_s, u8s("СТОЛ"), u8s("СТОЛА")}}, tmp.path());
    TphpMorphy phm(tmp.path());
    EXPECT_EQ(phm.GetAllMorphs(u8s("СТОЛ")), words("СТОЛ СТОЛА"));
    EXPECT_EQ(phm.GetAllMorphs(QString()), QStringList());
    EXPECT_FALSE(phm.isDictionaryWord(QString()));
}

TEST(MorphCompile, LowerCaseInputIsStoredInUpperCase) {
    QTemporaryDir tmp;
    // Lower-case and mixed-case forms are upper-cased, with ё becoming Ё.
    CompileMorphology({QStringList{u8s("ёлка"), u8s("Ёлки")}}, tmp.path());
    TphpMorphy phm(tmp.path());
    EXPECT_EQ(phm.GetAllMorphs(u8s("ЁЛКИ")), words("ЁЛКА ЁЛКИ"));
}

// Forms near the longest the compiler takes: long endings make prediction
// blocks too large for one byte of length, long shared forms a long union.
TEST(MorphCompile, LongFormsRoundTrip) {
    // The longest noun form is 190 + 4 = 194 letters.
    const QString longStem = QString(190, u'Д');
    std::vector<QStringList> lexicon{inflect(longStem, kNoun), inflect(u8s("СТОЛ"), kNoun)};
    const QString shared = QString(200, u'Ж');
    // Twelve lexemes of 151 to 162 letters share one 200-letter form, so that form's union has 24
    // + 1 = 25 long forms.
    for (int i = 0; i < 12; ++i)
        lexicon.push_back(QStringList{QString(150 + i, u'Л') + u8s("А"), QString(150 + i, u'Л') + u8s("Ы"), shared});
    // This lexeme's second form is its first plus an 80-letter ending, 200 letters in all.
    lexicon.push_back(QStringList{QString(120, u'Б'), QString(120, u'Б') + QString(80, u'Г')});  // long ending
    QTemporaryDir tmp;
    CompileMorphology(lexicon, tmp.path());
    TphpMorphy phm(tmp.path());
    expectLexiconMeaning(phm, lexicon);
    // Unknown long words must not throw, and any prediction they get must include the word itself.
    for (const QString& w : {QString(150, u'Ж') + u8s("ДАМИ"), QString(300, u'Г'), u8s("КОМОДАМИ")}) {
        const QStringList got = phm.GetAllMorphs(w);
        EXPECT_TRUE(got.isEmpty() || got.contains(w)) << got.join(u' ').toStdString();
    }
}

// A form of hundreds of lexemes needs a union paradigm larger than one affix
// block can hold.
TEST(MorphCompile, FormOfHundredsOfLexemesGivesTheWholeUnion) {
    // The fixed seed makes the 700 stems the same on every run.
    std::mt19937 rng(7);
    const QString letters = u8s("АБВГДЕЁИКЛМНОПРСТУ");
    std::set<QString> stems;
    // Stems are distinct and all six letters long, so their first six letters tell them apart and
    // no two lexemes share a table form.
    while (stems.size() < 700) {
        QString s;
        for (int k = 0; k < 6; ++k) s += letters[int(rng() % letters.size())];
        stems.insert(s);
    }
    std::vector<QStringList> lexicon;
    // Every lexeme also holds ЖЖЖ, and Ж is not among the stem letters.
    for (const QString& s : stems) lexicon.push_back(inflect(s, kNoun) << u8s("ЖЖЖ"));
    QTemporaryDir tmp;
    CompileMorphology(lexicon, tmp.path());
    TphpMorphy phm(tmp.path());
    const auto meaning = lexiconMeaning(lexicon);
    // Guards the size of the union: 700 × 10 table forms plus ЖЖЖ gives 7001.
    ASSERT_GT(meaning.at(u8s("ЖЖЖ")).size(), 7000);
    EXPECT_EQ(phm.GetAllMorphs(u8s("ЖЖЖ")), meaning.at(u8s("ЖЖЖ")));
    expectLexiconMeaning(phm, lexicon);
}

// --- a random lexicon against the meaning of lexicons ---

struct RandomLexicon {
    // The lexicon, including its deliberate repeats and homonyms.
    std::vector<QStringList> lexemes;
    // count is the minimum number of lexemes that hold the form; more may hold it.
    std::vector<std::pair<QString, int>> hubs;  // a shared form and how many lexemes hold it
};

// Every random choice goes through one generator, so one seed always gives the same lexicon and
// the same compiled layout.
RandomLexicon makeRandomLexicon(quint32 seed, int size = 400) {
    std::mt19937 rng(seed);
    auto pick = [&](size_t n) { return size_t(rng() % n); };
    const QString letters = u8s("АБВДЕЁИКЛМНОПРСТУ");
    const char* const tables[] = {
        kNoun,
        "А Ы Е У ОЙ АМ АМИ АХ",
        "ЫЙ ОГО ОМУ АЯ ЫЕ НАИ+ЫЙ НАИ+ОГО НАИ+АЯ",
        "АТЬ АЮ АЛ АЛА ПО+АТЬ ПО+АЛ ПО+АЛА",
        "Ь Я Ю ЕМ И ЕЙ ЯМ ЯМИ",
        "- Ы",
        "ЁК КА КУ КОЙ",
        "ПО+-",
    };
    RandomLexicon r;
    for (int i = 0; i < size; ++i) {
        QString stem;
        // One stem in ten starts with ПО and one in ten with НАИ, so stems collide with the
        // tables' ПО+ and НАИ+ forms.
        const size_t head = pick(10);
        if (head == 0) stem = u8s("ПО");
        if (head == 1) stem = u8s("НАИ");
        const size_t len = 1 + pick(5);
        for (size_t k = 0; k < len; ++k) stem += letters[qsizetype(pick(size_t(letters.size())))];
        QStringList forms = inflect(stem, tables[pick(std::size(tables))]);
        // One lexeme in eight keeps only its first form.
        if (pick(8) == 0) forms = forms.mid(0, 1);  // a lexeme of one form
        forms.removeDuplicates();
        r.lexemes.push_back(forms);
    }
    // Lexeme 3 is added again, so its forms are held by two identical lexemes.
    r.lexemes.push_back(r.lexemes[3]);  // the same lexeme twice
    // Lexeme 5 lists its first form twice; lexiconMeaning and the reader must both drop the
    // repeat.
    r.lexemes[5] << r.lexemes[5][0];     // a form twice in its lexeme
    // Homonyms: a form of one lexeme put into another.
    for (int i = 0; i < 40; ++i) {
        // to and from may be the same lexeme; then the form is already present and nothing is
        // inserted.
        QStringList& to = r.lexemes[pick(r.lexemes.size())];
        const QStringList& from = r.lexemes[pick(r.lexemes.size())];
        const QString f = from[qsizetype(pick(size_t(from.size())))];
        // The form is inserted at a random position, including the end, so forms are not always in
        // table order.
        if (!to.contains(f)) to.insert(qsizetype(pick(size_t(to.size()) + 1)), f);
    }
    // Forms shared by many lexemes; Ж is not among the stems' letters.
    const std::pair<QString, int> hubs[] = {
        {u8s("ЖЖ"), 9}, {u8s("ЖЖЖ"), 10}, {u8s("ЖЖЖЖ"), 14}, {r.lexemes[0][0], 12}};
    for (const auto& [form, count] : hubs) {
        std::set<size_t> chosen;
        // Lexemes that already hold the form count toward count, so fewer lexemes, or none, get
        // the form added.
        for (const QStringList& l : r.lexemes)
            if (l.contains(form)) chosen.insert(size_t(&l - r.lexemes.data()));
        while (int(chosen.size()) < count) {
            const size_t i = pick(r.lexemes.size());
            // insert(...).second is true only for a newly chosen index, so each chosen lexeme gets
            // the form once.
            if (chosen.insert(i).second) r.lexemes[i] << form;
        }
        r.hubs.emplace_back(form, count);
    }
    return r;
}

// The random lexicon is compiled once for the suite into the temporary folder itself, not a morph
// subfolder, and its tests only read the dictionary.
class MorphRandom : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // A fixed seed, so the lexicon and any failure can be repeated.
        s_lexicon = makeRandomLexicon(20240611);
        s_dir = std::make_unique<QTemporaryDir>();
        CompileMorphology(s_lexicon.lexemes, s_dir->path());
        s_phm = std::make_unique<TphpMorphy>(s_dir->path());
    }
    static void TearDownTestSuite() {
        s_phm.reset();
        s_dir.reset();
    }

    // Words that are neither forms nor beginnings of forms.
    static QStringList unknownWords(int count) {
        // Holds every form and every beginning of a form, so no word returned is either.
        std::set<QString> known;
        for (const QStringList& l : s_lexicon.lexemes)
            for (const QString& f : l)
                for (qsizetype n = 1; n <= f.size(); ++n) known.insert(f.left(n));
        // A fixed seed makes the word sequence the same on each call, so unknownWords(200) gives
        // the first 200 words of unknownWords(400).
        std::mt19937 rng(99);
        // Also uses Я, Ю, Ь, Ы and Й, which no stem contains.
        const QString letters = u8s("АБВДЕЁИКЛМНОПРСТУЯЮЬЫЙ");
        const QStringList endings = words("А Ы Е У ОЙ АМ АМИ АХ ЫЙ ОГО АЯ АТЬ АЛА Ь ЯМИ ЁК КОЙ ОВ");
        QStringList out;
        while (out.size() < count) {
            QString w;
            const int len = 2 + int(rng() % 5);
            for (int k = 0; k < len; ++k) w += letters[qsizetype(rng() % letters.size())];
            // Each word takes one of three shapes: random letters plus a common ending, a lexicon
            // form plus one letter, or bare random letters.
            switch (rng() % 3) {
            case 0: w += endings[qsizetype(rng() % endings.size())]; break;
            case 1: {  // one letter past a form
                const QStringList& l = s_lexicon.lexemes[rng() % s_lexicon.lexemes.size()];
                w = l[qsizetype(rng() % l.size())] + letters[qsizetype(rng() % letters.size())];
                break;
            }
            default: break;
            }
            // Only known words are rejected, so the same unknown word can appear twice in the
            // result.
            if (!known.count(w)) out << w;
        }
        return out;
    }

    static RandomLexicon s_lexicon;
    static std::unique_ptr<QTemporaryDir> s_dir;
    static std::unique_ptr<TphpMorphy> s_phm;
};
RandomLexicon MorphRandom::s_lexicon;
std::unique_ptr<QTemporaryDir> MorphRandom::s_dir;
std::unique_ptr<TphpMorphy> MorphRandom::s_phm;

TEST_F(MorphRandom, EveryFormGivesTheUnionOfItsLexemes) { expectLexiconMeaning(*s_phm, s_lexicon.lexemes); }

// Each hub form must give the union of every lexeme that holds it.
TEST_F(MorphRandom, FormsOfManyLexemesGiveTheFullUnion) {
    const auto meaning = lexiconMeaning(s_lexicon.lexemes);
    for (const auto& [form, count] : s_lexicon.hubs) {
        SCOPED_TRACE(form.toStdString());
        int holders = 0;
        for (const QStringList& l : s_lexicon.lexemes) holders += l.contains(form);
        ASSERT_GE(holders, count);
        // Guards that the hub is worth checking: the union must be larger than the number of
        // lexemes planted.
        ASSERT_GT(meaning.at(form).size(), count);
        EXPECT_EQ(s_phm->GetAllMorphs(form), meaning.at(form));
    }
}

// Every beginning of a form that is no form itself must give neither forms nor dictionary-word
// status, so prediction must not answer for it.
TEST_F(MorphRandom, BeginningsOfFormsThatAreNoFormsGetNothing) {
    const auto meaning = lexiconMeaning(s_lexicon.lexemes);
    int checked = 0, wrong = 0;
    for (const auto& [form, forms] : meaning) {
        EXPECT_TRUE(s_phm->isDictionaryWord(form)) << form.toStdString();
        for (qsizetype n = 1; n < form.size(); ++n) {
            const QString p = form.left(n);
            if (meaning.count(p)) continue;
            ++checked;
            const QStringList got = s_phm->GetAllMorphs(p);
            if ((!got.isEmpty() || s_phm->isDictionaryWord(p)) && ++wrong <= 5)
                ADD_FAILURE() << p.toStdString() << " gives " << got.join(u' ').toStdString();
        }
    }
    // Guards that enough beginnings were checked for the result to mean something.
    EXPECT_GT(checked, 100);
    EXPECT_EQ(wrong, 0);
}

// Other seeds and a larger lexicon: other automaton layouts.
TEST(MorphRandomSeeds, EveryFormGivesTheUnionOfItsLexemes) {
    // Other seeds and sizes lead to other automaton layouts; 3000 lexemes give a much larger
    // automaton than the suite's 400.
    const struct {
        quint32 seed;
        int size;
    } runs[] = {{1, 150}, {2, 400}, {3, 3000}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.seed);
        const RandomLexicon lexicon = makeRandomLexicon(run.seed, run.size);
        QTemporaryDir tmp;
        CompileMorphology(lexicon.lexemes, tmp.path());
        const TphpMorphy phm(tmp.path());
        expectLexiconMeaning(phm, lexicon.lexemes);
        const auto meaning = lexiconMeaning(lexicon.lexemes);
        int wrong = 0;
        // The same check on beginnings of forms as in MorphRandom, for each run.
        for (const auto& [form, forms] : meaning)
            for (qsizetype n = 1; n < form.size(); ++n)
                if (!meaning.count(form.left(n)) && !phm.GetAllMorphs(form.left(n)).isEmpty()) ++wrong;
        EXPECT_EQ(wrong, 0) << "beginnings of forms that got forms";
    }
}

// A prediction rests on a dictionary form with the same ending, so the
// predicted forms include the word itself.
TEST_F(MorphRandom, PredictionsHoldTheWordItself) {
    // Words that get no prediction are skipped; the test checks only the predictions that are
    // made.
    const QStringList unknown = unknownWords(400);
    int predicted = 0, wrong = 0;
    for (const QString& w : unknown) {
        const QStringList got = s_phm->GetAllMorphs(w);
        if (got.isEmpty()) continue;
        ++predicted;
        // A prediction must contain the word and be in dictionary order without repeats.
        if ((!got.contains(w) || got != dictSorted(got)) && ++wrong <= 5)
            ADD_FAILURE() << w.toStdString() << " gives " << got.join(u' ').toStdString();
    }
    // Guards that the check is not passed just because predictions are rare.
    EXPECT_GT(predicted, 100) << "too few words were predicted for the check to mean anything";
    EXPECT_EQ(wrong, 0);
}

TEST_F(MorphRandom, ThreadsShareOneDictionary) {
    QStringList queries;
    for (const auto& [form, forms] : lexiconMeaning(s_lexicon.lexemes)) queries << form;
    queries << unknownWords(200);
    std::vector<QStringList> expected;
    // Expected answers come from a single thread before any other thread starts.
    for (const QString& q : queries) expected.push_back(s_phm->GetAllMorphs(q));

    constexpr int kThreads = 4;
    // Each thread counts into its own slot, so no counter is written by two threads.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (qsizetype i = 0; i < queries.size(); ++i) {
                    // Each thread walks the queries from a different place.
                    const qsizetype k = (i + t * queries.size() / kThreads) % queries.size();
                    // The thread's start is shifted by t × n / 4: with n = 1000, thread 2 starts
                    // at query 500, so the threads look up different words at the same time.
                    if (s_phm->GetAllMorphs(queries[k]) != expected[size_t(k)]) ++mismatches[size_t(t)];
                }
        });
    // Every thread is joined before the counts are read.
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(mismatches[size_t(t)], 0) << "thread " << t;
}

// --- lexicon files ---

TEST(MorphLexiconFile, ReadLexicon) {
    // The cases require lines to end at CRLF, LF or a lone CR, blanks and tabs to separate words,
    // words to be upper-cased, repeats to be dropped within a line but kept across lines, empty
    // lines to be skipped and a leading byte-order mark to be removed.
    struct Case {
        QByteArray bytes;
        std::vector<QStringList> expected;
        const char* label;
    } cases[] = {
        {u8s("стол стола  столу\r\n\r\nдом дома\n").toUtf8(),
         {words("СТОЛ СТОЛА СТОЛУ"), words("ДОМ ДОМА")},
         "blanks and empty lines"},
        {u8s("стол Стол СТОЛ стола стола").toUtf8(), {words("СТОЛ СТОЛА")}, "repeats in a line dropped"},
        {u8s("стол\nстол").toUtf8(), {words("СТОЛ"), words("СТОЛ")}, "repeats across lines kept"},
        {u8s("  стол стола \rдом").toUtf8(), {words("СТОЛ СТОЛА"), words("ДОМ")}, "a lone CR ends a line"},
        {u8s("ёлка ёлки\r\n   \r\n").toUtf8(), {words("ЁЛКА ЁЛКИ")}, "Ё and a blank line"},
        {u8s("стол\tстола\tстолу").toUtf8(), {words("СТОЛ СТОЛА СТОЛУ")}, "tabs are blanks"},
        {QByteArray("\xEF\xBB\xBF") + u8s("стол стола").toUtf8(), {words("СТОЛ СТОЛА")},
         "a byte-order mark is not part of the first word"},
        {QByteArray(), {}, "empty file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        const QString path = file(tmp.path(), u"lexicon.txt"_s);
        writeAll(path, c.bytes);
        // Each case is written to its own file in a fresh folder.
        EXPECT_EQ(ReadLexicon(path), c.expected);
    }
}

TEST(MorphLexiconFile, CompileMorphologyFileRoundTrip) {
    QTemporaryDir tmp;
    const QString path = file(tmp.path(), u"lexicon.txt"_s);
    writeAll(path, u8s("сталь стали сталью\nстать стану стал стала стали\n").toUtf8());
    const QString out = file(tmp.path(), u"out/morph"_s);
    // The output folder out/morph does not exist yet; compiling must create it.
    const TMorphCompileReport r = CompileMorphologyFile(path, out);
    EXPECT_EQ(r.lexemes, 2);
    TphpMorphy phm(out);
    // СТАЛИ is in both lexemes, so it gives their union in dictionary order: СТАЛ comes before
    // СТАЛА, and Л, Н, Т come in that order.
    EXPECT_EQ(phm.GetAllMorphs(u8s("СТАЛИ")), words("СТАЛ СТАЛА СТАЛИ СТАЛЬ СТАЛЬЮ СТАНУ СТАТЬ"));
    // A missing lexicon file must throw EFileError.
    EXPECT_THROW(CompileMorphologyFile(file(tmp.path(), u"missing.txt"_s), out), EFileError);
}

}  // namespace
}  // namespace velmar
