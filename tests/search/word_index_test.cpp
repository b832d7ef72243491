// The word index: AddWord's four modes, the files of data/idx/ byte for byte,
// and what loading does with files that disagree with each other.

#include "common/errors.h"
#include "common/start_gate.h"
#include "search/search_fixture.h"
#include "corpus/article.h"
#include "search/engine_fixture.h"
#include "search/reindex.h"
#include "search/search_panel_index.h"
#include "search/word_index.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <random>
#include <set>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::Bytes;
using test::countersOf;
using test::file;
using test::readAll;
using test::u8s;
using test::writeAll;

using Counters = std::array<qint32, 6>;

// --- AddWord ---

TEST(AddWord, LookupCreatesNothing) {
    TWordsIndex idx;
    // The lookup constant and the two modes below the removal range (-272 and -5000) all act as
    // lookup, so on an empty index none of them returns a node or adds a root letter, an id or a
    // word; the article 5 and group 1 are ignored.
    for (int mode : {kAddWordLookup, -272, -5000}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(idx.AddWord(u8s("МИР"), 5, mode, 1), nullptr);
        EXPECT_TRUE(idx.MainRoot.letters.isEmpty());
        EXPECT_EQ(idx.MaxID, 0);
        EXPECT_EQ(idx.wordCount(), 0);
    }

    // Registering МИРА builds the chain М, И, Р, А, so МИР exists as a node but carries no id of
    // its own.
    idx.AddWord(u8s("МИРА"), 0, kAddWordRegister, 1);
    TWordRoot* prefix = idx.AddWord(u8s("МИР"), 5, kAddWordLookup, 1);
    ASSERT_NE(prefix, nullptr) << "a prefix node is returned even without a word of its own";
    EXPECT_EQ(prefix->id, -1);
    EXPECT_EQ(countersOf(prefix), Counters{});
    EXPECT_TRUE(prefix->artids.isEmpty());
    // МИРЫ leaves the tree at its last letter and МИРАЖ runs past the end of it; lookup returns
    // null for both and adds no node, so MaxID stays 1.
    EXPECT_EQ(idx.AddWord(u8s("МИРЫ"), 5, kAddWordLookup, 1), nullptr);
    EXPECT_EQ(idx.AddWord(u8s("МИРАЖ"), 5, kAddWordLookup, 1), nullptr);
    EXPECT_EQ(idx.MaxID, 1);
    EXPECT_EQ(idx.words_array, QStringList{u8s("МИРА")});
}

TEST(AddWord, RegisterGivesEachWordOneId) {
    TWordsIndex idx;
    const char* words[] = {"МИРА", "МИР", "МИРА", "ZEN", "МИР", "42"};
    // Ids go out in order of first arrival, and a repeated word gets back the id it already has:
    // МИРА 0, МИР 1, ZEN 2, 42 3.
    const qint32 ids[] = {0, 1, 0, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(words[i]);
        TWordRoot* n = idx.AddWord(u8s(words[i]), 9, kAddWordRegister, 1);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->id, ids[i]);
        EXPECT_EQ(n->GetPrefix(), u8s(words[i]));
        EXPECT_EQ(countersOf(n), Counters{}) << "register changes no counter";
        EXPECT_TRUE(n->artids.isEmpty());
    }
    // MaxID is the next id to hand out, here the count of distinct words, 4.
    EXPECT_EQ(idx.MaxID, 4);
    EXPECT_EQ(idx.words_array, (QStringList{u8s("МИРА"), u8s("МИР"), u8s("ZEN"), u8s("42")}));
    // nodeOfWord(id) and words_array[id] must name the same word for every id below MaxID.
    for (qint32 id = 0; id < 4; ++id) EXPECT_EQ(idx.nodeOfWord(id)->GetPrefix(), idx.words_array[id]);
    // Ids at or past MaxID, and negative ids, have no node.
    EXPECT_EQ(idx.nodeOfWord(4), nullptr);
    EXPECT_EQ(idx.nodeOfWord(-1), nullptr);
    // Registering does not sort: the root holds М, Z, 4 as they arrived, and only CheckOrder sorts
    // them (see the sorting test).
    EXPECT_EQ(idx.MainRoot.letters, u8s("МZ4")) << "new letters are appended in arrival order";
}

TEST(AddWord, OccurrencesCountByGroupAndKeepArticleIdsSorted) {
    TWordsIndex idx;
    const QString w = u8s("ОГОНЬ");
    // Five adds in group 4 insert each article id into artids in sorted place, keeping duplicates,
    // and raise counters[3] (group g counts in counters[g - 1]) to 5.
    for (qint32 art : {5, 3, 5, 9, 3}) idx.AddWord(w, art, kAddWordOccurrence, 4);
    // Mode 25 in group 2 adds article 7 and sets counters[1] to 1.
    idx.AddWord(w, 7, 25, 2);  // any positive mode adds
    TWordRoot* n = idx.FindWord(w);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->id, 0);
    EXPECT_EQ(n->artids, (TIntArray{3, 3, 5, 5, 7, 9}));
    EXPECT_EQ(countersOf(n), (Counters{0, 1, 0, 5, 0, 0}));

    // Removal drops just one of the two 5s and lowers counters[3] from 5 to 4.
    idx.AddWord(w, 5, kRemoveWordOccurrence, 4);
    EXPECT_EQ(n->artids, (TIntArray{3, 3, 5, 7, 9})) << "one equal id removed";
    EXPECT_EQ(countersOf(n), (Counters{0, 1, 0, 4, 0, 0}));

    // Mode -270 in group 2 removes one 3 and brings counters[1] from 1 back to 0.
    idx.AddWord(w, 3, -270, 2);  // any mode from -270 to -1 removes
    EXPECT_EQ(n->artids, (TIntArray{3, 5, 7, 9}));
    EXPECT_EQ(countersOf(n), (Counters{0, 0, 0, 4, 0, 0}));

    // Adding 0 puts it at the front of artids and raises counters[0]; the removal then lowers
    // counters[0] back to 0 but leaves the 0 in the list.
    idx.AddWord(w, 0, kAddWordOccurrence, 1);
    idx.AddWord(w, 0, kRemoveWordOccurrence, 1);
    EXPECT_EQ(n->artids, (TIntArray{0, 3, 5, 7, 9})) << "article id 0 is never removed";
    EXPECT_EQ(countersOf(n), (Counters{0, 0, 0, 4, 0, 0}));

    idx.AddWord(w, 42, kRemoveWordOccurrence, 4);
    EXPECT_EQ(n->artids, (TIntArray{0, 3, 5, 7, 9})) << "an id not in the list removes nothing";
    // However many occurrences were added or removed, the word keeps its single id.
    EXPECT_EQ(idx.MaxID, 1);
    EXPECT_EQ(idx.wordCount(), 1);
}

