// The index tab's page: the first-letter row, the prefix rows that open along
// the prefix being browsed, the two-column word list and its paging links.

#include "search/search_fixture.h"
#include "search/word_index.h"

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::u8s;

// Builds the exact link markup the page emits, so expected pages assembled from these helpers
// carry the same styling.
QString A(const QString& href, const QString& text) {
    return u"<a style=\"text-decoration:none;color:#000878;\" href=\""_s + href + u"\">"_s + text + u"</a>"_s;
}
QString Div(const QString& inner) { return u"<div style=\"margin-left:10px\">"_s + inner + u"</div>"_s; }
// Prefix rows are wrd: links followed by one space; words in the two columns are wrx: links
// followed by <br>.
QString Wrd(const char* w) { return A(u"wrd:"_s + u8s(w), u8s(w)) + u' '; }
QString WordLine(const QString& w) { return A(u"wrx:"_s + w, w) + u"<br>"_s; }

// Returns the text between the first from and the next to after it. A missing marker yields a
// <missing …> string, so a failed EXPECT_EQ names the absent marker instead of comparing empty
// text.
QString between(const QString& page, const QString& from, const QString& to) {
    const qsizetype a = page.indexOf(from);
    if (a < 0) return u"<missing %1>"_s.arg(from);
    const qsizetype b = page.indexOf(to, a + from.size());
    if (b < 0) return u"<missing %1>"_s.arg(to);
    return page.mid(a + from.size(), b - a - from.size());
}
// The range line and its paging links sit between the rule and the word table.
QString rangeLine(const QString& page) { return between(page, u"<hr>"_s, u"<table border=0>"_s); }
QString column1(const QString& page) { return between(page, u"<table border=0><tr><td>"_s, u"</td><td>"_s); }
QString column2(const QString& page) { return between(page, u"</td><td>"_s, u"</td></tr></table>"_s); }

// МИР, МИРА, МЫ, АД, ZEN and 42 occur in group 1; МОРЕ is only registered,
// so it lives in the tree but in no article.
void buildTree(TWordsIndex& idx) {
    // The last AddWord argument is the group, as the check box test below shows by switching
    // groups.
    for (const char* w : {"МИР", "МИРА", "МЫ", "АД", "ZEN", "42"}) idx.AddWord(u8s(w), 1, kAddWordOccurrence, 1);
    idx.AddWord(u8s("МОРЕ"), 0, kAddWordRegister, 1);
}

TEST(FillWWW, WholePageForAPrefixWithoutAWordOfItsOwn) {
    TWordsIndex idx;
    buildTree(idx);
    // Blanks around the prefix and lower case are accepted; the page leaves cur_search normalised
    // to МИ.
    idx.cur_search = u8s(" ми ");
    const QString page = idx.FillWWW();

    // Under М, the МИ row opens its own nested block holding МИР, while МЫ stays a plain row. МО
    // is absent because МОРЕ occurs in no article. Both words fit in the first column, so the
    // second cell is empty.
    const QString sub = Div(Wrd("МИ") + u"<br>"_s + Div(Wrd("МИР")) + u"<br>"_s + Wrd("МЫ"));
    const QString expected = u"<body>"_s + Wrd("М") + u"<br>"_s + sub + u"<br>"_s + Wrd("А") + u"<br>"_s +
                             Wrd("Z") + u"<br>"_s + Wrd("4") + u"<hr>"_s + u8s("с 1 по 2 из 2") +
                             u"<table border=0><tr><td>"_s + WordLine(u8s("МИР")) + WordLine(u8s("МИРА")) +
                             u"</td><td>"_s + u"</td></tr></table></body>"_s;
    EXPECT_EQ(page, expected);
    EXPECT_EQ(idx.cur_search, u8s("МИ"));
}

