// The term index: searches answered from it against the plain scan of every
// article on generated corpora (everything a saved search holds must agree),
// its file (round trip, staleness, every truncation and damaged bytes) and
// articles whose text changed after indexing.

#include "common/errors.h"
#include "common/start_gate.h"
#include "corpus/stream.h"
#include "search/engine_fixture.h"
#include "search/morph_compiler.h"
#include "search/morphology.h"
#include "search/reindex.h"
#include "search/search_fixture.h"
#include "search/term_index.h"
#include "search/tokenizer.h"
#include "search/word_chars.h"
#include "search/word_index.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <random>

using namespace Qt::StringLiterals;

// Searches name only the fields they use.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmar {
namespace {

using test::EngineCorpus;
using test::u8s;

const std::vector<QStringList>& lexemes() {
    static const std::vector<QStringList> l = [] {
        std::vector<QStringList> out;
        for (const char* line : {"ОГОНЬ ОГНЯ ОГНЮ ОГНЁМ ОГНЕ ОГНИ ОГНЕЙ ОГНЯМ ОГНЯМИ ОГНЯХ",
                                 "СЕРДЦЕ СЕРДЦА СЕРДЦУ СЕРДЦЕМ СЕРДЦАХ СЕРДЕЦ СЕРДЦАМ",
                                 "МИР МИРА МИРУ МИРОМ МИРЕ МИРЫ МИРОВ МИРАМ",
                                 "СВЕТ СВЕТА СВЕТУ СВЕТОМ СВЕТЕ",
                                 "ПУТЬ ПУТИ ПУТЁМ",
                                 "ГОРЕТЬ ГОРИТ ГОРЯТ ГОРЕЛ ГОРЕЛА ГОРИМ",
                                 "ЧИСТЫЙ ЧИСТОГО ЧИСТОЕ ЧИСТАЯ ЧИСТЫМ",
                                 "ХВОЩ ХВОЩА ХВОЩУ ХВОЩОМ",
                                 "ДОМ ДОМА ДОМУ ДОМОМ ДОМЕ"})
            out.push_back(QString::fromUtf8(line).split(u' '));
        return out;
    }();
    return l;
}

// Article texts with what the stored markup holds: tags, entities, stress
// marks, hyphenated words, numbers, Latin words, punctuation, line breaks.
class TextMaker {
public:
    explicit TextMaker(quint32 seed) : rng(seed) {
        for (const QStringList& l : lexemes()) words += l;
        words += u8s("северо-запад хв&#243;щущее св&#233;т д&#225;ль огоньки сердцевина мирный 1937 1 000 "
                     "abc Light ZZZ xyz9 ёлка ЁЖ о сло<b>во</b> и в на к огонь&nbsp;и мир’а до́ма го\u0301рит")
                     .split(u' ');
    }

    QString text() {
        QString t;
        for (int n = 2 + int(rng() % 40); n > 0; --n) {
            QString w = words[qsizetype(rng() % quint32(words.size()))];
            if (rng() % 3 == 0) w = w.toLower();
            t += w;
            static const char16_t* seps[] = {u" ", u" ", u" ", u", ", u". ", u"\r\n", u" — ", u"(", u") ", u"!", u"\"", u"-"};
            t += QString::fromUtf16(seps[rng() % std::size(seps)]);
        }
        return t;
    }

    // A piece of a word: whole, a beginning, an end or the middle.
    QString piece() {
        QString w = words[qsizetype(rng() % quint32(words.size()))].toLower();
        switch (rng() % 5) {
        case 0: return w.left(1 + qsizetype(rng() % quint32(w.size())));
        case 1: return w.right(1 + qsizetype(rng() % quint32(w.size())));
        case 2: return w.size() > 2 ? w.mid(1, w.size() - 2) : w;
        default: return w;
        }
    }

    QString query() {
        QString q;
        for (int n = 1 + int(rng() % 3); n > 0; --n) {
            QString part = piece();
            switch (rng() % 8) {
            case 0: part = u'[' + part; break;
            case 1: part += u']'; break;
            case 2: part = u'[' + part + u']'; break;
            case 3: part += u'|' + piece(); break;
            case 4: part = u'(' + part + u'/' + piece() + u')'; break;
            case 5: part += u'_' + piece(); break;
            default: break;
            }
            if (!q.isEmpty()) q += rng() % 10 ? u" "_s : u"  "_s;
            q += part;
        }
        if (rng() % 12 == 0) q = u'(' + q + u')';
        if (rng() % 15 == 0) q = u' ' + q;
        return q;
    }

    std::mt19937 rng;
    QStringList words;
};

struct Corpus {
    EngineCorpus c;
    TWordsIndex words;