TEST(AddWord, GroupOutsideOneToSixChangesNoCounter) {
    TWordsIndex idx;
    const QString w = u8s("СЛОВО");
    // Groups 0, 7, -1 and 100 fall outside 1..6: the article id still comes and goes, but no
    // counter moves.
    for (int group : {0, 7, -1, 100}) {
        SCOPED_TRACE(group);
        idx.AddWord(w, 4, kAddWordOccurrence, group);
        TWordRoot* n = idx.FindWord(w);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(countersOf(n), Counters{});
        EXPECT_EQ(n->artids, TIntArray{4});
        // Each round removes what it added, so the next group starts from an empty artids list.
        idx.AddWord(w, 4, kRemoveWordOccurrence, group);
        EXPECT_EQ(countersOf(n), Counters{});
        EXPECT_TRUE(n->artids.isEmpty());
    }
}

// A plain model of the index: for every word its id, counters and article
// ids; the tree holds a node for every prefix of a registered word.
struct ModelWord {
    // The id the index must have given the word, counted the way registerWord counts it.
    qint32 id;
    // Same layout as countersOf: counters[g - 1] for group g.
    Counters counters{};
    // Kept sorted with duplicates, as the index keeps artids.
    std::vector<qint32> artids;
};

void expectIndexMatchesModel(const TWordsIndex& idx, const std::map<QString, ModelWord>& model, qint32 nextId) {
    EXPECT_EQ(idx.MaxID, nextId);
    // ASSERT rather than EXPECT: if the word counts differ, the per-word checks below would only
    // add noise.
    ASSERT_EQ(idx.wordCount(), nextId);
    for (const auto& [w, m] : model) {
        SCOPED_TRACE(w.toStdString());
        const TWordRoot* n = idx.FindWord(w);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->id, m.id);
        EXPECT_EQ(countersOf(n), m.counters);
        EXPECT_EQ(std::vector<qint32>(n->artids.begin(), n->artids.end()), m.artids);
        // Checks the three views of one word against each other: the id → word list, the id → node
        // map, and the node's parent chain back to its prefix.
        EXPECT_EQ(idx.words_array.value(m.id), w);
        EXPECT_EQ(idx.nodeOfWord(m.id), n);
        EXPECT_EQ(n->GetPrefix(), w);
    }
}

TEST(AddWord, RandomOperationsAgreeWithPlainModelAndSurviveSaveAndLoad) {
    // Five letters from three scripts (Cyrillic including Ё, Latin, a digit) and words of one to
    // four letters, so words, shared prefixes and repeats all happen often.
    const QString alphabet = u8s("АБЁZ7");
    // A fixed seed makes every run draw the same 3000 steps, so a failure can be replayed.
    std::mt19937 rng(1234);
    std::map<QString, ModelWord> model;
    // Every prefix of every registered word: exactly the strings for which lookup must return a
    // node.
    std::set<QString> prefixes;
    qint32 nextId = 0;
    TWordsIndex idx;

    auto randomWord = [&] {
        QString w;
        for (int k = 1 + int(rng() % 4); k > 0; --k) w += alphabet[qsizetype(rng() % alphabet.size())];
        return w;
    };
    // The model's registration: a word seen for the first time takes nextId and records all its
    // prefixes; a known word returns its entry unchanged.
    auto registerWord = [&](const QString& w) -> ModelWord& {
        auto it = model.find(w);
        if (it == model.end()) {
            it = model.emplace(w, ModelWord{nextId++, {}, {}}).first;
            for (qsizetype k = 1; k <= w.size(); ++k) prefixes.insert(w.left(k));
        }
        return it->second;
    };

    for (int step = 0; step < 3000; ++step) {
        const QString w = randomWord();
        // op 0 looks up, 1 registers, 2 adds an occurrence, 3 removes one.
        const int op = int(rng() % 4);
        // Article ids 0..5, so the rule that article 0 is never removed gets exercised.
        const qint32 art = qint32(rng() % 6);  // includes 0
        // Groups 0..7, so both out-of-range groups, 0 and 7, come up next to the six real ones.
        const int group = int(rng() % 8);       // includes 0 and 7
        SCOPED_TRACE(u"step %1 op %2 word %3 art %4 group %5"_s.arg(step).arg(op).arg(w).arg(art).arg(group)
                         .toStdString());
        if (op == 0) {
            const TWordRoot* n = idx.AddWord(w, art, kAddWordLookup, group);
            // A lookup finds a node exactly when the word is a registered word or a prefix of one,
            // and creates nothing.
            ASSERT_EQ(n != nullptr, prefixes.count(w) == 1);
            if (n) {
                // Prefix-only nodes carry id -1.
                ASSERT_EQ(n->id, model.count(w) ? model.at(w).id : -1);
            }
            continue;
        }
        // Ops 1 to 3 all create the word if it is new, so the model registers it before applying
        // the op.
        ModelWord& m = registerWord(w);
        const bool known = group >= 1 && group <= 6;
        if (op == 2) {
            // upper_bound places the new id after any equal ones, keeping the list sorted; equal
            // ids cannot be told apart, so their order does not matter.
            m.artids.insert(std::upper_bound(m.artids.begin(), m.artids.end(), art), art);
            if (known) ++m.counters[size_t(group - 1)];
        } else if (op == 3) {
            // The counter falls whether or not the article id is in the list, so it can go below
            // zero; the index has to match this.
            if (known) --m.counters[size_t(group - 1)];
            // Article 0 stays, as in the test above; for any other id only the first equal entry
            // goes.
            if (art > 0) {
                const auto it = std::find(m.artids.begin(), m.artids.end(), art);
                if (it != m.artids.end()) m.artids.erase(it);
            }
        }
        const TWordRoot* n = idx.AddWord(w, art, op == 1 ? kAddWordRegister : op == 2 ? kAddWordOccurrence
                                                                                       : kRemoveWordOccurrence,
                                         group);
        ASSERT_NE(n, nullptr);
        ASSERT_EQ(n->id, m.id);
    }
    // After all steps the whole index has to equal the model, not only the ids checked step by
    // step.
    expectIndexMatchesModel(idx, model, nextId);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Saving and loading again must keep ids, counters, article ids and prefixes.
    idx.SaveIndexToDir(dir.path());
    TWordsIndex loaded;
    loaded.LoadIndexFromDir(dir.path());
    expectIndexMatchesModel(loaded, model, nextId);
    // The unsorted root order survives the file round trip.
    EXPECT_EQ(loaded.MainRoot.letters, idx.MainRoot.letters);
}

