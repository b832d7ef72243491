// The search engine over a small corpus in memory: criteria, captions,
// sorting and grouping, duplicate letters, variants and the saved search.

#include "common/errors.h"
#include "search/engine_fixture.h"
#include "search/morph_compiler.h"
#include "search/morphology.h"
#include "search/search_fixture.h"
#include "search/tokenizer.h"
#include "search/word_index.h"

#include <QDate>

#include <random>

using namespace Qt::StringLiterals;

// Queries name only the criteria they use; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace velmar {
namespace {

using test::EngineCorpus;
using test::Query;
using test::runSearch;
using test::u8s;
using test::visibleIds;

class Engine : public ::testing::Test {
protected:
    // Books 2 and 3 have orders 3 and 2, so book order differs from id order. Article 11 carries
    // markup, 12 has quotes and a number, and 13 and 14 hold other forms of огонь.
    Engine() {
        c.addBook(1, "Учение", 1, 1);
        c.addBook(2, "Письма", 2, 3);
        c.addBook(3, "Другая книга", 3, 2);
        c.addArticle(10, 1, "Огонь сердца горит ярко.");
        c.addArticle(11, 1, "Чистое сердце и <b>мир</b>.");
        c.addArticle(12, 3, "Огоньки \"горят\" в ночи, 1937 год.");
        c.addArticle(13, 2, "Письмо об огне и мире.");
        c.addArticle(14, 3, "Нет ни огня, ни сердца.");
    }
    EngineCorpus c;
};

TEST_F(Engine, Criteria) {
    // Worked cases: огонь matches Огонь in 10 and Огоньки in 12 regardless of case, while [огонь]
    // keeps only the whole word in 10. The expression [Оо]гн[яе] hits огне in 13 and огня in 14.
    // With an expression set, сердце is ignored and мир matches 11 and мире in 13.
    struct Case {
        Query q;
        QList<qint32> expected;
        const char* label;
    } cases[] = {
        {{.all = "огонь"}, {10, 12}, "all words, substring"},
        {{.all = "[огонь]"}, {10}, "all words, whole word"},
        {{.all = "огонь сердца"}, {10}, "all words, two"},
        {{.all = "мир"}, {11, 13}, "tags are not part of the text"},
        {{.any = "мир ночи"}, {11, 12, 13}, "any word"},
        {{.all = "сердц", .except = "мир"}, {10, 14}, "none of the words"},
        {{.except = "огонь огня"}, {11, 13}, "none of the words alone"},
        {{.phrase = "сердца горит"}, {10}, "exact phrase, typed in lower case"},
        {{.phrase = "\"горят\""}, {12}, "exact phrase with quotation marks"},
        {{.phrase = "ОГОНЬ ГОРИТ"}, {}, "exact phrase not present"},
        {{.all = "огонь", .books = {3}}, {12}, "only the chosen books"},
        {{.regex = "[Оо]гн[яе]"}, {13, 14}, "regular expression on the stored text"},
        {{.all = "сердце", .regex = "мир"}, {11, 13}, "an expression replaces other criteria"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // A fresh TLocalData per case keeps one case's results and settings out of the next.
        TLocalData ld(c.corpus, c.params);
        EXPECT_TRUE(runSearch(ld, c.corpus, k.q));
        // Order is not under test here, so the ids are sorted after reading the list.
        ld.needtosorttype = 0;
        QList<qint32> got = visibleIds(ld);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, k.expected);
    }
}

// The four criteria together against a plain filter over generated articles.
TEST(EngineDifferential, CriteriaAgreeWithAPlainFilter) {
    EngineCorpus c;
    c.addBook(1, "Первая", 1, 1);
    c.addBook(2, "Вторая", 3, 2);
    const QStringList vocab = u8s("огонь сердце мир свет путь огни светлый").split(u' ');
    // A fixed seed makes the 60 articles and 300 queries the same on every run.
    std::mt19937 rng(7);
    auto pick = [&](const QStringList& l) { return l[qsizetype(rng() % l.size())]; };
    QList<QByteArray> texts;  // kept alive: addArticle takes UTF-8
    for (int id = 1; id <= 60; ++id) {
        QString t;
        for (int n = 1 + int(rng() % 6); n > 0; --n) t += pick(vocab) + (rng() % 4 ? u" "_s : u", "_s);
        texts << t.toUtf8();
        // 1 + id % 2 puts odd ids in book 2 and even ids in book 1.
        c.addArticle(id, 1 + id % 2, texts.back().constData());
    }
    int nonEmpty = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList all, any, none;
        for (QStringList* l : {&all, &any, &none})
            for (int n = int(rng() % 3); n > 0; --n) *l << pick(vocab);
        // One query in four gets a two-word phrase. Two in three search both books, and the rest
        // search one.
        const QString phrase = rng() % 4 ? QString() : pick(vocab) + u' ' + pick(vocab);
        const QList<qint32> books = rng() % 3 ? QList<qint32>{1, 2} : QList<qint32>{qint32(1 + rng() % 2)};
        // Query holds raw pointers, so these UTF-8 buffers must outlive the call to runSearch.
        const QByteArray a8 = all.join(u' ').toUtf8(), y8 = any.join(u' ').toUtf8(), n8 = none.join(u' ').toUtf8(),
                         p8 = phrase.toUtf8();
        TLocalData ld(c.corpus, c.params);
        const bool ran = runSearch(ld, c.corpus, {.all = a8.constData(), .any = y8.constData(), .except = n8.constData(),
                                                  .phrase = p8.constData(), .books = books});
        QList<qint32> expected;
        for (const auto& a : c.corpus.allarticles) {
            // The reference filter upper-cases each query word and looks for it as a plain
            // substring of parcontU, so свет also counts inside светлый.
            const QString& T = a->parcontU;
            auto has = [&](const QString& w) { return T.contains(w.toUpper()); };
            bool ok = books.contains(a->id_book) && std::all_of(all.begin(), all.end(), has);
            if (!any.isEmpty()) ok = ok && std::any_of(any.begin(), any.end(), has);
            ok = ok && std::none_of(none.begin(), none.end(), has);
            if (!phrase.isEmpty()) ok = ok && has(phrase);
            if (ok) expected << a->Fid;
        }
        // A search that did not run must show nothing, whatever the filter found.
        if (!ran) expected.clear();
        // runSearch returns false exactly when all four criteria are empty; a book list alone does
        // not make a search.
        EXPECT_EQ(ran, !(all.isEmpty() && any.isEmpty() && none.isEmpty() && phrase.isEmpty()));
        ld.needtosorttype = 0;
        QList<qint32> got;
        for (const TSearchListRow& row : ld.PutSearchInListBox()) got << row.result->art_id;
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got, expected) << "all: " << a8.constData() << " any: " << y8.constData()
                                 << " none: " << n8.constData() << " phrase: " << p8.constData();
        nonEmpty += !expected.isEmpty();
    }
    // Requiring more than 50 non-empty rounds keeps the comparison from passing on empty result
    // sets alone.
    EXPECT_GT(nonEmpty, 50);
}