    explicit Corpus(quint32 seed, int articles) {
        c.addBook(1, "Учение", 1, 1);
        c.addBook(2, "Письма", 2, 3);
        c.addBook(3, "Другая", 3, 2);
        c.addBook(6, "Храм", 6, 4);
        c.corpus.book(1)->bookizd = u"Первый"_s;
        c.corpus.book(2)->bookizd = u"Второй"_s;
        c.corpus.book(3)->bookizd = u"Первый"_s;
        c.params.izdorder = {u"Второй"_s, u"Первый"_s};
        TextMaker m(seed);
        const qint32 bookIds[] = {1, 2, 3, 6};
        for (int id = 1; id <= articles; ++id) {
            const QByteArray t = m.text().toUtf8();
            TZvSearchArticle& a = c.addArticle(id, bookIds[m.rng() % 4], t.constData(), 1 + int(m.rng() % 50));
            if (m.rng() % 5 == 0) a.dtletter = 20000 + m.rng() % 3;
            // Duplicates: some counting by percentage, some by mark, some not
            // at all, some naming articles that do not exist.
            for (int n = int(m.rng() % 4); n > 0; --n) {
                a.duplicateIDs << QString::number(1 + m.rng() % (articles + 5));
                a.duplicatePercs << QString::number(50 + m.rng() % 50);
                a.duplicateMarks << (m.rng() % 4 ? u"0"_s : u"1"_s);
            }
        }
        for (const auto& a : c.corpus.allarticles) ReindexArticle(words, *a, false);
    }
};

struct Search {
    QString all, any, none, phrase, regex;
    QList<qint32> books;
    bool morph = false;
    bool hideDuplicates = false;  // "Не показывать похожие письма", then the list
    bool byDate = false;          // letters sorted by date
};

// Everything a finished search holds, as the saved-search file has it.
QByteArray runAndSave(TLocalData& ld, const TCorpus& corpus, const Search& s, bool& ran) {
    ld.PreSearchInit();
    ld.ClearSearchResults();
    ld.MorphSearch = s.morph;
    ld.SetAllWordsSrch(s.all);
    ld.InitialSrchString = s.all;
    ld.SetAnyWords(s.any);
    ld.SetExceptWords(s.none);
    ld.SetExactPhrase(s.phrase);
    ld.RegExpSearchString = s.regex.trimmed();
    ld.ReadBookIDInformation(s.books.isEmpty() ? corpus.combo2idbook : s.books);
    ran = ld.ExecuteSearchOverContent();
    ld.needtosorttype = s.byDate ? 1 : 0;
    if (s.hideDuplicates) {
        ld.HideDuplicates();
        ld.PutSearchInListBox();
    }
    ld.GetIDWords(ld.SearchAllWordsList);
    ld.ConstructWordVarList();
    TStream f;
    ld.WriteByte(f);
    return f.data();
}

class Differential : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        morphDir = new QTemporaryDir;
        CompileMorphology(lexemes(), morphDir->path() + u"/morph"_s);
        phm = new TphpMorphy(morphDir->path() + u"/morph"_s);
    }
    static void TearDownTestSuite() {
        delete phm;
        delete morphDir;
    }

    // Runs s through the scan and through the index; both must agree on every
    // byte. The index's search object is used again when given, as a search
    // panel uses its own; the scan's is always new.
    void compare(Corpus& k, const Search& s, int& found, TLocalData* reused = nullptr) {
        TLocalData scan(k.c.corpus, k.c.params, &k.words, phm);
        scan.UseTermIndex(nullptr);
        TLocalData fresh(k.c.corpus, k.c.params, &k.words, phm);
        TLocalData& indexed = reused ? *reused : fresh;
        bool ranScan = false, ranIndexed = false;
        const QByteArray expected = runAndSave(scan, k.c.corpus, s, ranScan);
        const QByteArray got = runAndSave(indexed, k.c.corpus, s, ranIndexed);
        ASSERT_TRUE(k.words.terms.ready());
        EXPECT_EQ(ranIndexed, ranScan);
        ASSERT_EQ(indexed.searchresults.size(), scan.searchresults.size())
            << "all: " << s.all.toStdString() << " any: " << s.any.toStdString() << " none: " << s.none.toStdString()
            << " phrase: " << s.phrase.toStdString() << " morph: " << s.morph;
        for (size_t i = 0; i < scan.searchresults.size(); ++i)
            ASSERT_EQ(indexed.searchresults[i]->art_id, scan.searchresults[i]->art_id) << "order, place " << i;
        ASSERT_EQ(got, expected) << "the saved searches differ; all: " << s.all.toStdString() << " regex: " << s.regex.toStdString();
        found += !scan.searchresults.empty();
        hiddenSearches += std::any_of(scan.searchresults.begin(), scan.searchresults.end(),
                                      [](const auto& r) { return r->hidden_as_duplicate; });
    }
    int hiddenSearches = 0;  // searches that hid a duplicate

    static inline QTemporaryDir* morphDir = nullptr;
    static inline TphpMorphy* phm = nullptr;
};

