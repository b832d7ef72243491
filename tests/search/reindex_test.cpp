// Reindexing keeps the index and every article's word ids (wrds2) in step
// with the texts; a single edited article rewrites only the files it touched.

#include "common/errors.h"
#include "corpus/corpus.h"
#include "search/reindex.h"
#include "search/search_fixture.h"
#include "search/tokenizer.h"
#include "search/word_index.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <random>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::Bytes;
using test::countersOf;
using test::file;
using test::readAll;
using test::u8s;

using Counters = std::array<qint32, 6>;

// Builds an article with the given id, group, book and text, ready for ReindexArticle.
std::unique_ptr<TZvSearchArticle> article(qint32 id, qint32 group, const char* text, qint32 book = 1) {
    auto a = std::make_unique<TZvSearchArticle>(id);
    a->id_group = group;
    a->id_book = book;
    a->parcont1 = u8s(text);
    return a;
}

// Every word of the index with its id, counters and article ids.
struct NodeState {
    qint32 id;
    Counters counters;
    TIntArray artids;
    // The defaulted comparison lets whole snapshots be compared with EXPECT_EQ.
    bool operator==(const NodeState&) const = default;
};
std::map<QString, NodeState> snapshot(const TWordsIndex& idx) {
    std::map<QString, NodeState> s;
    // Records every id below wordCount, keyed by the word's text.
    for (qint32 id = 0; id < idx.wordCount(); ++id) {
        const TWordRoot* n = idx.nodeOfWord(id);
        // A word whose node is missing records id -7, which no real id equals, so a lost node
        // shows up as a mismatch.
        s[idx.words_array[id]] = n ? NodeState{n->id, n->bygroupCounters, n->artids} : NodeState{-7, {}, {}};
    }
    return s;
}

// The words that the ids of wrds2 stand for.
QSet<QString> wordsOf(const TWordsIndex& idx, const TIntArray& wrds2) {
    QSet<QString> s;
    // Ids outside words_array become a marker string, so a stray id fails the set comparison
    // instead of reading past the list.
    for (qint32 id : wrds2) s.insert(idx.words_array.value(id, u"<unknown id>"_s));
    return s;
}
// Compared as sets, so the order and repeats of words in the text do not matter next to wrds2.
QSet<QString> tokens(const QString& text) {
    const QStringList w = GetWords(text, {.dup = true, .ignore_braces = true});
    return QSet<QString>(w.cbegin(), w.cend());
}

// An index over two articles, saved to a folder when storeAtOnce asks for it,
// since a single-article reindex writes into the folder the index came from.
struct TwoArticles {
    QTemporaryDir tmp;
    TWordsIndex idx;
    // Article a holds ОГОНЬ twice, which lets the counters show once-per-article counting.
    std::unique_ptr<TZvSearchArticle> a = article(7, 2, "Огонь горит ярко, огонь греет.");
    std::unique_ptr<TZvSearchArticle> b = article(9, 2, "огонь");

    explicit TwoArticles(bool store) {
        ReindexArticle(idx, *a, false);
        ReindexArticle(idx, *b, false);
        if (store) idx.SaveIndexToDir(tmp.path());
    }
    const TWordRoot* node(const char* w) const { return idx.FindWord(u8s(w)); }
};

TEST(ReindexArticle, FirstReindexRegistersEveryWordOnce) {
    TwoArticles s(false);
    // The four distinct words are ОГОНЬ, ГОРИТ, ЯРКО and ГРЕЕТ. MaxID equals the count, the id
    // that the reload checks further down see given to the next new word.
    EXPECT_EQ(s.idx.wordCount(), 4);
    EXPECT_EQ(s.idx.MaxID, 4);
    EXPECT_EQ(wordsOf(s.idx, s.a->wrds2), tokens(s.a->parcont1));
    EXPECT_EQ(s.a->wrds2.size(), 4);
    EXPECT_TRUE(std::is_sorted(s.a->wrds2.begin(), s.a->wrds2.end()));
    EXPECT_EQ(wordsOf(s.idx, s.b->wrds2), QSet<QString>{u8s("ОГОНЬ")});
    // Group 2 is counted in the second counter. Both articles are in group 2, so the count is 2
    // even though a holds ОГОНЬ twice.
    EXPECT_EQ(countersOf(s.node("ОГОНЬ")), (Counters{0, 2, 0, 0, 0, 0})) << "once per article, not per occurrence";
    EXPECT_EQ(s.node("ОГОНЬ")->artids, (TIntArray{7, 9}));
    EXPECT_EQ(countersOf(s.node("ЯРКО")), (Counters{0, 1, 0, 0, 0, 0}));
    for (qint32 id : s.a->wrds2) EXPECT_TRUE(s.a->HasWordById(id));
}