TEST_F(Engine, EmptySearchIsNotRunAndBadExpressionThrows) {
    TLocalData ld(c.corpus, c.params);
    // Blanks alone count as an empty search.
    EXPECT_FALSE(runSearch(ld, c.corpus, {.all = "  "}));
    EXPECT_EQ(ld.VisibleCount(), 0);
    // An unbalanced expression surfaces as EVelmarError rather than as an empty result.
    EXPECT_THROW(runSearch(ld, c.corpus, {.regex = "(unclosed"}), EVelmarError);
}

TEST_F(Engine, HighlightListAndBooks) {
    TLocalData ld(c.corpus, c.params);
    // Book 99 is not in the corpus and is left out of Fidbooks, which keeps the given order: (3,
    // 1).
    runSearch(ld, c.corpus, {.all = " [огонь] мир", .any = "ночи", .phrase = "горит", .books = {3, 1, 99}});
    EXPECT_EQ(ld.Fidbooks, u"(3, 1)"_s);
    // Entries are upper-cased, and the bracketed one keeps its leading blank. Words from any and
    // phrase join the same list.
    EXPECT_TRUE(ld.SearchAllWordsList.contains(u8s(" [ОГОНЬ]")));
    EXPECT_TRUE(ld.SearchAllWordsList.contains(u8s("МИР")));
    EXPECT_TRUE(ld.SearchAllWordsList.contains(u8s("НОЧИ")));
    EXPECT_TRUE(ld.SearchAllWordsList.contains(u8s("ГОРИТ")));
    QStringList sorted = ld.SearchAllWordsList;
    sortUniqueWords(sorted);
    EXPECT_EQ(sorted, ld.SearchAllWordsList) << "sorted, each once";
}