TEST_F(Differential, GeneratedQueriesAgreeWithTheScan) {
    Corpus k(11, 400);
    TextMaker m(12);
    int found = 0, runs = 0;
    TLocalData panel(k.c.corpus, k.c.params, &k.words, phm);
    for (int round = 0; round < 2000; ++round) {
        Search s;
        const quint32 shape = m.rng() % 10;
        if (shape < 6 || m.rng() % 2) s.all = m.query();
        if (shape == 6 || m.rng() % 5 == 0) s.any = m.piece() + u' ' + m.piece();
        if (shape == 7 || m.rng() % 6 == 0) s.none = m.piece();
        if (shape == 8 || m.rng() % 8 == 0) {
            // A stretch of some article's text, or two words.
            const QString& t = k.c.corpus.allarticles[m.rng() % k.c.corpus.allarticles.size()]->parcont1;
            const qsizetype from = qsizetype(m.rng() % quint32(std::max<qsizetype>(1, t.size() - 12)));
            s.phrase = m.rng() % 2 ? t.mid(from, 4 + qsizetype(m.rng() % 12)) : m.piece() + u' ' + m.piece();
        }
        if (shape == 9 && m.rng() % 4 == 0) s.regex = m.piece().toUpper() + u".{0,20}"_s + m.piece().toUpper();
        s.morph = m.rng() % 2;
        if (m.rng() % 3 == 0) s.books = {qint32(1 + m.rng() % 3), 6};
        s.hideDuplicates = m.rng() % 3 == 0;
        s.byDate = m.rng() % 2;
        SCOPED_TRACE(round);
        // Every other search goes through one object used again, as a panel's
        // is; not a search by expression, which leaves the criteria flags of
        // the search before it as they were (a fresh object has none).
        compare(k, s, found, round % 2 && s.regex.isEmpty() ? &panel : nullptr);
        if (HasFatalFailure()) return;
        ++runs;
    }
    EXPECT_GT(found, runs / 4) << "the queries must find something often enough to test";
    EXPECT_GT(hiddenSearches, runs / 20) << "duplicates must be hidden often enough to test";
}

// The twenty queries of `velmar-cli bench search`, with words taken the same
// way: by frequency in the corpus.
TEST_F(Differential, BenchmarkQueriesAgreeWithTheScan) {
    Corpus k(21, 300);
    QHash<QString, int> freq;
    for (const auto& a : k.c.corpus.allarticles)
        for (const QString& w : GetWords(a->parcont1, {.ignore_braces = true}))
            if (w.size() >= 4 && !w.front().isDigit()) ++freq[w];
    std::vector<std::pair<int, QString>> ranked;
    for (auto it = freq.cbegin(); it != freq.cend(); ++it) ranked.emplace_back(-it.value(), it.key());
    std::sort(ranked.begin(), ranked.end());
    auto w = [&](size_t i) { return ranked[std::min(i, ranked.size() - 1)].second.toLower(); };
    const QString phrase = w(0) + u' ' + w(1);
    const std::vector<Search> queries = {
        {w(0)}, {w(40)}, {w(1) + u' ' + w(2)}, {u'[' + w(3) + u']'}, {u'[' + w(4)},
        {w(5) + u'|' + w(6)}, {w(0) + u'_' + w(1)}, {u'(' + w(2) + u'|' + w(3) + u") "_s + w(0)},
        {w(0), {}, {}, {}, {}, {}, true}, {w(40), {}, {}, {}, {}, {}, true},
        {w(1) + u' ' + w(2), {}, {}, {}, {}, {}, true}, {w(5) + u'|' + w(6), {}, {}, {}, {}, {}, true},
        {w(0) + u'_' + w(1), {}, {}, {}, {}, {}, true}, {w(0), w(7) + u' ' + w(8)}, {w(0), {}, w(1)},
        {{}, w(9) + u' ' + w(10)}, {{}, {}, {}, phrase}, {w(0), {}, {}, phrase, {}, {}, true},
        {w(0), {}, {}, {}, w(0).toUpper() + u".{0,40}"_s + w(1).toUpper()},
        {w(2), w(3) + u' ' + w(4), w(5), {}, {}, {}, true},
    };
    int found = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
        SCOPED_TRACE(i);
        compare(k, queries[i], found);
        Search hiding = queries[i];
        hiding.hideDuplicates = true;
        hiding.byDate = i % 2;
        compare(k, hiding, found);
    }
    EXPECT_GE(found, 30);
    EXPECT_GT(hiddenSearches, 5);
}