// --- files ---

// МИР (5 in group 2), МИРА (5 in group 2), ДА (3 in group 1, 5 in group 2).
void buildSmallIndex(TWordsIndex& idx) {
    // Added in this order, МИР gets id 0, МИРА id 1 and ДА id 2; ДА ends up with counters {1, 1,
    // 0, 0, 0, 0} and artids {3, 5}.
    idx.AddWord(u8s("МИР"), 5, kAddWordOccurrence, 2);
    idx.AddWord(u8s("МИРА"), 5, kAddWordOccurrence, 2);
    idx.AddWord(u8s("ДА"), 3, kAddWordOccurrence, 1);
    idx.AddWord(u8s("ДА"), 5, kAddWordOccurrence, 2);
}

TEST(IndexFiles, SavedByteForByte) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString dir = tmp.path() + u"/data/idx"_s;  // created by the save
    TWordsIndex idx;
    buildSmallIndex(idx);
    // The page state set here goes into work.dat.
    idx.cur_search = u8s("МИ");
    // Entry 0 is not saved; entries 1..6 (true, false, true, true, false, true) become the six
    // switch bytes 1 0 1 1 0 1 after the count 6.
    idx.groupSwitches = {false, true, false, true, true, false, true};
    idx.w_from = 51;
    idx.w_to = 100;
    idx.SaveIndexToDir(dir);
    // Saving makes the target folder the index's work_path.
    EXPECT_EQ(idx.work_path, dir);

    // main.dat holds the root letters, then MaxID 3, then a further integer 2.
    EXPECT_EQ(readAll(file(dir, u"main.dat"_s)), Bytes().str(u8s("МД")).i32(3).i32(2).b);
    // Each letter file holds one node record per node, starting at the letter's own node and going
    // down, parent before child: id (-1 for a prefix node), child letters, then counters and
    // article ids; here М(-1) → И(-1) → Р(МИР, id 0) → А(МИРА, id 1).
    EXPECT_EQ(readAll(file(dir, u8s("М.dat"))), Bytes()
                                                     .node(-1, u8s("И"))
                                                     .node(-1, u8s("Р"))
                                                     .node(0, u8s("А"), {0, 1, 0, 0, 0, 0}, {5})
                                                     .node(1, u8s(""), {0, 1, 0, 0, 0, 0}, {5})
                                                     .b);
    EXPECT_EQ(readAll(file(dir, u8s("Д.dat"))),
              Bytes().node(-1, u8s("А")).node(2, u8s(""), {1, 1, 0, 0, 0, 0}, {3, 5}).b);
    // Every word is Cyrillic, so words.dat is in Windows-1251, one line per id.
    EXPECT_EQ(readAll(file(dir, u"words.dat"_s)), test::cp1251Lines({u8s("МИР"), u8s("МИРА"), u8s("ДА")}));
    Bytes work;
    work.i32(2).str(u8s("МИ")).i32(6).u8(1).u8(0).u8(1).u8(1).u8(0).u8(1).i32(51).i32(100);
    EXPECT_EQ(readAll(file(dir, u"work.dat"_s)), work.b);
    // Exactly main.dat, М.dat, Д.dat, words.dat and work.dat.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name).size(), 5) << "no stray or temporary files";
}

TEST(IndexFiles, SaveLetterAndWordListWriteOnlyTheirFiles) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    TWordsIndex idx;
    buildSmallIndex(idx);
    // The partial saves write into work_path, so it is set by hand here.
    idx.work_path = tmp.path();
    // Щ is not a root letter, so nothing is written.
    idx.SaveLetter(u'Щ');
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::Files).isEmpty()) << "no file for a letter the tree lacks";
    // Saving one letter writes only that letter's file.
    idx.SaveLetter(u'Д');
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{u8s("Д.dat")});
    EXPECT_EQ(readAll(file(tmp.path(), u8s("Д.dat"))),
              Bytes().node(-1, u8s("А")).node(2, u8s(""), {1, 1, 0, 0, 0, 0}, {3, 5}).b);
    idx.SaveWordList();
    EXPECT_EQ(readAll(file(tmp.path(), u"words.dat"_s)), test::cp1251Lines({u8s("МИР"), u8s("МИРА"), u8s("ДА")}));
    idx.SaveMainFile();
    EXPECT_EQ(readAll(file(tmp.path(), u"main.dat"_s)), Bytes().str(u8s("МД")).i32(3).i32(2).b);
}