TEST_F(Engine, Captions) {
    c.addBook(6, "Храм", 6, 6);
    c.addBook(71, "Длинная", 3, 7);
    c.addArticle(20, 1, "огонь").newpname = u8s("Гл. 1");
    TZvSearchArticle& a21 = c.addArticle(21, 6, "огонь");
    a21.parname = u8s("Стих 5");
    TZvSearchArticle& a22 = c.addArticle(22, 71, "огонь");
    a22.wikititle = u8s("123456789012345Остаток");
    TZvSearchArticle& a23 = c.addArticle(23, 2, "огонь");
    a23.newpname = u8s("x");
    a23.parname = u8s("Ч.2");
    // Replacing book 3 with a group 1 book affects only articles added afterwards, since
    // addArticle copies the group once. So 12 and 14 keep group 3, and 24 gets group 1.
    c.addBook(3, "Сердце", 1, 3);
    TZvSearchArticle& a24 = c.addArticle(24, 3, "огонь");
    a24.newpname = u8s("x");
    a24.parname = u8s("Ч.7");
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = "огонь", .books = {1, 3, 6, 71, 2}});
    EXPECT_EQ(ld.GetItemById(20)->caption(), u8s("Учение, Гл. 1")) << "book 1 shows newpname";
    EXPECT_EQ(ld.GetItemById(10)->caption(), u8s("Учение")) << "group 1 without newpname";
    // Group 6 captions start with the book's three-letter short name, Хра, rather than its full
    // name.
    EXPECT_EQ(ld.GetItemById(21)->caption(), u8s("Хра, Стих 5")) << "group 6";
    EXPECT_EQ(ld.GetItemById(22)->caption(), u8s("Остаток")) << "books 71, 72 drop 15 characters";
    EXPECT_EQ(ld.GetItemById(23)->caption(), u8s("Статья 23")) << "other groups: the wiki title";
    EXPECT_EQ(ld.GetItemById(24)->caption(), u8s("Сердце, 7")) << "group 1: the paragraph name within its book";
    // An id with no result gives nullptr.
    EXPECT_EQ(ld.GetItemById(99), nullptr);
}

TEST_F(Engine, MorphologyFindsOtherForms) {
    QTemporaryDir dir;
    // One paradigm of nine forms of ОГОНЬ is compiled into the temporary directory, and TphpMorphy
    // then loads it.
    CompileMorphology({u8s("ОГОНЬ ОГНЯ ОГНЮ ОГНЁМ ОГНЕ ОГНИ ОГНЕЙ ОГНЯМ ОГНЯМИ").split(u' ')}, dir.path() + u"/morph"_s);
    TphpMorphy phm(dir.path() + u"/morph"_s);
    TLocalData ld(c.corpus, c.params, nullptr, &phm);
    runSearch(ld, c.corpus, {.any = "огонь", .morph = true});
    QList<qint32> got = visibleIds(ld);
    std::sort(got.begin(), got.end());
    // The forms widen the any-word search: ОГНЕ matches 13 and ОГНЯ matches 14, while 11 has none
    // of them.
    EXPECT_EQ(got, (QList<qint32>{10, 12, 13, 14}));

    runSearch(ld, c.corpus, {.all = " огонь", .morph = true});
    QStringList sorted = ld.SearchAllWordsList;
    sortUniqueWords(sorted);
    EXPECT_EQ(sorted, ld.SearchAllWordsList) << "the forms keep the list sorted, each once";
    EXPECT_TRUE(ld.SearchAllWordsList.contains(u8s(" ОГОНЬ"))) << "the typed word keeps its leading blank";
    EXPECT_TRUE(ld.SearchAllWordsList.contains(u8s("ОГНЯМИ")));
    // The forms are added, but a bare ОГОНЬ is not, because the typed word already stands in the
    // list with its blank.
    EXPECT_FALSE(ld.SearchAllWordsList.contains(u8s("ОГОНЬ")));

    runSearch(ld, c.corpus, {.all = "огонь", .morph = false});
    EXPECT_EQ(ld.SearchAllWordsList, QStringList{u8s("ОГОНЬ")}) << "no forms without morphology";
    ld.MorphSearch = false;
    // SetAllWordsSrch fills the list at once, upper-cased and sorted, with МИР only once.
    ld.SetAllWordsSrch(u8s("мир огонь мир"));
    EXPECT_EQ(ld.SearchAllWordsList, (QStringList{u8s("МИР"), u8s("ОГОНЬ")})) << "sorted and once, before any search";
}