TEST_F(Differential, ChangedAddedAndRemovedArticlesAreCheckedAgainstTheirText) {
    Corpus k(31, 200);
    TextMaker m(32);
    int found = 0;
    compare(k, {u8s("огонь")}, found);  // builds the index
    auto& list = k.c.corpus.allarticles;
    // A few texts replaced, one article appended: fewer than a sixteenth,
    // so the index stays and these are checked against their text.
    for (size_t i : {size_t(3), size_t(50), size_t(120)}) {
        list[i]->parcont1 = u8s("Новый текст: огонь сердца, свет и ёлка.");
        list[i]->parcontU = TZvSearchArticle::MakeParcontU(list[i]->parcont1);
    }
    const QByteArray added = u8s("Огонь в доме, ХВОЩУ свет.").toUtf8();
    k.c.addArticle(1000, 1, added.constData());
    // Nearness is checked where the index says the words are: in a changed
    // text the index knows nothing and the text itself is read.
    for (const char* q : {"огонь", "[огонь]", "ёлк", "свет_огонь", "огонь_сердца", "сердца_[огонь]|ёлка", "хвощ",
                          "текст сердца"}) {
        SCOPED_TRACE(q);
        compare(k, {u8s(q)}, found);
    }
    // Many texts changed: the index is made again.
    for (size_t i = 0; i < list.size(); i += 3) {
        list[i]->parcont1 = m.text();
        list[i]->parcontU = TZvSearchArticle::MakeParcontU(list[i]->parcont1);
    }
    list.erase(list.begin() + 7);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        compare(k, {m.query(), {}, {}, {}, {}, {}, bool(round % 2)}, found);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(k.words.terms.articleCount(), list.size());
}

// Made ready in another thread from the texts at the start; texts changed
// meanwhile are checked against themselves once the search takes the index.
// The spelling variants against a plain restatement of what they are: the
// words of the articles the search found that hold an entry of the list,
// each with the results (in list order) that hold it; asked for again with
// another list, only words still marked count. Searches are followed by what
// a panel may do before the variants are asked for.
TEST_F(Differential, VariantsAgreeWithAPlainRestatement) {
    Corpus k(41, 300);
    TextMaker m(42);
    const QStringList& dictionary = k.words.words_array;
    const size_t count = size_t(dictionary.size());
    struct Expected {
        std::vector<bool> used;
        std::vector<TIntArray> lists;
    };
    auto holds = [](const QString& word, const QStringList& list) {
        for (const QString& e : list)
            if (!e.isEmpty() && word.contains(e)) return true;
        return false;
    };
    auto restate = [&](const std::vector<bool>& marked, const TLocalData& ld, const QStringList& list) {
        Expected e{std::vector<bool>(count, false), std::vector<TIntArray>(count)};
        for (size_t i = 0; i < count; ++i) e.used[i] = marked[i] && holds(dictionary[qsizetype(i)], list);
        for (const auto& r : ld.searchresults)
            for (qint32 id : r->Fay->wrds2)
                if (e.used[size_t(id)]) e.lists[size_t(id)] << r->Fay->Fid;
        return e;
    };
    auto check = [&](const TLocalData& ld, const Expected& e) {
        ASSERT_EQ(ld.WordIsUsed.size(), count);
        std::vector<qint32> ids;
        for (size_t i = 0; i < count; ++i) {
            ASSERT_EQ(ld.WordIsUsed[i].used, e.used[i]) << dictionary[qsizetype(i)].toStdString();
            ASSERT_EQ(ld.WordIsUsed[i].shlokarray, e.lists[i]) << dictionary[qsizetype(i)].toStdString();
            if (e.used[i]) ids.push_back(qint32(i));
        }
        ASSERT_EQ(ld.idwords.size(), ids.size());
        for (size_t v = 0; v < ids.size(); ++v) {
            EXPECT_EQ(ld.idwords[v].id, ids[v]);
            EXPECT_EQ(ld.idwords[v].wrd, dictionary[ids[v]]);
        }
    };

    TLocalData ld(k.c.corpus, k.c.params, &k.words, phm);
    int variants = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        ld.PreSearchInit();
        ld.ClearSearchResults();
        ld.MorphSearch = m.rng() % 2;
        ld.SetAllWordsSrch(m.query());
        ld.SetAnyWords(m.rng() % 3 ? QString() : m.piece());
        ld.SetExceptWords(QString());
        ld.SetExactPhrase(QString());
        ld.RegExpSearchString.clear();
        ld.ReadBookIDInformation(k.c.corpus.combo2idbook);
        if (!ld.ExecuteSearchOverContent()) continue;
        std::vector<bool> marked(count, false);
        for (const auto& r : ld.searchresults)
            for (qint32 id : r->Fay->wrds2) marked[size_t(id)] = true;
        switch (round % 4) {
        case 1:  // a row deleted
            if (!ld.searchresults.empty()) ld.RemoveByid(ld.searchresults[ld.searchresults.size() / 2]->art_id);
            break;
        case 2:  // letters by date, then the list
            ld.needtosorttype = 1;
            ld.PutSearchInListBox();
            break;
        case 3: {  // saved before the variants panel was opened
            TStream f;
            ld.WriteByte(f);
            break;
        }
        default:
            break;
        }
        ld.SearchAllWordsList += ld.SearchAnyWordsList;
        sortUniqueWords(ld.SearchAllWordsList);
        const QStringList list = ld.SearchAllWordsList;
        ld.GetIDWords(list);
        const Expected first = restate(marked, ld, list);
        check(ld, first);
        if (HasFatalFailure()) return;
        variants += !ld.idwords.empty();

        // Asked again with part of the list: only the words still marked.
        const QStringList part = list.mid(0, 1) + QStringList{m.piece().toUpper()};
        const Expected second = restate(first.used, ld, part);
        if (round % 2) {
            // As after loading the saved search.
            TStream f;
            ld.WriteByte(f);
            TLocalData back(k.c.corpus, k.c.params, &k.words, phm);
            TStream in(f.data());
            back.ReadByte(in);
            back.GetIDWords(part);
            check(back, restate(first.used, back, part));
        } else {
            ld.GetIDWords(part);
            check(ld, second);
        }
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(variants, 100) << "the searches must find variants often enough to test";
}