// words.dat after each change of the list is the whole list, one word a line
// by id: in Windows-1251 while every word fits, else all of it as UTF-8 with
// its mark; also after the index is emptied and filled again.
TEST(IndexFiles, WordListAfterEveryChangeIsTheWholeList) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    TWordsIndex idx;
    idx.work_path = tmp.path();
    struct Round {
        bool clearFirst;
        QStringList added;
        const char* label;
    };
    const Round rounds[] = {
        {false, {u8s("МИР"), u8s("МИРА")}, "first words"},
        {false, {u8s("ДА")}, "one more"},
        {false, {}, "nothing new"},
        {false, {u8s("ДА"), u8s("ЁЖ"), u"ZOO"_s}, "a known word and two new ones"},
        {false, {u"ŒUF"_s}, "a word outside the code page"},
        {false, {u8s("ДОМ")}, "one more after it"},
        {true, {u8s("КОТ"), u8s("МИР")}, "the index emptied and filled again"},
        {false, {u8s("ЛЕС")}, "and one more"},
    };
    // Mirrors words_array: a word is appended only the first time it is added.
    QStringList all;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.label);
        if (r.clearFirst) {
            // Clear empties the index, and the next words start again from id 0.
            idx.Clear();
            all.clear();
        }
        for (const QString& w : r.added) {
            idx.AddWord(w, 1, kAddWordOccurrence, 1);
            if (!all.contains(w)) all << w;
        }
        idx.SaveWordList();
        // ŒUF is the only word here that Windows-1251 cannot hold; from its round on the whole
        // file is UTF-8 with a byte order mark, until Clear drops it and the file goes back to the
        // code page.
        const bool fits = std::all_of(all.cbegin(), all.cend(), [](const QString& w) { return w != u"ŒUF"_s; });
        QString text;
        // The UTF-8 form ends each line with CR LF as well.
        for (const QString& w : all) text += w + u"\r\n"_s;
        EXPECT_EQ(readAll(file(tmp.path(), u"words.dat"_s)),
                  fits ? test::cp1251Lines(all) : QByteArray("\xEF\xBB\xBF") + text.toUtf8());
    }
}

// A hand-made index: ЁЖ (id 1), ЁЖИК (id 0, a word below a word), ZOO (id 2)
// and 7 (id 3), with a prefix node ЁЖИ that is no word.
struct HandIndex {
    QTemporaryDir tmp;
    QString dir() const { return tmp.path(); }

    HandIndex() {
        // Root letters Ё, Z, 7, then MaxID 4 and the further integer 2, as the save writes them.
        writeAll(file(dir(), u"main.dat"_s), Bytes().str(u8s("ЁZ7")).i32(4).i32(2).b);
        writeAll(file(dir(), u"words.dat"_s), test::cp1251Lines({u8s("ЁЖИК"), u8s("ЁЖ"), u"ZOO"_s, u"7"_s}));
        // Chain Ё(-1) → Ж(ЁЖ, id 1) → И(-1) → К(ЁЖИК, id 0).
        writeAll(file(dir(), u8s("Ё.dat")), Bytes()
                                                 .node(-1, u8s("Ж"))
                                                 .node(1, u8s("И"), {1, 0, 0, 0, 0, 2}, {4, 10, 12})
                                                 .node(-1, u8s("К"))
                                                 .node(0, u8s(""), {0, 0, 3, 0, 0, 0}, {1, 2, 3})
                                                 .b);
        // Chain Z(-1) → O(-1) → O(ZOO, id 2).
        writeAll(file(dir(), u"Z.dat"_s), Bytes()
                                               .node(-1, u"O"_s)
                                               .node(-1, u"O"_s)
                                               .node(2, u""_s, {0, 0, 0, 0, 1, 0}, {77})
                                               .b);
        // The letter node is itself the word 7 (id 3) and has no children.
        writeAll(file(dir(), u"7.dat"_s), Bytes().node(3, u""_s, {0, 0, 0, 1, 0, 0}, {8}).b);
        Bytes work;
        // Switch bytes 0 0 1 0 0 1 turn on groups 3 and 6; the page is 51 to 100.
        work.i32(2).str(u8s("ЁЖ")).i32(6).u8(0).u8(0).u8(1).u8(0).u8(0).u8(1).i32(51).i32(100);
        writeAll(file(dir(), u"work.dat"_s), work.b);
    }
};

TEST(IndexFiles, HandWrittenIndexLoadsAndSavesBackIdentically) {
    HandIndex hand;
    TWordsIndex idx;
    idx.LoadIndexFromDir(hand.dir());
    EXPECT_EQ(idx.work_path, hand.dir());
    EXPECT_EQ(idx.MaxID, 4);
    EXPECT_EQ(idx.MainRoot.letters, u8s("ЁZ7"));
    EXPECT_EQ(idx.words_array, (QStringList{u8s("ЁЖИК"), u8s("ЁЖ"), u"ZOO"_s, u"7"_s}));
    EXPECT_EQ(idx.cur_search, u8s("ЁЖ"));
    EXPECT_EQ(idx.w_from, 51);
    EXPECT_EQ(idx.w_to, 100);
    // Groups 3 and 6 come on, from the third and sixth switch bytes.
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(idx.groupSwitches[size_t(g)], g == 3 || g == 6) << "group " << g;

    struct Word {
        const char* w;
        qint32 id;
        Counters counters;
        TIntArray artids;
    };
    const Word words[] = {
        {"ЁЖИК", 0, {0, 0, 3, 0, 0, 0}, {1, 2, 3}},
        {"ЁЖ", 1, {1, 0, 0, 0, 0, 2}, {4, 10, 12}},
        {"ZOO", 2, {0, 0, 0, 0, 1, 0}, {77}},
        {"7", 3, {0, 0, 0, 1, 0, 0}, {8}},
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.w);
        const TWordRoot* n = idx.FindWord(u8s(w.w));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->id, w.id);
        EXPECT_EQ(countersOf(n), w.counters);
        EXPECT_EQ(n->artids, w.artids);
        EXPECT_EQ(idx.nodeOfWord(w.id), n);
        EXPECT_EQ(n->GetPrefix(), u8s(w.w)) << "parent links lead back to the root";
    }
    // The И node between ЁЖ and ЁЖИК loads as a prefix node.
    ASSERT_NE(idx.FindWord(u8s("ЁЖИ")), nullptr);
    EXPECT_EQ(idx.FindWord(u8s("ЁЖИ"))->id, -1);
    // Е and Ё are different letters, so ЕЖ is not found.
    EXPECT_EQ(idx.FindWord(u8s("ЕЖ")), nullptr);

    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    idx.SaveIndexToDir(again.path());
    // Every file, including the id order and the encoding of words.dat, comes back byte for byte
    // as written.
    for (const QString& name : {u"main.dat"_s, u"words.dat"_s, u8s("Ё.dat"), u"Z.dat"_s, u"7.dat"_s, u"work.dat"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readAll(file(again.path(), name)), readAll(file(hand.dir(), name)));
    }

    // The next new word gets the next id, on the next line.
    TWordRoot* fresh = idx.AddWord(u8s("ЁЖИКИ"), 1, kAddWordRegister, 1);
    EXPECT_EQ(fresh->id, 4);
    EXPECT_EQ(idx.words_array.value(4), u8s("ЁЖИКИ"));
}