TEST_F(Engine, VariantsFromTheWordIndex) {
    TWordsIndex index;
    index.words_array = u8s("ОГОНЬ ОГОНЬКИ СЕРДЦА ГОРИТ").split(u' ');
    // allarticles is in insertion order, so index 0 is article 10 and index 2 is article 12. wrds2
    // holds positions in words_array.
    c.corpus.allarticles[0]->wrds2 = {0, 2, 3};  // 10
    c.corpus.allarticles[2]->wrds2 = {1};        // 12
    TLocalData ld(c.corpus, c.params, &index);
    runSearch(ld, c.corpus, {.all = "огонь"});
    ld.GetIDWords(ld.SearchAllWordsList);
    // GetIDWords keeps the dictionary words that contain ОГОНЬ, namely ОГОНЬ and ОГОНЬКИ.
    // WordIsUsed, indexed by dictionary position, records that word 1 occurs in article 12.
    ASSERT_EQ(ld.idwords.size(), 2u);
    EXPECT_EQ(ld.idwords[0].wrd, u8s("ОГОНЬ"));
    EXPECT_EQ(ld.idwords[1].wrd, u8s("ОГОНЬКИ"));
    EXPECT_EQ(ld.WordIsUsed[1].shlokarray, TIntArray{12});
    ld.ConstructWordVarList();
    EXPECT_EQ(ld.AssignSearchVarsToStringList(), (QStringList{u8s("ОГОНЬ"), u8s("ОГОНЬКИ")}));
    ld.idwords[1].checked = true;
    // With only ОГОНЬКИ checked, only the results whose article uses it stay visible.
    ld.SetResultVisibilityByVariants();
    EXPECT_EQ(visibleIds(ld), QList<qint32>{12});
    // Visibility order counts from 1, so position 2 is variant 1, and a position past the last
    // gives -1.
    EXPECT_EQ(ld.GetSearchVarIdByVisibilityOrder(2), 1);
    EXPECT_EQ(ld.GetSearchVarIdByVisibilityOrder(3), -1);

    runSearch(ld, c.corpus, {.all = "[огонь]"});
    ld.GetIDWords(ld.SearchAllWordsList);
    EXPECT_TRUE(ld.idwords.empty()) << "bracketed entries never occur inside a dictionary word";
}