TEST_F(Differential, PreparedInTheBackgroundWhileTextsChange) {
    Corpus k(71, 300);
    QTemporaryDir dir;
    k.words.terms.folder = dir.path();
    k.words.terms.StartPreparing(k.c.corpus);
    auto& list = k.c.corpus.allarticles;
    for (size_t i : {size_t(0), size_t(99), size_t(299)}) {
        list[i]->parcont1 = u8s("Перемена: огонь в ночи, ёлка.");
        list[i]->parcontU = TZvSearchArticle::MakeParcontU(list[i]->parcont1);
    }
    TextMaker m(72);
    int found = 0;
    for (const char* q : {"огонь", "ночи", "[ёлка]", "перемен", "свет_огонь"}) {
        SCOPED_TRACE(q);
        compare(k, {u8s(q)}, found);
    }
    for (int round = 0; round < 50; ++round) compare(k, {m.query(), {}, {}, {}, {}, {}, bool(round % 2)}, found);
    EXPECT_TRUE(QFileInfo::exists(TTermIndex::fileName(dir.path()))) << "the thread saved what it made";
    EXPECT_GT(found, 10);

    // A second start finds the file; the first search takes what it read.
    TWordsIndex again;
    again.terms.folder = dir.path();
    again.terms.StartPreparing(k.c.corpus);
    TArticleSet changed;
    ASSERT_TRUE(again.terms.Prepare(k.c.corpus, changed));
    EXPECT_EQ(changed.countSet(), 3u) << "the three texts changed after the file was written";
}

// Held at a gate, nothing is made until the first search needs the index;
// that search opens the gate and gets the scan's answers. A term index
// dropped while held calls its thread off.
TEST_F(Differential, HeldAtAGateUntilASearchNeedsIt) {
    Corpus k(73, 200);
    QTemporaryDir dir;
    k.words.terms.folder = dir.path();
    const auto gate = std::make_shared<TStartGate>();
    k.words.terms.StartPreparing(k.c.corpus, gate);
    EXPECT_TRUE(k.words.terms.preparing());
    EXPECT_FALSE(QFileInfo::exists(TTermIndex::fileName(dir.path()))) << "nothing made before the gate opens";
    TextMaker m(74);
    int found = 0;
    compare(k, {u8s("огонь")}, found);
    EXPECT_TRUE(gate->isOpen()) << "the search opened the gate";
    EXPECT_TRUE(QFileInfo::exists(TTermIndex::fileName(dir.path())));
    for (int round = 0; round < 30; ++round) compare(k, {m.query(), {}, {}, {}, {}, {}, bool(round % 2)}, found);
    EXPECT_GT(found, 5);

    QTemporaryDir other;
    const auto dropped = std::make_shared<TStartGate>();
    {
        TTermIndex held;
        held.folder = other.path();
        held.StartPreparing(k.c.corpus, dropped);
    }
    EXPECT_FALSE(dropped->isOpen());
    EXPECT_FALSE(QFileInfo::exists(TTermIndex::fileName(other.path()))) << "the thread was called off";
}