TEST(IndexFiles, WordsFileWithByteOrderMarkIsReadInItsEncoding) {
    HandIndex hand;
    // Same four words as UTF-8 with a byte order mark, lines ending in CR LF.
    writeAll(file(hand.dir(), u"words.dat"_s),
             QByteArray("\xEF\xBB\xBF") + u8s("ЁЖИК\r\nЁЖ\r\nZOO\r\n7\r\n").toUtf8());
    TWordsIndex idx;
    idx.LoadIndexFromDir(hand.dir());
    EXPECT_EQ(idx.words_array, (QStringList{u8s("ЁЖИК"), u8s("ЁЖ"), u"ZOO"_s, u"7"_s}));
    EXPECT_EQ(idx.FindWord(u8s("ЁЖ"))->id, 1);
}

TEST(IndexFiles, MaxIdIsAtLeastTheNumberOfWords) {
    HandIndex hand;
    // main.dat claims MaxID 1 although words.dat holds 4 words.
    writeAll(file(hand.dir(), u"main.dat"_s), Bytes().str(u8s("ЁZ7")).i32(1).i32(2).b);
    TWordsIndex idx;
    idx.LoadIndexFromDir(hand.dir());
    // Loading raises MaxID to the word count, 4; at 1, the next new word would take ЁЖ's id.
    EXPECT_EQ(idx.MaxID, 4);
    EXPECT_EQ(idx.AddWord(u8s("ЖУК"), 1, kAddWordRegister, 1)->id, 4) << "an id of words.dat is never handed out";

    // An older main.dat with only the root letters.
    writeAll(file(hand.dir(), u"main.dat"_s), Bytes().str(u8s("ЁZ7")).b);
    idx.LoadIndexFromDir(hand.dir());
    EXPECT_EQ(idx.MaxID, 4);
    EXPECT_EQ(idx.wordCount(), 4);
}

TEST(IndexFiles, MaxIdBeyondTheWordsStillKeepsNewWordsOnTheirLine) {
    // main.dat promises more ids than words.dat holds. Whatever the loader
    // makes of it, a new word must land on the line of its id, or the saved
    // index can no longer be loaded.
    HandIndex hand;
    // MaxID 9, but only ids 0..3 have words.
    writeAll(file(hand.dir(), u"main.dat"_s), Bytes().str(u8s("ЁZ7")).i32(9).i32(2).b);
    TWordsIndex idx;
    try {
        idx.LoadIndexFromDir(hand.dir());
    } catch (const EVelmarError&) {
        SUCCEED() << "rejected as damaged";
        return;
    }
    const TWordRoot* n = idx.AddWord(u8s("ЖУК"), 1, kAddWordOccurrence, 1);
    ASSERT_NE(n, nullptr);
    // The new word's id must be its index in words_array, whatever MaxID the loader kept.
    EXPECT_EQ(idx.words_array.value(n->id), u8s("ЖУК")) << "id " << n->id << ", line "
                                                        << idx.words_array.indexOf(u8s("ЖУК"));
    QTemporaryDir again;
    ASSERT_TRUE(again.isValid());
    idx.SaveIndexToDir(again.path());
    TWordsIndex reloaded;
    // The saved words.dat has to agree with the saved nodes again.
    EXPECT_NO_THROW(reloaded.LoadIndexFromDir(again.path()));
}

TEST(IndexFiles, MissingMainFileLeavesAnEmptyIndex) {
    HandIndex hand;
    QFile::remove(file(hand.dir(), u"main.dat"_s));
    TWordsIndex idx;
    // A word and a search text from before the load must not survive it.
    idx.AddWord(u8s("СТАРОЕ"), 1, kAddWordOccurrence, 1);
    idx.cur_search = u8s("СТ");
    EXPECT_NO_THROW(idx.LoadIndexFromDir(hand.dir()));
    EXPECT_EQ(idx.MaxID, 0);
    EXPECT_EQ(idx.wordCount(), 0);
    EXPECT_TRUE(idx.MainRoot.letters.isEmpty());
    EXPECT_EQ(idx.FindWord(u8s("СТАРОЕ")), nullptr);
    EXPECT_EQ(idx.work_path, hand.dir());
    // The folder's work.dat holds 51 to 100, yet with main.dat gone the range comes back as the
    // defaults 1 to 50.
    EXPECT_EQ(idx.w_from, 1);
    EXPECT_EQ(idx.w_to, 50);

    TWordsIndex nothing;
    // A folder that does not exist also leaves an empty index without an error.
    EXPECT_NO_THROW(nothing.LoadIndexFromDir(hand.dir() + u"/no-such-folder"_s));
    EXPECT_EQ(nothing.wordCount(), 0);
}