// A search leaves the word marks and the captions to be made when asked for;
// what is made then must be what the search found, whatever happened to the
// list in between.
TEST_F(Engine, WordMarksAndCaptionsMadeLaterAreThoseOfTheSearch) {
    TWordsIndex index;
    index.words_array = u8s("ОГОНЬ ОГОНЬКИ СЕРДЦА ГОРИТ МИР").split(u' ');
    c.corpus.allarticles[0]->wrds2 = {0, 2, 3};  // 10
    c.corpus.allarticles[1]->wrds2 = {2, 4};     // 11, not found
    c.corpus.allarticles[2]->wrds2 = {1};        // 12
    TLocalData ld(c.corpus, c.params, &index);
    auto used = [](const TLocalData& l) {
        QList<int> ids;
        for (size_t i = 0; i < l.WordIsUsed.size(); ++i)
            if (l.WordIsUsed[i].used) ids << int(i);
        return ids;
    };

    // The search finds 10 and 12, so the marks cover words 0, 2 and 3 of article 10 and word 1 of
    // article 12. Word 4 belongs only to 11, which was not found.
    runSearch(ld, c.corpus, {.all = "огонь"});
    ld.RemoveByid(10);  // the reader deletes a row before anything asks for the marks
    TStream saved;
    // Writing makes the pending marks and captions from the search itself, so removing 10
    // beforehand does not drop its words.
    ld.WriteByte(saved);
    EXPECT_EQ(used(ld), (QList<int>{0, 1, 2, 3})) << "every word of every article found, the removed one's too";
    TLocalData back(c.corpus, c.params, &index);
    TStream in(saved.data());
    back.ReadByte(in);
    ASSERT_EQ(back.searchresults.size(), 1u);
    EXPECT_EQ(back.searchresults[0]->tolistbox, u8s("Статья 12")) << "the file carries the caption no row asked for";
    EXPECT_EQ(used(back), (QList<int>{0, 1, 2, 3}));

    // A search forgets the marks the one before it left unmade.
    runSearch(ld, c.corpus, {.all = "огонь"});
    runSearch(ld, c.corpus, {.all = "мир"});
    // Only words matching the given entries are marked. ОГОН matches ОГОНЬ and ОГОНЬКИ, but
    // neither occurs in 11 or 13, which the мир search found. So only word 4, МИР, is marked, for
    // article 11.
    ld.GetIDWords(QStringList{u8s("МИР"), u8s("ОГОН")});
    EXPECT_EQ(used(ld), QList<int>{4});
    EXPECT_EQ(ld.WordIsUsed[4].shlokarray, TIntArray{11});
    EXPECT_TRUE(ld.WordIsUsed[0].shlokarray.isEmpty());

    // A caption is made from the article as it is when first asked for.
    runSearch(ld, c.corpus, {.all = "огоньки"});
    ASSERT_EQ(ld.searchresults.size(), 1u);
    // The title changes after the search but before the list is read, and the caption follows the
    // change.
    c.corpus.allarticles[2]->wikititle = u8s("Новое имя");
    EXPECT_EQ(ld.PutSearchInListBox()[0].caption(), u8s("Новое имя"));
}

// --- letters: order, tree, duplicates ---

class Letters : public ::testing::Test {
protected:
    Letters() {
        c.addBook(1, "Учение", 1, 1, "Издатель А");
        c.addBook(4, "Письма семьи", 4, 5, "Издатель Б");
        c.addBook(5, "Письма другие", 2, 4, "Издатель А");
        c.addBook(3, "Другая", 3, 2);
        letter(30, 4, QDate(1935, 5, 1), "1935");
        letter(31, 4, QDate(), "");
        letter(32, 5, QDate(1921, 1, 2), "1921");
        letter(33, 5, QDate(), "abc");
        letter(34, 4, QDate(1921, 1, 1), "1921");
        c.addArticle(35, 3, "огонь");
        c.addArticle(36, 1, "огонь");
    }
    void letter(qint32 id, qint32 book, QDate date, const char* year) {
        TZvSearchArticle& a = c.addArticle(id, book, "огонь");
        // A missing date is stored as 0, and linktoscan1 carries the year text, which may be empty
        // or unreadable as in 33.
        a.dtletter = date.isValid() ? DateToDateTime(date) : 0;
        a.linktoscan1 = QString::fromUtf8(year);
    }
    EngineCorpus c;
};

TEST_F(Letters, ByDateDatedLettersFirstThenUndatedThenOthers) {
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = "огонь"});
    ld.needtosorttype = 1;
    // Dated letters come first by date: 34 a day before 32, then the later 30. The undated 31 and
    // 33 follow, then the other articles by book order, 36 before 35.
    EXPECT_EQ(visibleIds(ld), (QList<qint32>{34, 32, 30, 31, 33, 36, 35}));
    EXPECT_EQ(ld.sortedtype, 1);
    ld.needtosorttype = 0;
    // Books come by their order: book 1, book 3, book 5 with 32 and 33, then book 4 with 30, 31
    // and 34. Within a book, results follow article order, which is the id here.
    EXPECT_EQ(visibleIds(ld), (QList<qint32>{36, 35, 32, 33, 30, 31, 34})) << "by book order, then order";
}

QStringList captions(const std::vector<TSearchTreeNode>& nodes) {
    QStringList out;
    for (const auto& n : nodes) out << n.caption;
    return out;
}