TEST(FillWWW, ListsTheLongestExistingPrefix) {
    struct Case {
        const char* search;
        QStringList words;
        const char* label;
    };
    // Each search maps to the longest prefix that exists in the tree. МИРХ falls back to МИР, and
    // ЩЩ falls back to the empty prefix and so lists every word. МО finds only МОРЕ, which has no
    // occurrence.
    const Case cases[] = {
        {"", {u8s("МИР"), u8s("МИРА"), u8s("МЫ"), u8s("АД"), u"ZEN"_s, u"42"_s}, "empty prefix lists all, in tree order"},
        {"МИРХ", {u8s("МИР"), u8s("МИРА")}, "last letter leads nowhere"},
        {"МИРАЖИ", {u8s("МИРА")}, "several letters lead nowhere"},
        {"МИРА", {u8s("МИРА")}, "the word itself"},
        {"М", {u8s("МИР"), u8s("МИРА"), u8s("МЫ")}, "one letter"},
        {"ЩЩ", {u8s("МИР"), u8s("МИРА"), u8s("МЫ"), u8s("АД"), u"ZEN"_s, u"42"_s}, "no letter exists"},
        {"МО", {}, "only a dead word below"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TWordsIndex idx;
        buildTree(idx);
        idx.cur_search = u8s(c.search);
        const QString page = idx.FillWWW();
        QString want;
        for (const QString& w : c.words) want += WordLine(w);
        EXPECT_EQ(column1(page) + column2(page), want);
        // GetWordList, asked for a page of 50 from 1, must report the same counts the page listed.
        const auto part = idx.GetWordList(idx.cur_search, 1, 50);
        EXPECT_EQ(part.total, c.words.size());
        EXPECT_EQ(part.shown, c.words.size());
        // Both markers still appear, with nothing between them.
        if (c.words.isEmpty()) {
            EXPECT_EQ(rangeLine(page), QString()) << "no range line without words";
        }
    }
}

TEST(FillWWW, OneLetterPrefixOpensOneLevel) {
    TWordsIndex idx;
    buildTree(idx);
    idx.cur_search = u8s("м");
    const QString page = idx.FillWWW();
    EXPECT_TRUE(page.contains(Wrd("МИ")));
    EXPECT_TRUE(page.contains(Wrd("МЫ")));
    EXPECT_FALSE(page.contains(u8s("wrd:МИР\""))) << "МИ is not opened";
    EXPECT_FALSE(page.contains(u8s("wrd:МО\""))) << "a dead subtree is not offered";
    // Only the block under М opens; МИ's own children stay closed.
    EXPECT_EQ(page.count(u"<div style=\"margin-left:10px\">"_s), 1);
}

TEST(FillWWW, PrefixRowsOpenDownToTenLetters) {
    TWordsIndex idx;
    const QString longWord = u8s("АБВГДЕЖЗИКЛМ");
    idx.AddWord(longWord, 1, kAddWordOccurrence, 3);
    idx.cur_search = longWord;
    const QString page = idx.FillWWW();
    // A twelve-letter word opens a row for each prefix of length 2 to 10, which gives 9 nested
    // blocks; the 11-letter prefix gets none.
    for (qsizetype len = 2; len <= 10; ++len)
        EXPECT_TRUE(page.contains(A(u"wrd:"_s + longWord.left(len), longWord.left(len)))) << len;
    EXPECT_FALSE(page.contains(u"wrd:"_s + longWord.left(11)));
    EXPECT_EQ(page.count(u"<div style=\"margin-left:10px\">"_s), 9);
    EXPECT_EQ(column1(page), WordLine(longWord));
}

TEST(FillWWW, LetterClassChangeBreaksThePrefixRow) {
    TWordsIndex idx;
    buildTree(idx);
    idx.AddWord(u8s("МQ"), 1, kAddWordOccurrence, 1);
    idx.AddWord(u8s("М7"), 1, kAddWordOccurrence, 1);
    idx.cur_search = u8s("М");
    const QString page = idx.FillWWW();
    // The second letters of МЫ, МQ and М7 are Cyrillic, Latin and a digit, and the page puts a
    // <br> between each of these rows.
    EXPECT_TRUE(page.contains(Wrd("МЫ") + u"<br>"_s + Wrd("МQ") + u"<br>"_s + Wrd("М7"))) << page.toStdString();
}

// 120 words КАА, КАБ, … in one group, listed in that order.
QStringList pagedWords(TWordsIndex& idx) {
    QStringList words;
    for (int i = 0; i < 120; ++i) {
        // i / 32 steps the second letter and i % 32 the third, both counted from the first word's
        // letter. So i = 33 gives offsets 1 and 1, and 120 words use four values of the second
        // letter.
        const QString w = u8s("К") + QChar(0x0410 + i / 32) + QChar(0x0410 + i % 32);
        idx.AddWord(w, 1, kAddWordOccurrence, 5);
        words << w;
    }
    return words;
}

TEST(FillWWW, PagesAndTwoColumns) {
    struct Case {
        qint32 from, to;
        QString range;
        int col1First, col1Last, col2First, col2Last;  // 1-based word numbers; 0 for none
        const char* label;
    };
    const QString back = u8s("назад"), next = u8s("вперед");
    // A page of 50 splits into columns of 25: 51 to 100 puts 51–75 in column one and 76–100 in
    // column two. 101 to 150 holds only 20 words, all in column one. The back link covers the 50
    // before from but starts no lower than 1, so from 21 it links to 1:20. The next link covers
    // the following 50 even past the total, as with 101:150.
    const Case cases[] = {
        {1, 50, u8s("с 1 по 50 из 120 ") + A(u"wfx:51:100"_s, next) + u' ', 1, 25, 26, 50, "first page"},
        {51, 100,
         A(u"wfx:1:50"_s, back) + u8s(" с 51 по 100 из 120 ") + A(u"wfx:101:150"_s, next) + u' ', 51, 75, 76, 100,
         "middle page"},
        {101, 150, A(u"wfx:51:100"_s, back) + u8s(" с 101 по 120 из 120"), 101, 120, 0, 0, "short last page"},
        {21, 70, A(u"wfx:1:20"_s, back) + u8s(" с 21 по 70 из 120 ") + A(u"wfx:71:120"_s, next) + u' ', 21, 45, 46,
         70, "back never goes below 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TWordsIndex idx;
        const QStringList words = pagedWords(idx);
        idx.w_from = c.from;
        idx.w_to = c.to;
        const QString page = idx.FillWWW();
        EXPECT_EQ(rangeLine(page), c.range);
        auto lines = [&](int first, int last) {
            QString s;
            // first = 0 stands for an empty column, and the loop condition then produces no lines.
            for (int k = first; first > 0 && k <= last; ++k) s += WordLine(words[k - 1]);
            return s;
        };
        EXPECT_EQ(column1(page), lines(c.col1First, c.col1Last));
        EXPECT_EQ(column2(page), lines(c.col2First, c.col2Last));
    }
}

TEST(FillWWW, ReadsTheCheckBoxesAndShowsThePage) {
    TWordsIndex idx;
    idx.AddWord(u8s("МИР"), 1, kAddWordOccurrence, 1);
    idx.AddWord(u8s("МЫ"), 2, kAddWordOccurrence, 2);
    idx.AddWord(u8s("ЯД"), 3, kAddWordOccurrence, 6);
    test::FakeIndexView view;
    // With a view set, FillWWW reads the check boxes into groupSwitches and hands each page it
    // builds to the view.
    idx.view = &view;
    idx.cur_search = u8s("М");

    // Only group 2 is checked, so МЫ remains and МИ, which leads only to a group 1 word, is not
    // offered.
    view.checked[2] = true;
    QString page = idx.FillWWW();
    ASSERT_EQ(view.pages.size(), 1);
    EXPECT_EQ(view.pages.back(), page);
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(idx.groupSwitches[size_t(g)], g == 2) << "group " << g;
    EXPECT_EQ(column1(page), WordLine(u8s("МЫ")));
    EXPECT_FALSE(page.contains(u8s("wrd:МИ\""))) << "МИ is dead for group 2";

    view.checked[2] = false;
    view.checked[6] = true;
    page = idx.FillWWW();
    EXPECT_EQ(column1(page), QString()) << "no М word in group 6";
    EXPECT_EQ(rangeLine(page), QString());

    // With no box checked, every group is switched on; the view has received one page per call,
    // three in all.
    view.checked = {};
    page = idx.FillWWW();
    ASSERT_EQ(view.pages.size(), 3);
    EXPECT_EQ(view.pages.back(), page);
    for (int g = 1; g <= 6; ++g) EXPECT_TRUE(idx.groupSwitches[size_t(g)]) << "none checked: all on, group " << g;
    EXPECT_EQ(column1(page), WordLine(u8s("МИР")) + WordLine(u8s("МЫ")));
}

TEST(FillWWW, WithoutAViewNoSwitchMeansAllGroups) {
    TWordsIndex idx;
    idx.AddWord(u8s("МИР"), 1, kAddWordOccurrence, 4);
    // With groupSwitches cleared and no view, the group 4 word must still appear.
    idx.groupSwitches = {};
    const QString page = idx.FillWWW();
    EXPECT_EQ(column1(page), WordLine(u8s("МИР")));
}

TEST(FillWWW, RemovedOccurrenceTakesTheWordOffThePage) {
    TWordsIndex idx;
    idx.AddWord(u8s("МИР"), 7, kAddWordOccurrence, 1);
    idx.AddWord(u8s("МИРА"), 7, kAddWordOccurrence, 1);
    // Removing МИР's only occurrence drops it from the word list, but its node stays in the tree
    // and still leads to МИРА.
    idx.AddWord(u8s("МИР"), 7, kRemoveWordOccurrence, 1);
    idx.cur_search = u8s("МИ");
    const QString page = idx.FillWWW();
    EXPECT_EQ(column1(page), WordLine(u8s("МИРА")));
    EXPECT_TRUE(page.contains(Wrd("МИР"))) << "its subtree still holds МИРА";
    EXPECT_NE(idx.FindWord(u8s("МИР")), nullptr);
}

}  // namespace
}  // namespace velmar