// The parameter both saves the fixture's index to disk and is passed to ReindexArticle, so each
// test runs once in memory and once with files written.
class ReindexStore : public testing::TestWithParam<bool> {};

// Reindexing twice with the same text must leave nodes, wrds2 and MaxID exactly as they were.
TEST_P(ReindexStore, UnchangedTextChangesNothing) {
    TwoArticles s(GetParam());
    const auto before = snapshot(s.idx);
    const TIntArray wrds2 = s.a->wrds2;
    ReindexArticle(s.idx, *s.a, GetParam());
    ReindexArticle(s.idx, *s.a, GetParam());
    EXPECT_EQ(snapshot(s.idx), before);
    EXPECT_EQ(s.a->wrds2, wrds2);
    EXPECT_EQ(s.idx.MaxID, 4);
}

// A word dropped from the article keeps its node and id, with zero counters and no articles.
// words_array and MaxID stay unchanged, so ids are not given out again.
TEST_P(ReindexStore, RemovedWordLosesThisArticleButKeepsItsId) {
    TwoArticles s(GetParam());
    const qint32 yarkoId = s.node("ЯРКО")->id;
    const qint32 ogonId = s.node("ОГОНЬ")->id;
    const QStringList linesBefore = s.idx.words_array;

    s.a->parcont1 = u8s("горит, греет");
    ReindexArticle(s.idx, *s.a, GetParam());

    EXPECT_EQ(wordsOf(s.idx, s.a->wrds2), (QSet<QString>{u8s("ГОРИТ"), u8s("ГРЕЕТ")}));
    ASSERT_NE(s.node("ЯРКО"), nullptr);
    EXPECT_EQ(s.node("ЯРКО")->id, yarkoId);
    EXPECT_EQ(countersOf(s.node("ЯРКО")), Counters{});
    EXPECT_TRUE(s.node("ЯРКО")->artids.isEmpty());
    EXPECT_EQ(countersOf(s.node("ОГОНЬ")), (Counters{0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(s.node("ОГОНЬ")->artids, TIntArray{9}) << "only the other article is left";
    EXPECT_EQ(s.node("ОГОНЬ")->id, ogonId);
    EXPECT_EQ(s.idx.words_array, linesBefore);
    EXPECT_EQ(s.idx.MaxID, 4);

    s.idx.cur_search = u8s("Я");
    EXPECT_FALSE(s.idx.FillWWW().contains(u8s("wrx:ЯРКО"))) << "a word in no article leaves the page";

    // Only in the stored run is the folder reloaded and compared with memory.
    if (GetParam()) {
        TWordsIndex reloaded;
        reloaded.LoadIndexFromDir(s.tmp.path());
        EXPECT_EQ(snapshot(reloaded), snapshot(s.idx)) << "the changed letter files reached the disk";
    }
}

// Ids 0 to 3 are in use, so 4, 999 and -3 belong to no word. ReindexArticle removes them from
// wrds2 and touches no node.
TEST_P(ReindexStore, UnknownWordIdsInTheArticleAreIgnored) {
    TwoArticles s(GetParam());
    const auto before = snapshot(s.idx);
    const TIntArray wrds2 = s.a->wrds2;
    s.a->wrds2 = wrds2 + TIntArray{4, 999, -3};
    ReindexArticle(s.idx, *s.a, GetParam());
    EXPECT_EQ(s.a->wrds2, wrds2);
    EXPECT_EQ(snapshot(s.idx), before);
}

// Group 0 has no counter: the article is added to ОГОНЬ's artids, but the counters stay at 2, and
// the new word НОВЫЙ has all-zero counters.
TEST_P(ReindexStore, ArticleOfNoKnownGroupCountsNowhere) {
    TwoArticles s(GetParam());
    auto c = article(12, 0, "огонь новый");
    ReindexArticle(s.idx, *c, GetParam());
    EXPECT_EQ(countersOf(s.node("ОГОНЬ")), (Counters{0, 2, 0, 0, 0, 0}));
    EXPECT_EQ(s.node("ОГОНЬ")->artids, (TIntArray{7, 9, 12}));
    ASSERT_NE(s.node("НОВЫЙ"), nullptr);
    EXPECT_EQ(countersOf(s.node("НОВЫЙ")), Counters{});
}

// Names the two instances Stored and InMemory.
INSTANTIATE_TEST_SUITE_P(StoreAtOnce, ReindexStore, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Stored" : "InMemory"; });

// --- single-article reindex writing its files ---

struct StoredIndex {
    QTemporaryDir tmp;
    TWordsIndex idx;
    // The fake view is attached only after the save and records the timers that a stored reindex
    // asks for.
    test::FakeIndexView view;
    std::unique_ptr<TZvSearchArticle> a = article(7, 1, "огонь горит");  // ГОРИТ 0, ОГОНЬ 1

    StoredIndex() {
        ReindexArticle(idx, *a, false);
        idx.SaveIndexToDir(tmp.path());
        idx.view = &view;
    }
    QByteArray bytes(const QString& name) const { return readAll(file(tmp.path(), name)); }
};

// ВОДА brings the new first letter В, which is appended to main.dat after Г and О, with 4 as the
// next id. В.dat holds the path О-Д-А and a final node with id 2, group 1's counter at 1 and
// article 7.
TEST(ReindexArticleStored, NewFirstLetterReachesMainFile) {
    StoredIndex s;
    const QByteArray ogon = s.bytes(u8s("О.dat"));
    s.a->parcont1 = u8s("огонь горит вода гроза");
    ReindexArticle(s.idx, *s.a, true);

    EXPECT_EQ(s.bytes(u"main.dat"_s), Bytes().str(u8s("ГОВ")).i32(4).i32(2).b);
    EXPECT_EQ(s.bytes(u"words.dat"_s), test::cp1251Lines({u8s("ГОРИТ"), u8s("ОГОНЬ"), u8s("ВОДА"), u8s("ГРОЗА")}));
    EXPECT_EQ(s.bytes(u8s("В.dat")), Bytes()
                                          .node(-1, u8s("О"))
                                          .node(-1, u8s("Д"))
                                          .node(-1, u8s("А"))
                                          .node(2, u""_s, {1, 0, 0, 0, 0, 0}, {7})
                                          .b);
    // Only letter files that the edit touched are rewritten, so О.dat keeps its bytes.
    EXPECT_EQ(s.bytes(u8s("О.dat")), ogon) << "a letter without changes is left alone";
    EXPECT_EQ(s.view.timers, QList<int>{300});

    TWordsIndex reloaded;
    reloaded.LoadIndexFromDir(s.tmp.path());
    ASSERT_NE(reloaded.FindWord(u8s("ВОДА")), nullptr);
    EXPECT_EQ(reloaded.FindWord(u8s("ВОДА"))->id, 2);
    EXPECT_EQ(reloaded.FindWord(u8s("ГРОЗА"))->artids, TIntArray{7});
    // A fresh word after reload gets id 4, so the stored MaxID took effect.
    EXPECT_EQ(reloaded.AddWord(u8s("ЗЕМЛЯ"), 7, kAddWordOccurrence, 1)->id, 4);
}

// ГРОЗА falls under the existing Г, so main.dat keeps its letters but stores 3 as the next id, and
// a reload gives ГРОМ id 3.
TEST(ReindexArticleStored, NewIdUnderAnOldLetterReachesMainFile) {
    StoredIndex s;
    s.a->parcont1 = u8s("огонь горит гроза");
    ReindexArticle(s.idx, *s.a, true);
    EXPECT_EQ(s.bytes(u"main.dat"_s), Bytes().str(u8s("ГО")).i32(3).i32(2).b);

    TWordsIndex reloaded;
    reloaded.LoadIndexFromDir(s.tmp.path());
    EXPECT_EQ(reloaded.MaxID, 3);
    EXPECT_EQ(reloaded.FindWord(u8s("ГРОЗА"))->id, 2);
    EXPECT_EQ(reloaded.AddWord(u8s("ГРОМ"), 7, kAddWordOccurrence, 1)->id, 3) << "a fresh id, not a reused one";
}

// Removing ГОРИТ rewrites Г.dat with the full path Г-О-Р-И-Т still present, and id 0 kept with
// zeroed counters and no articles. words.dat and main.dat keep their content.
TEST(ReindexArticleStored, RemovalRewritesTheLetterFile) {
    StoredIndex s;
    s.a->parcont1 = u8s("огонь");
    ReindexArticle(s.idx, *s.a, true);
    EXPECT_EQ(s.bytes(u8s("Г.dat")), Bytes()
                                          .node(-1, u8s("О"))
                                          .node(-1, u8s("Р"))
                                          .node(-1, u8s("И"))
                                          .node(-1, u8s("Т"))
                                          .node(0, u""_s, {0, 0, 0, 0, 0, 0}, {})
                                          .b);
    EXPECT_EQ(s.bytes(u"words.dat"_s), test::cp1251Lines({u8s("ГОРИТ"), u8s("ОГОНЬ")}));
    EXPECT_EQ(s.bytes(u"main.dat"_s), Bytes().str(u8s("ГО")).i32(2).i32(2).b);
}

// words.dat holds one word a line by id, so only new ids change it: a
// removal leaves it alone (a marker put in its place survives), a new word
// writes it whole.
TEST(ReindexArticleStored, WordListIsWrittenOnlyWhenNewIdsAreGivenOut) {
    // The marker overwrites words.dat, so any rewrite of it would show.
    StoredIndex s;
    const QString words = file(s.tmp.path(), u"words.dat"_s);
    {
        QFile f(words);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("marker");
    }
    s.a->parcont1 = u8s("огонь");
    ReindexArticle(s.idx, *s.a, true);
    EXPECT_EQ(s.bytes(u"words.dat"_s), QByteArray("marker"));
    s.a->parcont1 = u8s("огонь вода");
    ReindexArticle(s.idx, *s.a, true);
    EXPECT_EQ(s.bytes(u"words.dat"_s), test::cp1251Lines({u8s("ГОРИТ"), u8s("ОГОНЬ"), u8s("ВОДА")}));
}

// --- full reindex ---

struct Library {
    QTemporaryDir tmp;
    TCorpus corpus{tmp.path()};

    Library() {
        // Two books, in groups 1 and 3, are registered both in books (at their id) and in
        // combo2idbook. Their articles cover counters 0 and 2.
        for (auto [id, group] : {std::pair{1, 1}, std::pair{2, 3}}) {
            auto b = std::make_unique<TZvSearchBook>();
            b->id = id;
            b->id_group = group;
            corpus.books[size_t(id)] = std::move(b);
            corpus.combo2idbook << id;
        }
        corpus.allarticles.push_back(article(1, 1, "Ёлка и ель, 1941 года. Zeta alpha её ежи", 1));
        corpus.allarticles.push_back(article(2, 1, "Жук бежит. Ель!", 1));
        corpus.allarticles.push_back(article(3, 3, "жук и Zeta", 2));
    }
};

// A save stores the word ids together with the text before the index
// changes: the planned ids must be exactly those ReindexArticle then gives,
// for texts that keep, drop and add words, with and without new letters,
// and the plan must leave the index untouched.
TEST(PlanWordIds, AgreesWithReindexArticleOnGeneratedEdits) {
    // Mixes case, Latin words, a number and a bracketed word, so the plan has to tokenize exactly
    // as the reindex does.
    const QStringList vocabulary = {u"огонь"_s, u"Вода"_s, u"земля"_s, u"ёлка"_s, u"свет"_s,  u"Тьма"_s,
                                    u"alpha"_s, u"Beta"_s, u"42"_s,    u"[скобка]"_s, u"ночь"_s, u"ЯР"_s};
    std::mt19937 rng(20261213u);
    auto text = [&](int words) {
        QString t;
        for (int i = 0; i < words; ++i) {
            QString w = vocabulary[int(rng() % vocabulary.size())];
            // Appending a random letter keeps producing words the index has not seen, so new ids
            // are planned in most rounds.
            if (rng() % 5 == 0) w += QString(QChar(u'а' + int(rng() % 32)));  // now and then a word never seen
            t += w + (rng() % 3 ? u" "_s : u", "_s);
        }
        return t;
    };
    TWordsIndex idx;
    std::vector<std::unique_ptr<TZvSearchArticle>> articles;
    for (qint32 id = 1; id <= 6; ++id) {
        // Groups 1 + id % 3 spread the six articles over groups 1 to 3.
        articles.push_back(article(id, 1 + id % 3, ""));
        articles.back()->parcont1 = text(8);
        ReindexArticle(idx, *articles.back(), false);
    }
    for (int round = 0; round < 300; ++round) {
        TZvSearchArticle& a = *articles[size_t(rng() % articles.size())];
        // Up to 11 words, including none, so emptying an article is covered.
        a.parcont1 = text(int(rng() % 12));
        const auto before = snapshot(idx);
        const qint32 maxBefore = idx.MaxID;
        // The plan is taken on the unchanged index and compared afterwards with the ids that the
        // real reindex assigns.
        const TIntArray planned = PlanWordIds(idx, a.parcont1);
        ASSERT_EQ(snapshot(idx), before) << "the plan changed the index, round " << round;
        ASSERT_EQ(idx.MaxID, maxBefore);
        ReindexArticle(idx, a, false);
        ASSERT_EQ(planned, a.wrds2) << "round " << round << ": " << a.parcont1.toStdString();
    }
}

TEST(FullReindex, RebuildsSortsSavesAndRewritesTheBooks) {
    Library lib;
    // Stale ids and the word МУСОР must not survive, because the index is rebuilt from the texts
    // alone.
    lib.corpus.allarticles[0]->wrds2 = {3, 55};  // stale ids from an older index
    TWordsIndex idx;
    idx.AddWord(u8s("МУСОР"), 1, kAddWordOccurrence, 1);
    ASSERT_FALSE(QFileInfo::exists(lib.corpus.folders.idx()));

    const QString message = FullReindex(lib.corpus, idx);

    // The eleven words are ЁЛКА, И, ЕЛЬ, 1941, ГОДА, ZETA, ALPHA, ЕЁ, ЕЖИ, ЖУК and БЕЖИТ. МУСОР
    // does not count.
    EXPECT_EQ(message, u8s("Переиндексация завершена! Всего слов: 11"));
    EXPECT_EQ(idx.wordCount(), 11);
    EXPECT_EQ(idx.MaxID, 11);
    EXPECT_EQ(idx.FindWord(u8s("МУСОР")), nullptr);
    // First letters come out sorted with Ё right after Е, then Latin, then digits. Under Е the
    // second letters are Ё, Ж and Л, from ЕЁ, ЕЖИ and ЕЛЬ.
    EXPECT_EQ(idx.MainRoot.letters, u8s("БГЕЁЖИAZ1"));
    EXPECT_EQ(idx.FindWord(u8s("Е"))->letters, u8s("ЁЖЛ"));

    struct Word {
        const char* w;
        Counters counters;
        TIntArray artids;
    };
    // ЖУК appears in article 2 (group 1) and article 3 (group 3), giving counters {1, 0, 1}. ЕЛЬ
    // appears in two group-1 articles, giving {2, 0, ...}.
    const Word words[] = {
        {"ЕЛЬ", {2, 0, 0, 0, 0, 0}, {1, 2}},
        {"ЖУК", {1, 0, 1, 0, 0, 0}, {2, 3}},
        {"И", {1, 0, 1, 0, 0, 0}, {1, 3}},
        {"1941", {1, 0, 0, 0, 0, 0}, {1}},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.w);
        const TWordRoot* n = idx.FindWord(u8s(w.w));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(countersOf(n), w.counters);
        EXPECT_EQ(n->artids, w.artids);
    }
    for (const auto& a : lib.corpus.allarticles) {
        SCOPED_TRACE(a->Fid);
        EXPECT_EQ(wordsOf(idx, a->wrds2), tokens(a->parcont1));
        EXPECT_TRUE(std::is_sorted(a->wrds2.begin(), a->wrds2.end()));
    }

    // The index folder was made and holds the same index.
    TWordsIndex reloaded;
    reloaded.LoadIndexFromDir(lib.corpus.folders.idx());
    EXPECT_EQ(snapshot(reloaded), snapshot(idx));
    EXPECT_EQ(reloaded.MainRoot.letters, idx.MainRoot.letters);

    // Every book's cache file now carries the new word ids.
    TCorpus again(lib.tmp.path());
    for (qint32 b : {1, 2}) EXPECT_EQ(again.LoadBook(b), QString());
    ASSERT_EQ(again.allarticles.size(), 3u);
    for (const auto& a : again.allarticles) {
        SCOPED_TRACE(a->Fid);
        EXPECT_EQ(a->wrds2, lib.corpus.GetArticleByID(a->Fid)->wrds2);
    }
}

// A second full reindex over the same corpus must give the same nodes and byte-identical main.dat.
TEST(FullReindex, RunTwiceGivesTheSameIndex) {
    Library lib;
    TWordsIndex idx;
    FullReindex(lib.corpus, idx);
    const auto first = snapshot(idx);
    const QByteArray mainFile = readAll(lib.corpus.folders.idx() + u"main.dat"_s);
    FullReindex(lib.corpus, idx);
    EXPECT_EQ(snapshot(idx), first);
    EXPECT_EQ(readAll(lib.corpus.folders.idx() + u"main.dat"_s), mainFile);
}

}  // namespace
}  // namespace velmar