TEST_F(Letters, TreeGroupsLettersByYearWithoutDateFirst) {
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = "огонь"});
    ld.needtosorttype = 1;
    TSearchTree tree = ld.FillTreeViewBySearchResults();
    // The letters of books 4 and 5 share one top node, placed first and left collapsed.
    ASSERT_EQ(captions(tree), (QStringList{u8s("Письма семьи Тарвен (по дате)"), u8s("Учение"), u8s("Другая")}));
    const TSearchTreeNode& letters = tree[0];
    EXPECT_FALSE(letters.expanded);
    ASSERT_EQ(captions(letters.children), (QStringList{u8s("без даты"), u"1921"_s, u"1935"_s}));
    QList<qint32> noDate, y1921;
    for (const auto& n : letters.children[0].children) noDate << n.result->art_id;
    for (const auto& n : letters.children[1].children) y1921 << n.result->art_id;
    EXPECT_EQ(noDate, (QList<qint32>{31, 33})) << "an empty or unreadable year";
    EXPECT_EQ(y1921, (QList<qint32>{34, 32}));

    // c.params changes after ld was built, and the next tree follows the change: the five letters
    // hang directly under the node.
    c.params.groupbyyear = false;
    tree = ld.FillTreeViewBySearchResults();
    EXPECT_EQ(tree[0].children.size(), 5u);
    EXPECT_TRUE(tree[0].children[0].result);

    ld.needtosorttype = 0;
    tree = ld.FillTreeViewBySearchResults();
    EXPECT_EQ(captions(tree), (QStringList{u8s("Учение"), u8s("Другая"), u8s("Письма другие"), u8s("Письма семьи")}))
        << "by book, every book is its own group";
}

TEST_F(Engine, TreeDropsTheBookNameFromCaptionsOfBooks42To44) {
    c.addBook(42, "Сборник", 1, 9);
    c.addBook(45, "Сборник", 1, 10);
    for (auto [id, book, name] : {std::tuple{40, 42, "Глава 1"}, std::tuple{41, 45, "Глава 2"}}) {
        TZvSearchArticle& a = c.addArticle(id, book, "огонь");
        a.newpname = u8s("x");
        a.parname = u8s(name);
    }
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = "огонь", .books = {42, 45}});
    const TSearchTree tree = ld.FillTreeViewBySearchResults();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].caption, u8s("Сборник"));
    EXPECT_EQ(tree[0].children[0].caption, u8s("Глава 1"));
    // Only book 42 loses the book name in its tree captions; book 45 keeps Сборник, Глава 2.
    EXPECT_EQ(tree[1].children[0].caption, u8s("Сборник, Глава 2"));
    EXPECT_EQ(ld.PutSearchInListBox()[0].caption(), u8s("Сборник, Глава 1")) << "the list keeps the full caption";
}

TEST_F(Engine, RemoveAndFindById) {
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = "огонь"});
    // A second result for article 10 is appended, so the list holds 10, 12, 10.
    ld.AddToSearchResultAYS(c.corpus.GetArticleByID(10));
    ASSERT_EQ(ld.searchresults.size(), 3u);
    EXPECT_EQ(ld.GetItemById(10), ld.searchresults.back().get()) << "the last result of the article";
    // RemoveByid takes out the first result with that id and marks the list unsorted.
    ld.RemoveByid(10);
    ASSERT_EQ(ld.searchresults.size(), 2u);
    EXPECT_EQ(ld.searchresults.front()->art_id, 12) << "the first one went";
    EXPECT_EQ(ld.sortedtype, -1);
}