TEST(StressMarks, StressedWordsAreFoundByIndexAndScanAlike) {
    EngineCorpus c;
    c.addBook(1, "Учение", 1, 1);
    c.addArticle(1, 1, "Хв&#243;щущее и го\u0301рит д&#225;ль");
    c.addArticle(2, 1, "Хвощущее без ударений, горит");
    c.addArticle(3, 1, "Иное");
    TWordsIndex words;
    for (const auto& a : c.corpus.allarticles) ReindexArticle(words, *a, false);
    ASSERT_TRUE(words.FindWord(u8s("ХВОЩУЩЕЕ"))) << "the word index folds the reference";
    for (bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "index" : "scan");
        for (const char* q : {"хвощущее", "[хвощущее]", "[горит]", "даль"}) {
            SCOPED_TRACE(q);
            TLocalData ld(c.corpus, c.params, &words);
            if (!indexed) ld.UseTermIndex(nullptr);
            ASSERT_TRUE(test::runSearch(ld, c.corpus, {.all = q}));
            QList<qint32> got = test::visibleIds(ld);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, QString::fromUtf8(q) == u8s("даль") ? QList<qint32>{1} : (QList<qint32>{1, 2}));
        }
    }
}

// --- the file ---

struct IndexedCorpus {
    Corpus k{41, 60};
    TTermIndex terms;
    IndexedCorpus() { terms.Build(k.c.corpus); }
};

TEST(TermIndexFile, RoundTripKeepsTermsAndPostings) {
    IndexedCorpus x;
    QTemporaryDir dir;
    x.terms.Save(dir.path());
    TTermIndex loaded;
    ASSERT_TRUE(loaded.Load(dir.path(), x.k.c.corpus));
    ASSERT_EQ(loaded.termCount(), x.terms.termCount());
    ASSERT_GT(loaded.termCount(), 20u);
    for (size_t t = 0; t < loaded.termCount(); ++t) {
        ASSERT_EQ(loaded.term(t), x.terms.term(t));
        ASSERT_EQ(loaded.postings(t), x.terms.postings(t));
    }
    EXPECT_EQ(loaded.serialize(), x.terms.serialize());
}

// The terms and postings against the texts, restated plainly.
TEST(TermIndexFile, TermsAreTheMaximalRunsOfWordCharacters) {
    IndexedCorpus x;
    std::map<QString, std::vector<quint32>> expected;
    const auto& list = x.k.c.corpus.allarticles;
    for (quint32 i = 0; i < list.size(); ++i) {
        const QString& t = list[i]->parcontU;
        QString run;
        for (qsizetype p = 0; p <= t.size(); ++p) {
            const bool word = p < t.size() && QString::fromUtf16(working_syms).contains(t[p]);
            if (word) run += t[p];
            else if (!run.isEmpty()) {
                auto& v = expected[run];
                if (v.empty() || v.back() != i) v.push_back(i);
                run.clear();
            }
        }
    }
    ASSERT_EQ(x.terms.termCount(), expected.size());
    size_t t = 0;
    for (const auto& [term, places] : expected) {
        ASSERT_EQ(x.terms.term(t).toString(), term);
        ASSERT_EQ(x.terms.postings(t), places) << term.toStdString();
        ++t;
    }
}