TEST(IndexFiles, DamagedFilesAreRejectedNamingTheFileAndLeaveTheIndexEmpty) {
    struct Case {
        std::function<void(const QString& dir)> damage;
        const char* namedFile;
        const char* label;
    };
    const Case cases[] = {
        {[](const QString& d) { QFile::remove(file(d, u"Z.dat"_s)); }, "Z.dat", "missing letter file"},
        {[](const QString& d) {
             writeAll(file(d, u"words.dat"_s), test::cp1251Lines({u8s("ЁЖ"), u8s("ЁЖИК"), u"ZOO"_s, u"7"_s}));
         },
         "words.dat", "wrong word at a line"},
        {[](const QString& d) {
             // Id 3 has a node but no line.
             writeAll(file(d, u"words.dat"_s), test::cp1251Lines({u8s("ЁЖИК"), u8s("ЁЖ"), u"ZOO"_s}));
         },
         "words.dat", "too few lines"},
        {[](const QString& d) {
             writeAll(file(d, u"words.dat"_s),
                      test::cp1251Lines({u8s("ЁЖИК"), u8s("ЁЖ"), u"ZOO"_s, u"7"_s, u8s("ЛИШНЕЕ")}));
         },
         "words.dat", "a line no node has"},
        {[](const QString& d) { QFile::remove(file(d, u"words.dat"_s)); }, "words.dat", "words file missing"},
        {[](const QString& d) {
             const QByteArray b = readAll(file(d, u8s("Ё.dat")));
             // The last three bytes of Ё.dat are gone, so its last record is incomplete.
             writeAll(file(d, u8s("Ё.dat")), b.left(b.size() - 3));
         },
         "Ё.dat", "truncated letter file"},
        {[](const QString& d) {
             const QByteArray b = readAll(file(d, u8s("Ё.dat")));
             // Only the first seven bytes are kept; per the label, the cut falls inside a letters
             // string.
             writeAll(file(d, u8s("Ё.dat")), b.left(7));
         },
         "Ё.dat", "letter file cut inside the letters string"},
        {[](const QString& d) { writeAll(file(d, u"7.dat"_s), QByteArray()); }, "7.dat", "empty letter file"},
        {[](const QString& d) {
             // The last O now claims id 3, which 7.dat also claims.
             writeAll(file(d, u"Z.dat"_s), Bytes().node(-1, u"O"_s).node(-1, u"O"_s).node(3, u""_s).b);
         },
         "Z.dat", "two nodes claim the same id"},
        {[](const QString& d) { writeAll(file(d, u"main.dat"_s), QByteArray("\x10\x00", 2)); }, "main.dat",
         "truncated main.dat"},
        {[](const QString& d) { writeAll(file(d, u"work.dat"_s), Bytes().i32(2).str(u8s("ЁЖ")).i32(6).b); },
         "work.dat", "truncated work.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case damages its own fresh copy of the hand-made index.
        HandIndex hand;
        c.damage(hand.dir());
        test::FakeIndexView view;
        TWordsIndex idx;
        idx.view = &view;
        // A word added before the load must be gone afterwards too.
        idx.AddWord(u8s("СТАРОЕ"), 1, kAddWordOccurrence, 1);
        try {
            idx.LoadIndexFromDir(hand.dir());
            ADD_FAILURE() << "loaded without an error";
        } catch (const EVelmarError& e) {
            EXPECT_TRUE(e.message().contains(u8s(c.namedFile))) << e.message().toStdString();
        }
        // Whatever the load threw away, the bound view stays.
        EXPECT_EQ(idx.view, &view) << "the view binding survives";
        EXPECT_EQ(idx.MaxID, 0);
        EXPECT_EQ(idx.wordCount(), 0);
        EXPECT_TRUE(idx.MainRoot.letters.isEmpty());
        EXPECT_TRUE(idx.MainRoot.sublinks.empty());
        EXPECT_EQ(idx.FindWord(u8s("ЁЖ")), nullptr);
        EXPECT_EQ(idx.FindWord(u8s("СТАРОЕ")), nullptr);
        // The empty index is usable: the first word gets id 0.
        EXPECT_EQ(idx.AddWord(u8s("НОВОЕ"), 1, kAddWordRegister, 1)->id, 0);
    }
}

// --- loading in the background ---

TEST(IndexFiles, LoadedInTheBackgroundIsTheIndexLoadedAtOnce) {
    HandIndex hand;
    TWordsIndex direct;
    direct.LoadIndexFromDir(hand.dir());

    test::FakeIndexView view;
    TWordsIndex idx;
    idx.view = &view;
    idx.StartLoading(hand.dir());
    // The page state from work.dat is there as soon as StartLoading returns, before the word index
    // is.
    EXPECT_EQ(idx.cur_search, u8s("ЁЖ")) << "the page state is there at once";
    EXPECT_EQ(idx.groupSwitches, direct.groupSwitches);
    idx.WaitLoaded();
    EXPECT_TRUE(idx.loaded());
    EXPECT_EQ(idx.view, &view) << "the view binding survives";
    EXPECT_EQ(idx.work_path, hand.dir());
    // The background load also sets terms.folder to the index folder.
    EXPECT_EQ(idx.terms.folder, hand.dir());
    EXPECT_EQ(idx.MaxID, direct.MaxID);
    EXPECT_EQ(idx.words_array, direct.words_array);
    EXPECT_EQ(idx.MainRoot.letters, direct.MainRoot.letters);
    EXPECT_EQ(std::tie(idx.cur_search, idx.w_from, idx.w_to), std::tie(direct.cur_search, direct.w_from, direct.w_to));
    // The tree is built in another object and moved in, so the root's children must point at this
    // object's MainRoot.
    for (const auto& letter : idx.MainRoot.sublinks) EXPECT_EQ(letter->parent, &idx.MainRoot) << "the root has moved";
    for (qint32 id = 0; id < idx.wordCount(); ++id) {
        ASSERT_NE(idx.nodeOfWord(id), nullptr);
        EXPECT_EQ(idx.nodeOfWord(id)->GetPrefix(), idx.words_array[id]);
        EXPECT_EQ(idx.FindWord(idx.words_array[id]), idx.nodeOfWord(id));
    }

    // Both go on alike and save the same bytes.
    for (TWordsIndex* i : {&idx, &direct}) i->AddWord(u8s("ЁЖИКИ"), 3, kAddWordOccurrence, 2);
    QTemporaryDir a, b;
    idx.SaveIndexToDir(a.path());
    direct.SaveIndexToDir(b.path());
    for (const QString& name : {u"main.dat"_s, u"words.dat"_s, u8s("Ё.dat"), u"Z.dat"_s, u"7.dat"_s, u"work.dat"_s}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(readAll(file(a.path(), name)), readAll(file(b.path(), name)));
    }
}

TEST(IndexFiles, EveryUseWaitsForTheBackgroundLoad) {
    HandIndex hand;
    // Each use, started right after StartLoading, must see the whole index.
    const std::vector<std::pair<const char*, std::function<void(TWordsIndex&)>>> uses = {
        {"WaitLoaded", [](TWordsIndex& i) { i.WaitLoaded(); }},
        {"a single-article reindex", [](TWordsIndex& i) {
             // Article 99, group 1, with the word ёжик in the text.
             TZvSearchArticle a(99);
             a.id_group = 1;
             a.parcont1 = u8s("ёжик");
             ReindexArticle(i, a, false);
         }},
        {"a search", [](TWordsIndex& i) {
             test::EngineCorpus c;
             TLocalData ld(c.corpus, c.params, &i);
             ld.PreSearchInit();  // does not wait: the search itself needs no word index
             ld.MarkUsedWords();
             // One entry per word of the loaded index.
             EXPECT_EQ(ld.WordIsUsed.size(), 4u) << "a mark for every word of the loaded index";
         }},
        {"the index tab", [](TWordsIndex& i) {
             test::EngineCorpus c;
             QTemporaryDir work;
             TIndexTabModel tab(i, c.corpus, work.path());
             // The lowercase ё finds the uppercase ЁЖИК on the page.
             tab.SetFindText(u8s("ё"));
             EXPECT_TRUE(tab.page.contains(u8s("ЁЖИК"))) << "the page lists the loaded words";
         }},
    };
    // Held at a gate that nobody else opens, each use must open it itself.
    for (bool held : {false, true}) {
        for (const auto& [label, use] : uses) {
            SCOPED_TRACE(label);
            SCOPED_TRACE(held ? "held at a gate" : "loading at once");
            const auto gate = held ? std::make_shared<TStartGate>() : nullptr;
            TWordsIndex idx;
            idx.StartLoading(hand.dir(), gate);
            use(idx);
            if (gate) {
                EXPECT_TRUE(gate->isOpen());
            }
            EXPECT_EQ(idx.wordCount(), 4);
            ASSERT_NE(idx.FindWord(u8s("ЁЖИК")), nullptr);
            // If the reindex had run against an empty index it would have given ЁЖИК a fresh id;
            // id 0 shows the loaded index was used.
            EXPECT_EQ(idx.FindWord(u8s("ЁЖИК"))->id, 0) << "the loaded ids, not new ones";
        }
    }

    // Emptied while loading: nothing loaded comes back later.
    TWordsIndex emptied;
    emptied.StartLoading(hand.dir());
    // Clear while the load runs: once the load ends, none of its words may be put back.
    emptied.Clear();
    emptied.WaitLoaded();
    EXPECT_EQ(emptied.wordCount(), 0);
    EXPECT_TRUE(emptied.MainRoot.sublinks.empty());
}

// A search begun while the index is still loading runs without it; its word
// marks, asked for later, wait for the index and are those of a search
// begun after the load.
TEST(IndexFiles, ASearchBegunWhileTheIndexLoadsNeedsItOnlyForItsMarks) {
    HandIndex hand;
    test::EngineCorpus c;
    c.addBook(1, "Учение", 1, 1);
    // wrds2 lists the word ids in each article: 10 holds ЁЖИК and ЁЖ, 11 ЁЖ and ZOO, 12 only 7.
    c.addArticle(10, 1, "Ёжик в ночи").wrds2 = {0, 1};
    c.addArticle(11, 1, "ёж и zoo").wrds2 = {1, 2};
    c.addArticle(12, 1, "7 раз").wrds2 = {3};
    // Runs the search, then the callback, then reads the search words' ids and serializes the
    // search state; the bytes are the result.
    auto saved = [&](TWordsIndex& i, const std::function<void()>& betweenSearchAndSave) {
        TLocalData ld(c.corpus, c.params, &i);
        EXPECT_TRUE(test::runSearch(ld, c.corpus, {.all = "ёж"}));
        betweenSearchAndSave();
        ld.GetIDWords(ld.SearchAllWordsList);
        TStream f;
        ld.WriteByte(f);
        return f.data();
    };
    TWordsIndex loaded;
    loaded.LoadIndexFromDir(hand.dir());
    // The bytes of a search run on an index that is already loaded are the yardstick.
    const QByteArray expected = saved(loaded, [] {});

    // The load is held back until the search has run; should the search wait
    // for it, the load comes only after five seconds, and loaded() then says so.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    TWordsIndex idx;
    idx.StartLoading(hand.dir(), [open, dir = hand.dir()] {
        // The loader waits for the gate for at most five seconds, so a search that waits for the
        // index makes the test slow but cannot hang it.
        open.wait_for(std::chrono::seconds(5));
        auto i = std::make_unique<TWordsIndex>();
        i->LoadIndexFromDir(dir);
        return i;
    });
    const QByteArray got = saved(idx, [&] {
        // Had the search waited for the index, the five seconds would have passed, the load would
        // have finished, and loaded() would be true here.
        EXPECT_FALSE(idx.loaded()) << "the search waited for the word index";
        // Opening the gate lets the load run; GetIDWords after this needs the index and waits for
        // it.
        gate.set_value();
    });
    EXPECT_EQ(got, expected);
}

// Held at a gate, the load begins when the gate opens; an index dropped
// before then calls it off and reads nothing.
TEST(IndexFiles, ALoadHeldAtAGateRunsOnlyOnceOpened) {
    HandIndex hand;
    for (bool opened : {true, false}) {
        SCOPED_TRACE(opened ? "opened" : "dropped while held");
        const auto gate = std::make_shared<TStartGate>();
        // Atomic because the loader runs on another thread.
        std::atomic<bool> ran = false;
        {
            TWordsIndex idx;
            idx.StartLoading(
                hand.dir(),
                [&ran, dir = hand.dir()] {
                    // Records that the load ran at all.
                    ran = true;
                    auto i = std::make_unique<TWordsIndex>();
                    i->LoadIndexFromDir(dir);
                    return i;
                },
                gate);
            // Held at the gate, the loader has not run yet.
            EXPECT_FALSE(idx.loaded()) << "nothing is read before the gate opens";
            if (opened) {
                // BeginLoading opens the gate and returns without waiting for the load.
                idx.BeginLoading();
                EXPECT_TRUE(gate->isOpen()) << "without waiting";
                idx.WaitLoaded();
                EXPECT_EQ(idx.wordCount(), 4);
            }
        }
        // Once the index is destroyed, a load still held at the gate never runs.
        EXPECT_EQ(ran, opened);
        // Dropping the index does not open the gate.
        EXPECT_EQ(gate->isOpen(), opened);
    }
}

TEST(IndexFiles, ADamagedIndexLoadedInTheBackgroundIsEmpty) {
    HandIndex hand;
    // The same damage that throws when loading directly.
    QFile::remove(file(hand.dir(), u"Z.dat"_s));
    TWordsIndex idx;
    idx.StartLoading(hand.dir());
    idx.WaitLoaded();  // no error: the program starts without an index
    EXPECT_EQ(idx.wordCount(), 0);
    EXPECT_EQ(idx.MaxID, 0);
    EXPECT_TRUE(idx.MainRoot.sublinks.empty());
    // The damaged background load leaves an index in which the first new word gets id 0.
    EXPECT_EQ(idx.AddWord(u8s("НОВОЕ"), 1, kAddWordRegister, 1)->id, 0);
}

TEST(WorkData, PageRangeKeptOnlyWhenItIsOnePage) {
    struct Case {
        // The page range written to work.dat and the range that loading must keep.
        qint32 from, to, wantFrom, wantTo;
        const char* label;
    };
    // A range is kept only when to equals from + 49: 21 to 70 stays, while 1 to 60 (60 words), 51
    // to 99 (49 words) and 100 to 51 all fall back to 1 to 50.
    const Case cases[] = {
        {51, 100, 51, 100, "second page"},
        {1, 50, 1, 50, "first page"},
        {21, 70, 21, 70, "a page that starts anywhere"},
        {1, 60, 1, 50, "not 50 words"},
        {51, 99, 1, 50, "one short"},
        {100, 51, 1, 50, "reversed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir tmp;
        Bytes work;
        work.i32(2).str(u8s("ОГ")).i32(6).u8(1).u8(1).u8(1).u8(1).u8(1).u8(1).i32(c.from).i32(c.to);
        writeAll(file(tmp.path(), u"work.dat"_s), work.b);
        TWordsIndex idx;
        idx.LoadWorkDataFromDir(tmp.path());
        // The search text loads even when the range is reset.
        EXPECT_EQ(idx.cur_search, u8s("ОГ"));
        EXPECT_EQ(idx.w_from, c.wantFrom);
        EXPECT_EQ(idx.w_to, c.wantTo);
    }
}

TEST(WorkData, OnlyTheFirstSixSwitchBytesAreGroups) {
    QTemporaryDir tmp;
    Bytes work;
    // Switch count 8, bytes 0 1 0 1 0 1 1 1.
    work.i32(2).str(u""_s).i32(8).u8(0).u8(1).u8(0).u8(1).u8(0).u8(1).u8(1).u8(1).i32(101).i32(150);
    writeAll(file(tmp.path(), u"work.dat"_s), work.b);
    TWordsIndex idx;
    idx.LoadWorkDataFromDir(tmp.path());
    // Only the first six bytes become groups, so the even groups are on.
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(idx.groupSwitches[size_t(g)], g % 2 == 0) << "group " << g;
    // 101 is read correctly only if the two extra bytes were skipped, so the loader reads all
    // switch bytes that the count announces.
    EXPECT_EQ(idx.w_from, 101);
    EXPECT_EQ(idx.w_to, 150);

    // Written back, the count is always 6.
    QTemporaryDir out;
    idx.SaveWorkDataToDir(out.path());
    Bytes want;
    // The two extra bytes are not written back.
    want.i32(2).str(u""_s).i32(6).u8(0).u8(1).u8(0).u8(1).u8(0).u8(1).i32(101).i32(150);
    EXPECT_EQ(readAll(file(out.path(), u"work.dat"_s)), want.b);
}

TEST(WorkData, MissingFileKeepsTheDefaults) {
    QTemporaryDir tmp;
    TWordsIndex idx;
    idx.LoadWorkDataFromDir(tmp.path());
    // Without a work.dat the search text stays empty and the page stays 1 to 50.
    EXPECT_TRUE(idx.cur_search.isEmpty());
    EXPECT_EQ(idx.w_from, 1);
    EXPECT_EQ(idx.w_to, 50);
}

// --- sorting ---

TEST(CheckOrder, CyrillicWithYoAfterYeThenLatinThenTheRest) {
    TWordsIndex idx;
    // Cyrillic, Latin (the A here is Latin, unlike the Cyrillic А) and digits, with Е children of
    // each kind.
    for (const char* w : {"9", "Z", "Я", "A", "Ё", "Ж", "Е", "А", "ЕЖ", "ЕЁ", "ЕЛ", "ЕB", "Е1", "ЕА"})
        idx.AddWord(u8s(w), 1, kAddWordOccurrence, 1);
    std::map<QString, TWordRoot*> before;
    // Records the node of every word before sorting.
    for (qint32 id = 0; id < idx.MaxID; ++id) before[idx.words_array[id]] = idx.nodeOfWord(id);

    // Called on the root only, it also sorts the Е node's children (see below).
    idx.MainRoot.CheckOrder();
    // Cyrillic first, Ё right after Е, then Latin, then digits.
    EXPECT_EQ(idx.MainRoot.letters, u8s("АЕЁЖЯAZ9"));
    // Below Е the same order applies: А Ё Ж Л, then B, then 1.
    EXPECT_EQ(idx.FindWord(u8s("Е"))->letters, u8s("АЁЖЛB1"));
    // Children moved with their letters; nodes themselves stay where they were.
    for (const auto& [w, n] : before) {
        SCOPED_TRACE(w.toStdString());
        // Sorting reorders letters and child links but keeps every node where it is.
        EXPECT_EQ(idx.FindWord(w), n);
        EXPECT_EQ(n->GetPrefix(), w);
    }
}

}  // namespace
}  // namespace velmar