TEST_F(Letters, DuplicatesHiddenByRankAndMark) {
    c.params.izdorder = {u8s("Издатель А"), u8s("Издатель Б")};  // rank 0 and 1
    c.params.minpercent = 75;
    // Letters 32 and 33 share a book, so their rank ties; 30 ranks higher.
    struct Case {
        qint32 from;
        qint32 dup;
        const char* perc;
        const char* mark;
        bool mutual;      // the duplicate lists the first article too
        qint32 hiddenId;  // 0: nothing hidden
        const char* label;
    } cases[] = {
        {32, 30, "80", "0", false, 30, "percentage reaches minpercent, duplicate ranks higher"},
        {32, 30, "60", "1", false, 30, "mark 1 counts below minpercent"},
        {32, 30, "60", "0", false, 0, "neither percentage nor mark"},
        {30, 32, "90", "0", false, 0, "duplicate from a book of lower rank stays"},
        {32, 33, "90,5", "0", true, 33, "equal rank: the later result goes"},
        {33, 32, "90", "0", true, 33, "equal rank: the later result goes, whichever lists the other"},
    };
    // A link counts when its percentage reaches minpercent (80 against 75) or its mark is 1. The
    // case with 90,5 counts as well.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        // All cases share the fixture corpus, so links from earlier cases are cleared first.
        for (const auto& a : c.corpus.allarticles) a->ClearDuplicates();
        auto link = [&](qint32 from, qint32 to) {
            TZvSearchArticle* a = c.corpus.GetArticleByID(from);
            a->duplicateIDs = {QString::number(to)};
            a->duplicatePercs = {QString::fromUtf8(k.perc)};
            a->duplicateMarks = {QString::fromUtf8(k.mark)};
        };
        link(k.from, k.dup);
        if (k.mutual) link(k.dup, k.from);
        TLocalData ld(c.corpus, c.params);
        runSearch(ld, c.corpus, {.all = "огонь"});  // results in corpus order: 30 31 32 33 34 35 36
        ld.HideDuplicates();
        for (qint32 id : {k.from, k.dup}) {
            EXPECT_EQ(!ld.IsVisible(*ld.GetItemById(id)), id == k.hiddenId) << id;
            EXPECT_EQ(ld.GetItemById(id)->hidden_as_duplicate, id == k.hiddenId) << id;
        }
        // Seven articles contain огонь, so hiding one leaves six.
        EXPECT_EQ(ld.VisibleCount(), k.hiddenId ? 6 : 7);
        // ShowDuplicates makes every result visible again and clears the flag.
        ld.ShowDuplicates();
        EXPECT_EQ(ld.VisibleCount(), 7);
        EXPECT_FALSE(ld.GetItemById(k.dup)->hidden_as_duplicate);
    }
}

// --- saved search ---

TEST_F(Engine, SavedSearchRoundTripAndVanishedArticles) {
    TWordsIndex index;
    index.words_array = u8s("ОГОНЬ ОГОНЬКИ").split(u' ');
    c.corpus.allarticles[0]->wrds2 = {0};
    c.corpus.allarticles[2]->wrds2 = {1};
    TLocalData ld(c.corpus, c.params, &index);
    runSearch(ld, c.corpus, {.all = "огонь", .any = "огонь огоньки", .phrase = "Огонь"});
    ld.GetIDWords(ld.SearchAllWordsList);
    ld.ConstructWordVarList();
    ld.needtosorttype = 1;
    const QString file = c.dir.filePath(u"selfdata/searchres.dat"_s);
    QDir().mkpath(c.dir.filePath(u"selfdata"_s));
    ld.SaveToFile(file);
    const QByteArray bytes = test::readAll(file);
    ASSERT_GE(bytes.size(), 6);
    EXPECT_EQ(bytes.left(6), QByteArray("\x01\x00\x00\x00\x01\x00", 6)) << "file version, then record version";

    TLocalData back(c.corpus, c.params, &index);
    back.LoadFromFile(file);
    EXPECT_EQ(back.FSearchAllWords, ld.FSearchAllWords);
    EXPECT_EQ(back.FSearchExactPhraseOriginal, u8s("Огонь"));
    EXPECT_EQ(back.SearchAllWordsList, ld.SearchAllWordsList);
    EXPECT_EQ(back.needtosorttype, 1);
    EXPECT_EQ(back.AssignSearchVarsToStringList(), ld.AssignSearchVarsToStringList());
    EXPECT_EQ(back.wordvarlistVars, ld.wordvarlistVars);
    EXPECT_EQ(visibleIds(back), visibleIds(ld));
    EXPECT_EQ(back.GetBriefInformationAboutSearch(), ld.GetBriefInformationAboutSearch());
    TStream again;
    back.WriteByte(again);
    TStream first;
    ld.WriteByte(first);
    EXPECT_EQ(again.data(), first.data()) << "reading and writing again changes nothing";

    // Article 10 leaves the corpus.
    std::erase_if(c.corpus.allarticles, [](const auto& a) { return a->Fid == 10; });
    TLocalData shrunk(c.corpus, c.params, &index);
    shrunk.LoadFromFile(file);
    // Loading looks each saved id up in the current corpus and drops the result whose article is
    // gone, leaving only 12.
    EXPECT_EQ(shrunk.searchresults.size(), 1u);
    EXPECT_EQ(shrunk.VisibleCount(), 1);
    const auto rows = shrunk.PutSearchInListBox();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].result->art_id, 12);
    EXPECT_FALSE(rows[0].caption().isEmpty());
    EXPECT_EQ(shrunk.GetItemByVisibilityOrder(1), rows[0].result);
    // Visibility order starts at 1 and gives nullptr past the last row.
    EXPECT_EQ(shrunk.GetItemByVisibilityOrder(2), nullptr);
}