// Where each term occurs, against the texts: for every occurrence of the
// term as a whole run, in each article asked for, the number of the token
// (run between blanks, CRs and LFs) that holds it, in text order; a file
// loaded gives the same.
TEST(TermIndexFile, PositionsAreTheTokensOfTheRuns) {
    IndexedCorpus x;
    auto& list = x.k.c.corpus.allarticles;
    // Gaps of every kind, several in a row, at the ends, and runs that share a token.
    list[0]->parcontU = u" \r\nГОРА,ГОРА  РЕКА\r\n\r\nГОРА-РЕКА ГОРА \n"_s;
    x.terms.Build(x.k.c.corpus);
    QTemporaryDir dir;
    x.terms.Save(dir.path());
    TTermIndex loaded;
    ASSERT_TRUE(loaded.Load(dir.path(), x.k.c.corpus));
    // Every other article asked for, the rest left out.
    std::vector<quint32> rankOf(list.size(), quint32(list.size()));
    std::vector<quint32> asked;
    for (quint32 i = 0; i < list.size(); i += 2) {
        rankOf[i] = quint32(asked.size());
        asked.push_back(i);
    }
    const auto isWord = [](QChar c) { return QString::fromUtf16(working_syms).contains(c); };
    const auto isGap = [](QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; };
    const auto tokenAt = [&](const QString& text, qsizetype p) {
        qint32 token = -1;
        for (qsizetype i = 0; i <= p; ++i)
            if (!isGap(text[i]) && (i == 0 || isGap(text[i - 1]))) ++token;
        return quint32(token);
    };
    size_t checked = 0;
    std::vector<quint32> terms;
    for (size_t t = 0; t < x.terms.termCount(); ++t) {
        const QString term = x.terms.term(t).toString();
        if (t % 3 != 0 && term != u"ГОРА"_s && term != u"РЕКА"_s) continue;
        terms.push_back(quint32(t));
    }
    for (const quint32 t : terms) {
        const QString term = x.terms.term(t).toString();
        for (const TTermIndex* index : {&x.terms, &loaded}) {
            std::vector<quint32> begin;
            std::vector<TTermOccurrence> got;
            index->occurrencesIn({t}, rankOf, asked.size(), begin, got);
            ASSERT_EQ(begin.size(), asked.size() + 1);
            for (size_t k = 0; k < asked.size(); ++k) {
                const QString& text = list[asked[k]]->parcontU;
                std::vector<quint32> expected;
                for (qsizetype p = text.indexOf(term); p >= 0; p = text.indexOf(term, p + 1))
                    if ((p == 0 || !isWord(text[p - 1])) && (p + term.size() == text.size() || !isWord(text[p + term.size()])))
                        expected.push_back(tokenAt(text, p));
                std::vector<quint32> tokens;
                for (quint32 j = begin[k]; j < begin[k + 1]; ++j) {
                    ASSERT_EQ(got[j].term, 0u);
                    tokens.push_back(got[j].token);
                }
                ASSERT_EQ(tokens, expected) << term.toStdString() << " in article " << asked[k];
                checked += tokens.size();
            }
        }
    }
    EXPECT_GT(checked, 200u);
    // The hand-made text: ГОРА in tokens 0 (twice), 2 and 3, РЕКА in 1 and 2.
    std::vector<quint32> begin;
    std::vector<TTermOccurrence> got;
    std::vector<quint32> both;
    for (const quint32 t : terms)
        if (x.terms.term(t) == u"ГОРА"_s || x.terms.term(t) == u"РЕКА"_s) both.push_back(t);
    ASSERT_EQ(both.size(), 2u);
    x.terms.occurrencesIn(both, rankOf, asked.size(), begin, got);
    QString shape;
    for (quint32 j = begin[0]; j < begin[1]; ++j)
        shape += QString::number(got[j].token) + (x.terms.term(both[got[j].term]) == u"ГОРА"_s ? u"Г "_s : u"Р "_s);
    EXPECT_EQ(shape, u"0Г 0Г 1Р 2Г 2Р 3Г "_s);
}

TEST(TermIndexFile, OtherArticleListsAreStale) {
    IndexedCorpus x;
    QTemporaryDir dir;
    x.terms.Save(dir.path());
    TTermIndex t;
    EXPECT_FALSE(t.Load(dir.path() + u"/missing"_s, x.k.c.corpus)) << "no file";
    x.k.c.addArticle(500, 1, "еще одна статья");
    EXPECT_FALSE(t.Load(dir.path(), x.k.c.corpus)) << "an article more";
    EXPECT_FALSE(t.ready());
    x.k.c.corpus.allarticles.pop_back();
    x.k.c.corpus.allarticles[5]->Fid = 777;
    EXPECT_FALSE(t.Load(dir.path(), x.k.c.corpus)) << "another id";
}

TEST(TermIndexFile, EveryTruncationIsAReadError) {
    IndexedCorpus x;
    const QByteArray good = x.terms.serialize();
    for (qsizetype n = 0; n < good.size(); n += std::max<qsizetype>(1, n / 50)) {
        TTermIndex t;
        EXPECT_THROW(t.deserialize(good.left(n), u"terms.dat"_s), EReadError) << n;
        EXPECT_EQ(t.termCount(), 0u);
    }
}