TEST(SearchRecords, Encodings) {
    TZvSearchArticle a(77);
    a.id_book = 5;
    a.id_order = 9;
    TZvSearchResult r;
    r.tolistbox = u8s("Ф");
    r.hidden_as_duplicate = true;
    r.Fay = &a;  // the ids are refreshed from the article
    TStream f;
    r.WriteByte(f);
    // The written ids come from the article, not from r's own fields, which were never set. So
    // book 5, article 77 and order 9 read back.
    EXPECT_EQ(f.data(), test::Bytes{}.u8(1).u8(0).str(u8s("Ф")).u8(1).u8(5).u8(0).i32(77).i32(9).b);
    TStream in(f.data());
    TZvSearchResult back;
    back.ReadByte(in);
    EXPECT_EQ(back.tolistbox, u8s("Ф"));
    EXPECT_TRUE(back.hidden_as_duplicate);
    EXPECT_EQ(back.book_id, 5);
    EXPECT_EQ(back.art_id, 77);
    EXPECT_EQ(back.order_id, 9);
    // Reading consumes exactly the bytes that were written.
    EXPECT_EQ(in.remaining(), 0);

    TStream v;
    TSearchVar{3, u8s("Я"), true, false}.WriteByte(v);
    EXPECT_EQ(v.data(), test::Bytes{}.u8(1).u8(0).i32(3).str(u8s("Я")).u8(1).u8(0).b);
    TStream w;
    TWordUsingInfo{true, {4, 5}}.WriteByte(w);
    EXPECT_EQ(w.data(), test::Bytes{}.u8(1).u8(0).u8(1).ints({4, 5}).b);
    TStream win(w.data());
    TWordUsingInfo wb;
    wb.ReadByte(win);
    EXPECT_TRUE(wb.used);
    EXPECT_EQ(wb.shlokarray, (TIntArray{4, 5}));
}

TEST_F(Engine, DamagedSavedSearchIsAReadError) {
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = "огонь"});
    const QString file = c.dir.filePath(u"s.dat"_s);
    ld.SaveToFile(file);
    const QByteArray bytes = test::readAll(file);
    // Cuts at the start, inside the header, in the middle and one byte short must all be rejected.
    for (qsizetype cut : {qsizetype(0), qsizetype(3), qsizetype(10), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        test::writeAll(file, bytes.left(cut));
        TLocalData back(c.corpus, c.params);
        // Before the load, сердце finds only article 11, so this state can be checked after each
        // failure.
        runSearch(back, c.corpus, {.all = "сердце"});
        EXPECT_THROW(back.LoadFromFile(file), EReadError);
        EXPECT_EQ(back.FSearchAllWords, u8s("сердце")) << "a failed load leaves the search as it was";
        EXPECT_EQ(back.searchresults.size(), 1u);
    }
    // Changing only the first four bytes to version 2 must also fail.
    test::writeAll(file, QByteArray("\x02\x00\x00\x00", 4) + bytes.mid(4));
    TLocalData back(c.corpus, c.params);
    EXPECT_THROW(back.LoadFromFile(file), EReadError) << "unknown file version";
}

TEST_F(Engine, BriefInformation) {
    TLocalData ld(c.corpus, c.params);
    runSearch(ld, c.corpus, {.all = " огонь ", .any = "мир", .except = "ночь", .phrase = "Огонь сердца"});
    // The parts come in a fixed order, whatever the order of the Query fields: all words, exact
    // phrase, any word, then none of the words.
    EXPECT_EQ(ld.GetBriefInformationAboutSearch(),
              u8s("со всеми словами: огонь;  с точной фразой: Огонь сердца;  с любым из слов:мир;  без каждого из слов:ночь; "));
    ld.RegExpSearchString = u"a+"_s;
    // An expression is reported last, in quotes, after the other criteria.
    EXPECT_TRUE(ld.GetBriefInformationAboutSearch().endsWith(u8s("рег.выражение: \"a+\"")));
}

}  // namespace
}  // namespace velmar