// Damaged bytes, and hostile ones with a valid checksum: sizes and counts
// far beyond the file, terms out of order, postings out of range. Each is
// a read error; none may crash or allocate what the file cannot hold.
TEST(TermIndexFile, DamagedAndHostileBytesAreReadErrors) {
    IndexedCorpus x;
    const QByteArray good = x.terms.serialize();
    std::mt19937 rng(5);
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = good;
        const qsizetype at = qsizetype(rng() % quint32(bad.size()));
        bad[at] = char(bad[at] ^ char(1 + rng() % 255));
        TTermIndex t;
        EXPECT_THROW(t.deserialize(bad, u"terms.dat"_s), EReadError) << "byte " << at;
    }
    // One 32-bit field rewritten and the file sealed with a correct
    // checksum, so the checks behind the checksum must catch it.
    const auto resealed = [&](qsizetype offset, quint32 value) {
        QByteArray b = good.left(good.size() - 8);
        for (int k = 0; k < 4; ++k) b[offset + k] = char((value >> (8 * k)) & 0xFF);
        const quint64 h = TTermIndex::hashBytes(b.constData(), size_t(b.size()));
        for (int k = 0; k < 8; ++k) b.append(char((h >> (8 * k)) & 0xFF));
        return b;
    };
    const qsizetype articleCount = 8;
    const qsizetype termCount = 12 + 16 * qsizetype(x.terms.articleCount());
    const qsizetype firstTermLength = termCount + 4;
    qsizetype totalChars = 0;
    for (size_t t = 0; t < x.terms.termCount(); ++t) totalChars += x.terms.term(t).size();
    const qsizetype postingsSize = firstTermLength + 4 * qsizetype(x.terms.termCount()) + 4 + 2 * totalChars;
    quint32 postBytes = 0;
    for (int k = 0; k < 4; ++k) postBytes |= quint32(quint8(good[postingsSize + k])) << (8 * k);
    const qsizetype positionsSize = postingsSize + 4 + 4 * qsizetype(x.terms.termCount()) + qsizetype(postBytes);
    struct Case {
        qsizetype offset;
        quint32 value;
        const char* label;
    } cases[] = {
        {articleCount, 0x7FFFFFFF, "an article count beyond the file"},
        {articleCount, 0xFFFFFFFF, "a negative-looking article count"},
        {articleCount, 1, "fewer articles than the postings name"},
        {termCount, 0x40000000, "a term count beyond the file"},
        {termCount, 0, "no terms but characters"},
        {firstTermLength, 0xFFFFFFF0, "a term length beyond the file"},
        {firstTermLength, 0, "an empty term"},
        {firstTermLength + 4, 0x1234, "term lengths that disagree with the characters"},
        {postingsSize, 0x7FFFFFF0, "a postings size beyond the file"},
        {postingsSize + 4, 0, "an empty posting list"},
        {positionsSize, 0x7FFFFFF0, "a positions size beyond the file"},
        {positionsSize, 0, "no positions"},
        {positionsSize, 1, "positions cut short"},
        {positionsSize + 4, 0, "a term occurring no times in an article of its list"},
        {positionsSize + 4, 0x7F7F7F7F, "positions beyond the text"},
    };
    ASSERT_EQ(resealed(0, 0x58495456).size(), good.size());
    {
        TTermIndex t;
        EXPECT_NO_THROW(t.deserialize(resealed(0, 0x58495456), u"terms.dat"_s)) << "resealing alone changes nothing";
    }
    for (const Case& k : cases) {
        TTermIndex t;
        EXPECT_THROW(t.deserialize(resealed(k.offset, k.value), u"terms.dat"_s), EReadError) << k.label;
    }
    {
        // A term holding a character outside words.
        QByteArray b = good.left(good.size() - 8);
        const qsizetype chars = firstTermLength + 4 * qsizetype(x.terms.termCount()) + 4;
        b[chars] = ' ';
        b[chars + 1] = 0;
        const quint64 h = TTermIndex::hashBytes(b.constData(), size_t(b.size()));
        for (int k = 0; k < 8; ++k) b.append(char((h >> (8 * k)) & 0xFF));
        TTermIndex t;
        EXPECT_THROW(t.deserialize(b, u"terms.dat"_s), EReadError) << "a blank in a term";
    }
}

TEST(TermIndexFile, DamagedFileIsRebuiltAndRewritten) {
    Corpus k(51, 80);
    QTemporaryDir dir;
    const QString file = TTermIndex::fileName(dir.path());
    test::writeAll(file, "VTIX garbage");
    k.words.terms.folder = dir.path();
    TArticleSet changed;
    ASSERT_TRUE(k.words.terms.Prepare(k.c.corpus, changed));
    EXPECT_TRUE(changed.empty());
    TTermIndex reread;
    EXPECT_TRUE(reread.Load(dir.path(), k.c.corpus)) << "a good file replaced the damaged one";
    EXPECT_EQ(reread.termCount(), k.words.terms.termCount());
}

TEST(TermIndexFile, AFileFromOtherTextsMarksThoseArticles) {
    Corpus k(61, 80);
    QTemporaryDir dir;
    TTermIndex built;
    built.Build(k.c.corpus);
    built.Save(dir.path());
    auto& a = *k.c.corpus.allarticles[10];
    a.parcont1 = u8s("совсем другой текст");
    a.parcontU = TZvSearchArticle::MakeParcontU(a.parcont1);
    TTermIndex loaded;
    loaded.folder = dir.path();
    TArticleSet changed;
    ASSERT_TRUE(loaded.Prepare(k.c.corpus, changed));
    EXPECT_EQ(changed.countSet(), 1u);
    EXPECT_TRUE(changed.has(10));
}

TEST(TermIndex, FullReindexWritesTheTermIndex) {
    EngineCorpus c;
    c.addBook(1, "Учение", 1, 1);
    c.addArticle(1, 1, "Огонь сердца");
    c.addArticle(2, 1, "Чистый свет");
    TWordsIndex index;
    FullReindex(c.corpus, index);
    TTermIndex t;
    ASSERT_TRUE(t.Load(c.corpus.folders.idx(), c.corpus));
    EXPECT_EQ(t.termCount(), 4u);
    EXPECT_EQ(t.term(0), u8s("ОГОНЬ"));
}

}  // namespace
}  // namespace velmar
