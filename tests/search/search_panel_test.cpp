// The search panel without widgets: the simple search and its history, the
// group switches and the advanced-search dialog, the result list and tree,
// the variants, the excerpt page, search-window placement, the index tab and
// the saved search.

#include "common/ole_date.h"
#include "search/engine_fixture.h"
#include "search/search_fixture.h"
#include "search/search_panel_excerpts.h"
#include "search/search_panel_index.h"
#include "search/search_panel_model.h"
#include "search/search_panel_state.h"
#include "search/word_index.h"

#include <QDir>
#include <QMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

using test::EngineCorpus;
using test::u8s;

// Opening tag that precedes every marked hit in an excerpt; each hit is closed with </span>. Tests
// count this tag to learn how many hits an excerpt or page marks.
const QString kMark = u"<span style=\"color:#ff0000; font-weight:bold;\">"_s;

// Six groups, one book in each of the first five; every book has an article
// with "огонь".
class Panel : public ::testing::Test {
protected:
    // Gives every test the same corpus. Article 31 ("огня") never matches "огонь" in these tests,
    // so a plain search over all groups finds five results: 10, 20, 30, 40 and 50. Book 3 is the
    // only book with two articles.
    Panel() {
        const char* groups[][2] = {{"Учение", "ЗВ"}, {"Письма семьи", "ПТ"}, {"Доктрина", "ИРС"},
                                   {"Письма Лавра", "ЛСТ"}, {"Махатмы", "ПМ"}, {"Храм", "УчХ"}};
        // Group ids are g + 1, so the group numbers passed to setGroupChecked and groupPressed run
        // from 1 to 6, not from 0.
        for (int g = 0; g < 6; ++g) c.corpus.groups.append(TGroupItem{g + 1, u8s(groups[g][0]), u8s(groups[g][1])});
        c.addBook(1, "Учение", 1, 1);
        c.addBook(2, "Письма", 2, 2);
        c.addBook(3, "Доктрина", 3, 3);
        c.addBook(4, "Лавр", 4, 4);
        c.addBook(5, "Махатмы", 5, 5);
        c.addArticle(10, 1, "Огонь сердца горит ярко.");
        c.addArticle(20, 2, "Письмо про огонь и мир.");
        c.addArticle(30, 3, "Огоньки в ночи.");
        c.addArticle(31, 3, "Мир без огня.");
        c.addArticle(40, 4, "Огонь в письме.");
        c.addArticle(50, 5, "Огонь махатм.");
    }

    // Each call builds a fresh model over the shared corpus, params, dialog, history and index.
    // The vector holds unique_ptrs, so a reference returned by an earlier call stays valid when
    // later calls grow the vector. This lets one test hold a main panel and a search window at
    // once.
    TSearchPanelModel& panel(bool inSearchWindow = false) {
        models.push_back(std::make_unique<TSearchPanelModel>(c.corpus, c.params, dialog, history, index.get(), nullptr,
                                                             inSearchWindow));
        // Fixed clock, so the timestamp in every history line is known in advance and the expected
        // strings can spell it out.
        models.back()->now = [] { return QDateTime(QDate(2024, 3, 12), QTime(14, 5, 9)); };
        return *models.back();
    }

    // Keeps display order, so it checks how the list is ordered. resultIds below sorts, so it
    // checks only which results the search kept, whatever order the engine used.
    static QList<qint32> ids(const QList<TSearchListRow>& rows) {
        QList<qint32> out;
        for (const TSearchListRow& r : rows) out << r.result->art_id;
        return out;
    }
    static QList<qint32> resultIds(const TLocalData& ld) {
        QList<qint32> out;
        for (const auto& r : ld.searchresults) out << r->art_id;
        std::sort(out.begin(), out.end());
        return out;
    }

    // Members initialise in declaration order, so c must come before dialog, which is built from
    // c.corpus.
    EngineCorpus c;
    TAdvancedSearchState dialog{c.corpus};
    QStringList history;
    // Stays null unless a derived fixture fills it in its constructor. panel() passes index.get()
    // when each model is made, so the index must be set before the first panel() call.
    std::unique_ptr<TWordsIndex> index;
    std::vector<std::unique_ptr<TSearchPanelModel>> models;
};

// --- simple search ---

TEST_F(Panel, EveryAttemptIsInTheHistoryAndAQueryWithoutWordsChangesNothingElse) {
    TSearchPanelModel& p = panel();
    p.edSimpleSearch = u8s(" огонь ");
    // The blanks around the word are kept in the dialog (see the Edit1 check below) but trimmed in
    // the history line.
    ASSERT_TRUE(p.SimpleSearch().searched);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0], u8s("<b>12.03.2024 14:05:09</b> <a href=\"[srchtxt:огонь]\">огонь</a>"));
    // Snapshot taken so the loop can show that a query without words leaves the list and the
    // counter as they were.
    const QList<qint32> before = ids(p.listRows);
    const QString countBefore = p.countLabel;
    ASSERT_EQ(before.size(), 5);
    // A value the reset would clear. Because it survives, the reset is shown to happen only when a
    // search actually runs.
    dialog.Edit3 = u8s("мир");  // the dialog keeps what it holds

    // Queries without words: empty, blanks only, punctuation only, and characters that need HTML
    // escaping. The last case shows the quote, greater-than and less-than signs escaped as
    // entities both in the link target and in the link text.
    struct Case {
        const char* box;
        const char* line;
    } cases[] = {
        {"", "<b>12.03.2024 14:05:09</b> <a href=\"[srchtxt:]\"></a>"},
        {"   ", "<b>12.03.2024 14:05:09</b> <a href=\"[srchtxt:]\"></a>"},
        {" -- ! ", "<b>12.03.2024 14:05:09</b> <a href=\"[srchtxt:-- !]\">-- !</a>"},
        {"\"><", "<b>12.03.2024 14:05:09</b> <a href=\"[srchtxt:&quot;&gt;&lt;]\">&quot;&gt;&lt;</a>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.box);
        const qsizetype lines = history.size();
        p.edSimpleSearch = u8s(k.box);
        const TSearchOutcome o = p.SimpleSearch();
        EXPECT_FALSE(o.searched);
        EXPECT_EQ(o.openFirst, nullptr);
        // Even a query that does not search adds exactly one history line.
        ASSERT_EQ(history.size(), lines + 1);
        EXPECT_EQ(history.back(), u8s(k.line));
        EXPECT_EQ(ids(p.listRows), before);
        EXPECT_EQ(p.countLabel, countBefore);
        // Still the untrimmed text of the first query, so the dialog was not reset by any query in
        // the loop.
        EXPECT_EQ(dialog.Edit1, u8s(" огонь "));
        EXPECT_EQ(dialog.Edit3, u8s("мир"));
        EXPECT_EQ(dialog.checkedBookIds(), (QList<qint32>{1, 2, 3, 4, 5}));
    }
}

TEST_F(Panel, UncheckedGroupsAreNotSearchedAndTheDialogIsResetFirst) {
    TSearchPanelModel& p = panel();
    // With groups 2 and 4 off, books 2 and 4 drop out. Of the remaining articles, 10, 30 and 50
    // contain "огонь", which gives the 3/3 below.
    p.setGroupChecked(2, false);  // "ПТ"
    p.setGroupChecked(4, false);  // "ЛСТ"
    // Left over from an earlier advanced search: must not restrict this one.
    dialog.Edit3 = u8s("сердца");
    dialog.Edit5 = u8s("Махатм");
    dialog.setBookChecked(1, true);

    p.edSimpleSearch = u8s("огонь");
    const TSearchOutcome o = p.SimpleSearch();
    ASSERT_TRUE(o.searched);
    EXPECT_EQ(resultIds(p.locdata), (QList<qint32>{10, 30, 50}));
    EXPECT_EQ(dialog.checkedBookIds(), (QList<qint32>{1, 3, 5}));
    // The dialog's group buttons are set to match the panel's switches, and its book checks follow
    // from those groups.
    for (int g = 1; g <= 6; ++g) EXPECT_EQ(dialog.groupPressed(g), g != 2 && g != 4) << g;
    EXPECT_EQ(dialog.Edit1, u8s("огонь"));
    EXPECT_TRUE(dialog.Edit3.isEmpty());
    EXPECT_TRUE(dialog.Edit5.isEmpty());
    // The checked book ids, in ascending order, as a parenthesised, comma-separated list.
    EXPECT_EQ(p.locdata.Fidbooks, u8s("(1, 3, 5)"));
    EXPECT_EQ(p.countLabel, u8s("Найдено (3/3)"));
    EXPECT_TRUE(p.copyButtonsEnabled);
    ASSERT_NE(o.openFirst, nullptr);
    // The result to open is the first one in list order.
    EXPECT_EQ(o.openFirst->art_id, 10);
}

TEST_F(Panel, ResultsInANewWindowTakeTheQueryAndTheSwitches) {
    TSearchPanelModel& main = panel();
    TSearchPanelModel& window = panel(true);
    main.edSimpleSearch = u8s("огонь");
    main.morphology = true;
    main.setGroupChecked(1, false);
    // The query and the switches move to the window; the main box is emptied. With group 1 off in
    // the main panel, the window also skips book 1, so article 10 is missing from its results.
    const TSearchOutcome o = main.SearchInNewWindow(window);
    EXPECT_TRUE(o.searched);
    EXPECT_TRUE(main.edSimpleSearch.isEmpty());
    EXPECT_EQ(window.edSimpleSearch, u8s("огонь"));
    EXPECT_TRUE(window.morphology);
    EXPECT_TRUE(window.locdata.MorphSearch);
    EXPECT_EQ(resultIds(window.locdata), (QList<qint32>{20, 30, 40, 50})) << "group 1 unchecked there too";
    EXPECT_TRUE(main.locdata.searchresults.empty()) << "the main panel's search is untouched";
    // The caption joins the five dialog fields with single blanks. Simple search fills only Edit1,
    // so "огонь" is followed by four blanks for the four empty fields.
    EXPECT_EQ(window.windowCaption, u8s("Поиск: огонь    "));
    EXPECT_TRUE(main.windowCaption.isEmpty()) << "the main panel has no window caption";

    main.edSimpleSearch = u8s("мир");
    // Copies the main box into the dialog's Edit1 even after a window search has taken the earlier
    // query.
    main.PrepareAdvancedSearch();
    EXPECT_EQ(dialog.Edit1, u8s("мир"));
}

TEST_F(Panel, AdvancedDialogGroupsCheckAndUncheckTheirBooks) {
    // Book 6 is added so that group 2 holds two books; pressing group 2 then checks both 2 and 6.
    c.addBook(6, "Ещё письма", 2, 6);
    TAdvancedSearchState d(c.corpus);
    d.setGroupPressed(2, true);
    EXPECT_EQ(d.checkedBookIds(), (QList<qint32>{2, 6}));
    d.setGroupPressed(3, true);
    // Books are listed in catalogue order, not in the order their groups were pressed.
    EXPECT_EQ(d.checkedBookIds(), (QList<qint32>{2, 3, 6})) << "catalogue order";
    d.setGroupPressed(2, false);
    // Releasing group 2 unchecks both of its books and leaves group 3's book checked.
    EXPECT_EQ(d.checkedBookIds(), QList<qint32>{3});
    d.Edit1 = u8s("а");
    d.Edit2 = u8s("б");
    d.Edit3 = u8s("в");
    d.Edit4 = u8s("г");
    d.Edit5 = u8s("д");
    // Takes a row index in the book list, as the loop over bookCount() in a later test shows.
    d.setBookChecked(0, true);
    d.ClearAll();
    EXPECT_TRUE(d.checkedBookIds().isEmpty());
    EXPECT_TRUE((d.Edit1 + d.Edit2 + d.Edit3 + d.Edit4 + d.Edit5).isEmpty());
    for (int g = 1; g <= 6; ++g) EXPECT_FALSE(d.groupPressed(g)) << g;
}

TEST_F(Panel, HighlightListCaptionsAndTheFirstResultOfTheTree) {
    // With usetview4search the results are shown as a tree. With NewTabForSearch the outcome asks
    // for a new tab.
    c.params.usetview4search = true;
    c.params.NewTabForSearch = true;
    TSearchPanelModel& p = panel(true);
    dialog.Edit1 = u8s("огонь");
    dialog.Edit2 = u8s("горит");
    dialog.Edit3 = u8s("сердца ярко");
    for (int row = 0; row < dialog.bookCount(); ++row) dialog.setBookChecked(row, true);
    const TSearchOutcome o = p.DoSearch();
    ASSERT_TRUE(o.searched);
    EXPECT_TRUE(o.newTab);
    // Words from the text fields, upper-cased, split at blanks and in sorted order; "сердца ярко"
    // gives two entries.
    EXPECT_EQ(p.highlightList(), (QStringList{u8s("ГОРИТ"), u8s("ОГОНЬ"), u8s("СЕРДЦА"), u8s("ЯРКО")}));
    // Worked example: "огонь" + " " + "горит" + " " + "сердца ярко" + " " + "" + " " + "" leaves
    // two trailing blanks.
    EXPECT_EQ(p.windowCaption, u8s("Поиск: огонь горит сердца ярко  ")) << "the two empty fields keep their blanks";
    ASSERT_FALSE(p.tree.empty());
    // Top-level tree nodes stand for books and carry no result, so the article to open is the
    // first child of the first node.
    EXPECT_EQ(o.openFirst, p.tree[0].children[0].result);

    dialog.Edit5 = u8s(" Ог[о]нь ");
    p.DoSearch();
    // When Edit5 holds a regular expression, the caption shows only that pattern, trimmed and in
    // quotes, in place of the words.
    EXPECT_EQ(p.windowCaption, u8s("рег.выражение: \"Ог[о]нь\""));
    EXPECT_EQ(SearchWindowMenuCaption(3), u8s("Поиск 3"));
}

TEST_F(Panel, LettersGroupedByYearOpenTheirFirstLetterNotAYearNode) {
    c.params.usetview4search = true;
    c.params.groupbyyear = true;
    // Only article 20 is given a date. The others stay undated and fall under the "без даты" year
    // node.
    c.corpus.allarticles[1]->linktoscan1 = u"1935"_s;  // article 20, the letters book comes first by date
    TSearchPanelModel& p = panel();
    p.sortLettersByDate = true;
    p.edSimpleSearch = u8s("огонь");
    const TSearchOutcome o = p.SimpleSearch();
    ASSERT_FALSE(p.tree.empty());
    ASSERT_FALSE(p.tree[0].children.empty());
    EXPECT_EQ(p.tree[0].children[0].result, nullptr) << "the first child is the year node \"без даты\"";
    ASSERT_NE(o.openFirst, nullptr);
    // The year node has no result, so the outcome goes past it to the first node that has one.
    EXPECT_EQ(o.openFirst->art_id, 40);
}

TEST_F(Panel, SimpleSearchHidesDuplicatesWhenAskedAndOffersTheExcerptPage) {
    c.params.ShowHTMLView = true;
    // Article 10 names 40 as a duplicate at 90 percent, which is at least minpercent 75. Article
    // 40 is therefore hidden once hiding is on.
    c.params.minpercent = 75;
    TZvSearchArticle* a10 = c.corpus.GetArticleByID(10);
    a10->duplicateIDs = {u"40"_s};
    a10->duplicatePercs = {u"90"_s};
    a10->duplicateMarks = {u"0"_s};
    TSearchPanelModel& p = panel();
    p.hideSimilarLetters = true;
    p.edSimpleSearch = u8s("огонь");
    const TSearchOutcome o = p.SimpleSearch();
    EXPECT_TRUE(o.openExcerptPage);
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{10, 20, 30, 50}));
    // Shown over total: the hidden duplicate still counts in the total of 5.
    EXPECT_EQ(p.countLabel, u8s("Найдено (4/5)"));

    // Turning hiding off brings article 40 back, makes the count 5/5 and flags the view for a
    // refresh.
    p.SetHideDuplicates(false);
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{10, 20, 30, 40, 50}));
    EXPECT_EQ(p.countLabel, u8s("Найдено (5/5)"));
    EXPECT_TRUE(p.needtorefresh);
}

// --- removing results ---

TEST_F(Panel, RemovingAGroupNodeOrAResultNodeOrAListRow) {
    c.params.usetview4search = true;
    TSearchPanelModel& p = panel();
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    ASSERT_EQ(p.tree.size(), 5u);
    ASSERT_EQ(p.tree[2].children.size(), 1u) << "book 3: article 30";
    EXPECT_EQ(p.countLabel, u8s("Найдено (5/5)"));

    // A path of indices into the tree. The single index {2} removes the node of book 3 together
    // with its only result, article 30.
    EXPECT_TRUE(p.RemoveTreeNode({2}));
    EXPECT_EQ(resultIds(p.locdata), (QList<qint32>{10, 20, 40, 50}));
    EXPECT_EQ(p.tree.size(), 4u);
    // Unlike hiding, removal lowers both the shown count and the total.
    EXPECT_EQ(p.countLabel, u8s("Найдено (4/4)"));
    EXPECT_TRUE(p.needtorefresh);

    // The path {1, 0} removes the first result under what is now node 1, which is book 2 and
    // article 20. The emptied book node stays in the tree.
    EXPECT_TRUE(p.RemoveTreeNode({1, 0}));
    EXPECT_EQ(resultIds(p.locdata), (QList<qint32>{10, 40, 50}));
    EXPECT_TRUE(p.tree[1].children.empty());
    EXPECT_EQ(p.countLabel, u8s("Найдено (3/3)"));
    // Paths past the end of the tree, or past the end of a node's children, remove nothing and
    // return false.
    EXPECT_FALSE(p.RemoveTreeNode({9}));
    EXPECT_FALSE(p.RemoveTreeNode({0, 5}));

    // Switching grouping off also writes the shared params and clears the refresh flag. The list
    // then shows what survived the tree removals.
    p.SetGrouping(false);
    EXPECT_FALSE(c.params.usetview4search);
    EXPECT_FALSE(p.needtorefresh);
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{10, 40, 50}));
    // Row index 1 is article 40. After it goes, only two rows are left, so index 2 fails.
    EXPECT_TRUE(p.RemoveListRow(1));
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{10, 50}));
    EXPECT_EQ(resultIds(p.locdata), (QList<qint32>{10, 50}));
    EXPECT_EQ(p.countLabel, u8s("Найдено (2/2)"));
    EXPECT_FALSE(p.RemoveListRow(2));
}

// --- variants ---

class PanelVariants : public Panel {
protected:
    PanelVariants() {
        index = std::make_unique<TWordsIndex>();
        // Word positions 0, 1 and 2. Each article's wrds2 lists the positions of the words it
        // holds. Worked example: "ОГОНЬ" is in 10, 20, 40 and 50; "ОГОНЬКИ" is in 30 and 50. "МИР"
        // is never offered for the query "огонь".
        index->words_array = u8s("ОГОНЬ ОГОНЬКИ МИР").split(u' ');
        c.corpus.GetArticleByID(10)->wrds2 = {0};
        c.corpus.GetArticleByID(20)->wrds2 = {0, 2};
        c.corpus.GetArticleByID(30)->wrds2 = {1};
        c.corpus.GetArticleByID(40)->wrds2 = {0};
        c.corpus.GetArticleByID(50)->wrds2 = {0, 1};
    }
};

TEST_F(PanelVariants, OneVariantPickedWithoutCtrlLeavesOnlyItsResults) {
    TSearchPanelModel& p = panel();
    p.variantsPanelVisible = true;
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    ASSERT_EQ(p.variantRows.size(), 2u);
    EXPECT_EQ(p.variantRows[0].text, u8s("ОГОНЬ"));
    EXPECT_EQ(p.variantRows[1].text, u8s("ОГОНЬКИ"));
    // Marks rows 0 through 5 as shown. The bound past the two rows is accepted.
    p.VariantRowsDisplayed(0, 5);
    EXPECT_TRUE(p.variantRows[0].selected && p.variantRows[1].selected) << "rows start selected";

    // Keeping only row 1 ("ОГОНЬКИ") without Ctrl leaves its articles, 30 and 50. The total stays
    // 5, so the count is 2/5.
    p.VariantSelectionChanged({1}, false);
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{30, 50}));
    EXPECT_EQ(p.countLabel, u8s("Найдено (2/5)"));
    // A plain selection ends the initial all-selected state.
    EXPECT_FALSE(p.inistate);
    EXPECT_TRUE(p.needtorefresh);

    p.VariantSelectionChanged({0}, false);
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{10, 20, 40, 50}));
    EXPECT_EQ(p.countLabel, u8s("Найдено (4/5)"));
}

TEST_F(PanelVariants, ProgressIsReportedAfterTheResultsAndAfterTheVariants) {
    TSearchPanelModel& p = panel();
    QList<int> steps;
    // Collects each reported percentage, so the test can check which steps were reached and in
    // what order.
    p.onProgress = [&](int percent) { steps << percent; };
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    EXPECT_EQ(steps, (QList<int>{50})) << "no variants were built";

    steps.clear();
    p.variantsPanelVisible = true;
    p.SimpleSearch();
    // Step 70 comes only when the variants panel is visible and variants are built.
    EXPECT_EQ(steps, (QList<int>{50, 70}));

    steps.clear();
    p.edSimpleSearch.clear();
    p.SimpleSearch();
    EXPECT_TRUE(steps.isEmpty()) << "a query without words does not search";
}

TEST_F(PanelVariants, WithCtrlRowsNotYetShownStillCount) {
    TSearchPanelModel& p = panel();
    p.variantsPanelVisible = true;
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    // Row 1 has never been on screen, so its selection state has not been read yet.
    p.VariantRowsDisplayed(0, 0);  // only the first row has been on screen

    p.VariantSelectionChanged({}, true);  // Ctrl-click unselects the first row
    EXPECT_TRUE(p.inistate);
    // Under Ctrl the initial state is kept, so unseen row 1 still counts as selected and its
    // articles 30 and 50 remain.
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{30, 50})) << "the unseen row still counts as selected";

    p.VariantSelectionChanged({0}, false);
    // A plain selection drops the initial state. Row 1, still unseen, now counts as unselected.
    EXPECT_EQ(ids(p.listRows), (QList<qint32>{10, 20, 40, 50})) << "without Ctrl the unseen row no longer counts";
    p.VariantRowsDisplayed(1, 1);
    EXPECT_FALSE(p.variantRows[1].selected);

    p.SimpleSearch();
    // A new search rebuilds the variants all selected, so every result shows again: 5/5.
    EXPECT_TRUE(p.inistate) << "a new list of variants starts all selected";
    EXPECT_EQ(p.countLabel, u8s("Найдено (5/5)"));
}

TEST_F(PanelVariants, VariantsPanelOpenedAfterTheSearchShowsItsVariants) {
    TSearchPanelModel& p = panel();
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    EXPECT_TRUE(p.variantRows.empty());
    // Variants are built when the panel opens, from the search already made, without searching
    // again.
    p.SetVariantsPanelVisible(true);
    ASSERT_EQ(p.variantRows.size(), 2u);
    EXPECT_EQ(p.variantRows[1].text, u8s("ОГОНЬКИ"));
}

// --- saved search ---

TEST_F(PanelVariants, SavedSearchRoundTripRestoresTheBoxListAndVariants) {
    TSearchPanelModel& p = panel();
    p.variantsPanelVisible = true;
    p.sortLettersByDate = true;
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    // Removes the first row before saving, so the saved list and count differ from a fresh search:
    // 4/4.
    p.RemoveListRow(0);
    const QString file = c.dir.filePath(u"selfdata/searchres.dat"_s);
    QDir().mkpath(c.dir.filePath(u"selfdata"_s));
    p.SaveSearch(file);
    // The file begins with the panel's version as a little-endian 32-bit one.
    EXPECT_EQ(test::readAll(file).left(4), QByteArray("\x01\x00\x00\x00", 4)) << "the panel's 32-bit version";

    TSearchPanelModel& back = panel();
    back.LoadSearch(file);
    EXPECT_EQ(back.edSimpleSearch, u8s("огонь"));
    EXPECT_TRUE(back.sortLettersByDate);
    EXPECT_EQ(ids(back.listRows), ids(p.listRows));
    EXPECT_EQ(back.countLabel, p.countLabel);
    EXPECT_EQ(back.countLabel, u8s("Найдено (4/4)"));
    ASSERT_EQ(back.variantRows.size(), p.variantRows.size());
    for (size_t i = 0; i < p.variantRows.size(); ++i) {
        EXPECT_EQ(back.variantRows[i].text, p.variantRows[i].text);
        EXPECT_EQ(back.variantRows[i].variant, p.variantRows[i].variant);
    }
    EXPECT_EQ(back.highlightList(), p.highlightList());
    EXPECT_TRUE(back.copyButtonsEnabled);

    // The restored variants still map to their articles: keeping row 1 leaves 30 and 50, as in the
    // live panel.
    back.VariantSelectionChanged({1}, false);  // the restored variants still filter
    EXPECT_EQ(ids(back.listRows), (QList<qint32>{30, 50}));
}

// --- group check boxes ---

TEST(PanelGroupBoxes, OrderCaptionsPositionsAndTheFirstMissingGroup) {
    EngineCorpus c;
    const char* shorts[] = {"ЗВ", "ПТ", "ИРС", "ЛСТ", "ПМ", "УчХ"};
    for (int g = 0; g < 6; ++g) c.corpus.groups.append(TGroupItem{g + 1, u8s("Группа ") + QString::number(g + 1), u8s(shorts[g])});
    struct Expect {
        int group;
        const char* caption;
        int x;
    };
    // 1 "ЗВ" at 8; 2 "ПТ" +40; 4 "ЛСТ" +40; 3 "ИРС" +50 after a three-letter name; 5 "ПМ" +50; 6 "УчХ" +40.
    const Expect all[] = {{1, "ЗВ", 8}, {2, "ПТ", 48}, {4, "ЛСТ", 88}, {3, "ИРС", 138}, {5, "ПМ", 188}, {6, "УчХ", 228}};
    for (bool window : {false, true}) {
        SCOPED_TRACE(window ? "search window" : "main panel");
        const auto boxes = MakeSearchGroupBoxes(c.corpus, window);
        ASSERT_EQ(boxes.size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(boxes[i].group, all[i].group);
            EXPECT_EQ(boxes[i].caption, u8s(all[i].caption));
            EXPECT_EQ(boxes[i].hint, u8s("Группа ") + QString::number(all[i].group));
            EXPECT_EQ(boxes[i].x, all[i].x);
            // Only the row's height differs between the search window and the main panel.
            EXPECT_EQ(boxes[i].y, window ? 40 : 50);
            EXPECT_TRUE(boxes[i].checked);
        }
    }
    // Group 4 is third in the row's order, so removing it cuts the row off after group 2.
    c.corpus.groups.removeIf([](const TGroupItem& g) { return g.id == 4; });
    const auto cut = MakeSearchGroupBoxes(c.corpus, false);
    ASSERT_EQ(cut.size(), 2u) << "the row stops at group 4, though 3, 5 and 6 exist";
    EXPECT_EQ(cut[1].group, 2);
}

// --- search-window placement ---

TEST(SearchWindowPlacement, Cases) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(300, 200);
    struct Case {
        const char* label;
        QList<QRect> windows;
        QPoint mouse;
        bool fromResults;
        QPoint expected;
    } cases[] = {
        {"first window from the results: above and left of the pointer", {}, {600, 400}, true, {270, 370}},
        {"first window made by the menu", {}, {600, 400}, false, {20, 120}},
        {"right of the rightmost window, 20 lower", {QRect(100, 100, 300, 200), QRect(40, 300, 300, 200)}, {}, false, {120, 120}},
        {"no room on the right: left of the leftmost, top 100", {QRect(700, 50, 300, 200), QRect(100, 60, 300, 200)}, {}, true, {80, 100}},
        {"no room either side: between the first two apart",
         {QRect(10, 0, 300, 200), QRect(20, 40, 300, 200), QRect(400, 80, 300, 200), QRect(690, 10, 300, 200)},
         {},
         false,
         {210, 60}},
        {"too near the bottom: top 100", {QRect(100, 560, 300, 200)}, {}, false, {120, 100}},
        {"first window from the results near the bottom", {}, {600, 770}, true, {270, 100}},
        {"a pointer at the left edge keeps the window on the screen", {}, {100, 300}, true, {0, 270}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        EXPECT_EQ(PlaceSearchWindow(screen, k.windows, size, k.mouse, k.fromResults), k.expected);
    }
}

// --- excerpt page ---

TEST(Excerpts, TextCleanUp) {
    struct Case {
        const char* markup;
        const char* plain;
    } cases[] = {
        {"a &amp; b &amp c &#243;", "a & b & c о"},
        {"Сл&#243;во <b>жирно</b>", "Слово жирно"},
        {"раз\r\nдва", "раз два"},
        {"[[Огонь|огня]] и [[Мир]] и [[Свет|света]]", "огня и [[Мир и [[Свет|света "},
        {"a   b    c", "a b c"},
    };
    for (const Case& k : cases) EXPECT_EQ(ExcerptPlainText(u8s(k.markup)), u8s(k.plain)) << k.markup;
}

TEST(Excerpts, WidenedToWordsAndMarked) {
    const QString text = u8s("один два три четыре пять шесть семь огонь восемь девять десять одиннадцать двенадцать");
    // The span around the hit is widened to whole words. Dots are added on both sides because the
    // text goes on in both directions.
    EXPECT_EQ(ArticleExcerpts(text, {u8s("ОГОНЬ")}),
              QStringList{u8s("...два три четыре пять шесть семь ") + kMark +
                          u8s("огонь</span> восемь девять десять одиннадцать...")});
    EXPECT_EQ(ArticleExcerpts(u8s("Огонь сердца горит ярко."), {u8s("ОГОНЬ")}),
              QStringList{u8s("...") + kMark + u8s("Огонь</span> сердца горит ярко.")})
        << "no closing dots at the end of the text";
    // In brackets the word must match whole, so "огоньки" is not marked.
    EXPECT_EQ(ArticleExcerpts(u8s("огоньки и огонь"), {u8s("[ОГОНЬ]")}),
              QStringList{u8s("...огоньки и ") + kMark + u8s("огонь</span>")})
        << "a bracketed word is found as a whole word";
}

TEST(Excerpts, FortyHitsOfOneWordGiveSixteenAndEachFurtherWordItsFirst) {
    QString text;
    for (int i = 0; i < 40; ++i) text += u8s("огонь горит в ночи над тихою рекой и дальше ");
    const QStringList one = ArticleExcerpts(text, {u8s("ОГОНЬ")});
    // Forty hits of one word yield sixteen excerpts, and each excerpt marks a single hit.
    EXPECT_EQ(one.size(), 16);
    for (const QString& e : one) EXPECT_EQ(e.count(kMark), 1) << e.toStdString();

    const QStringList two = ArticleExcerpts(text, {u8s("ОГОНЬ"), u8s("РЕКОЙ"), u8s("НОЧИ")});
    // Worked example: 16 excerpts for "огонь" plus the first hit of "рекой" and the first hit of
    // "ночи" gives 18.
    ASSERT_EQ(two.size(), 18);
    // The first three hits: "огонь" at 0, "ночи" at 14, "рекой" at 29.
    EXPECT_TRUE(two[0].contains(kMark + u8s("огонь")));
    EXPECT_TRUE(two[1].contains(kMark + u8s("ночи"))) << "sorted by hit position";
    EXPECT_TRUE(two[2].contains(kMark + u8s("рекой")));
    EXPECT_TRUE(two[3].contains(kMark + u8s("огонь")));
}

TEST_F(Panel, ExcerptPageOfTheVisibleResults) {
    QString text;
    for (int i = 0; i < 40; ++i) text += u8s("огонь горит в ночи над тихою рекой и дальше ");
    c.corpus.GetArticleByID(10)->parcont1 = text;
    c.corpus.GetArticleByID(10)->parcontU = TZvSearchArticle::MakeParcontU(text);
    c.corpus.GetArticleByID(10)->wikititle = u8s("Первая_статья");
    TSearchPanelModel& p = panel();
    // Groups 2, 4 and 5 are off, so the list holds articles 10 and 30.
    for (int g : {2, 4, 5}) p.setGroupChecked(g, false);
    p.edSimpleSearch = u8s("огонь");
    p.SimpleSearch();
    ASSERT_EQ(ids(p.listRows), (QList<qint32>{10, 30}));
    // The page builder rewrites this list in place and drops a word that contains another word of
    // the list, as the check after the call shows.
    p.locdata.SearchAllWordsList << u8s("ОГОНЬКИ");  // holds "ОГОНЬ": dropped from the list
    p.locdata.searchresults[1]->hidden_as_duplicate = true;

    // The last argument is the index of the first result the page covers.
    const TExcerptPage page = OpenHTMLView(p.locdata, c.corpus, 0);
    EXPECT_EQ(p.locdata.SearchAllWordsList, QStringList{u8s("ОГОНЬ")});
    EXPECT_EQ(page.highlight, QStringList{u8s("ОГОНЬ")});
    EXPECT_EQ(page.caption, u8s("Результаты поиска"));
    EXPECT_EQ(page.resultLabel, u8s("Показаны результаты c "));
    // Index 20 is the last letter of the label, and the test requires it to be the Latin letter c,
    // not the Cyrillic one.
    EXPECT_EQ(page.resultLabel[20], u'c') << "a Latin c";
    EXPECT_EQ(page.firstIndex, 0);
    // The range covers both results, even though article 30 is hidden and left off the page.
    EXPECT_EQ(page.lastIndex, 1);
    EXPECT_TRUE(page.html.startsWith(
        u"<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
        "<style>body {color:black; font-size:14pt; font-family:Times New Roman; background-color:white;}</style>"
        "</head><body><a href=\"[artidx:10]\">"_s))
        << page.html.left(300).toStdString();
    EXPECT_TRUE(page.html.contains(u8s("[artidx:10]\">Учение</a><br>...") + kMark))
        << "headed by the result's caption, not its encyclopedia title";
    // One block per excerpt: article 10's forty hits give sixteen.
    EXPECT_EQ(page.html.count(u8s("<br>...")), 16);
    EXPECT_FALSE(page.html.contains(u"[artidx:30]"_s)) << "a hidden duplicate is left out";
    EXPECT_TRUE(page.html.endsWith(u"...<br><br></body>"_s));

    // A page that starts at index 1 begins with article 30, so article 10 does not appear.
    const TExcerptPage later = OpenHTMLView(p.locdata, c.corpus, 1);
    EXPECT_EQ(later.firstIndex, 1);
    EXPECT_FALSE(later.html.contains(u"[artidx:10]"_s));
}

// --- index tab ---

class IndexTab : public ::testing::Test {
protected:
    IndexTab() {
        c.addBook(1, "Учение", 1, 1);
        c.addBook(2, "Письма", 2, 2);
        c.addBook(3, "Доктрина", 3, 3);
        c.addArticle(1, 3, "огонь");
        c.addArticle(2, 1, "огонь");
        c.addArticle(3, 2, "тысяча");
        c.addArticle(4, 1, "огонь");
        c.corpus.GetArticleByID(2)->wikititle = u8s("Огонь_сердца");
        // AddWord returns a node whose id the articles' wrds2 lists refer to.
        const qint32 fire = index.AddWord(u8s("ОГОНЬ"), 2, kAddWordOccurrence, 1)->id;
        const qint32 ogn = index.AddWord(u8s("ОГНЯ"), 2, kAddWordOccurrence, 1)->id;
        const qint32 thousand = index.AddWord(u8s("1 000"), 3, kAddWordOccurrence, 2)->id;
        // Takes the smaller id first, so the list is in ascending order whichever id AddWord
        // handed out first.
        for (qint32 id : {1, 2, 4}) c.corpus.GetArticleByID(id)->wrds2 = {std::min(fire, ogn), std::max(fire, ogn)};
        c.corpus.GetArticleByID(3)->wrds2 = {thousand};
        workDir = c.dir.filePath(u"data/idx"_s);
    }
    static QList<qint32> ids(const TIndexTabModel& tab) {
        QList<qint32> out;
        for (const TIndexArticleRow& r : tab.articles) out << r.id;
        return out;
    }
    EngineCorpus c;
    TWordsIndex index;
    QString workDir;
};

TEST_F(IndexTab, ArticlesOfAWordFollowTheCheckedGroups) {
    TIndexTabModel tab(index, c.corpus, workDir);
    for (int g = 1; g <= 6; ++g) tab.setGroupChecked(g, false);
    // A wrx: link selects a word from the index and loads its articles, filtered by the tab's own
    // group checks.
    EXPECT_TRUE(tab.HandleLink(u8s("wrx:ОГОНЬ")));
    EXPECT_EQ(tab.word, u8s("ОГОНЬ"));
    EXPECT_TRUE(tab.articles.isEmpty()) << "no group checked, no article";
    EXPECT_TRUE(tab.page.contains(u8s("wrx:ОГОНЬ"))) << "the word list itself still shows every group";

    tab.setGroupChecked(3, true);
    tab.setGroupChecked(1, true);
    tab.HandleLink(u8s("wrx:ОГОНЬ"));
    // Articles 2 and 4 are in book 1 (group 1) and article 1 is in book 3 (group 3). Group order
    // comes first, then the order in which articles were loaded.
    EXPECT_EQ(ids(tab), (QList<qint32>{2, 4, 1})) << "group 1 first, then group 3, loaded order within";
    EXPECT_EQ(tab.articles[0].caption, u8s("Учение")) << "the result list's caption";
    EXPECT_EQ(tab.articles[0].book, 1);
    // The word is bracketed, so the excerpt code matches it only as a whole word.
    EXPECT_EQ(tab.highlightList(), QStringList{u8s("[ОГОНЬ]")});

    tab.setGroupChecked(2, true);
    // The percent-escape in the link is decoded, giving the word "1 000".
    tab.HandleLink(u8s("wrx:1%20000"));
    EXPECT_EQ(tab.word, u8s("1 000"));
    EXPECT_EQ(ids(tab), QList<qint32>{3});

    tab.HandleLink(u8s("wrx:ПЕПЕЛ"));
    EXPECT_EQ(tab.word, u8s("1 000")) << "a word the index lacks changes nothing";
    // A link of another kind is not handled and returns false.
    EXPECT_FALSE(tab.HandleLink(u"http://example.org/"_s));
}

// Many articles of the first group have no encyclopedia title: the excerpt
// blocks and the index rows are headed as the result list heads them.
TEST_F(IndexTab, ExcerptBlocksAndIndexRowsCarryTheResultCaption) {
    struct Case {
        qint32 id;
        const char* wikititle;
        const char* newpname;
        const char* caption;
        const char* label;
    };
    // The three ways the result list heads an article; the excerpt page and the index tab must
    // agree with each one.
    const Case cases[] = {
        {2, "", "7", "Учение, 7", "first group without a title: the book and the verse"},
        {4, "", "", "Учение", "first group without a verse name: the book"},
        {1, "Огонь_сердца", "3", "Огонь_сердца", "another group: the encyclopedia title"},
    };
    for (const Case& k : cases) {
        TZvSearchArticle* a = c.corpus.GetArticleByID(k.id);
        a->wikititle = u8s(k.wikititle);
        a->newpname = u8s(k.newpname);
    }
    TLocalData ld(c.corpus, c.params);
    // Runs a real search, so the captions come from the result list itself.
    ASSERT_TRUE(test::runSearch(ld, c.corpus, {.all = "огонь"}));
    QMap<qint32, QString> listed;
    for (const TSearchListRow& row : ld.PutSearchInListBox()) listed[row.result->art_id] = row.caption();
    const TExcerptPage page = OpenHTMLView(ld, c.corpus, 0);

    TIndexTabModel tab(index, c.corpus, workDir);
    for (int g = 1; g <= 6; ++g) tab.setGroupChecked(g, true);
    tab.HandleLink(u8s("wrx:ОГОНЬ"));
    QMap<qint32, QString> rows;
    for (const TIndexArticleRow& r : tab.articles) rows[r.id] = r.caption;

    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const QString caption = u8s(k.caption);
        EXPECT_EQ(listed.value(k.id), caption);
        EXPECT_TRUE(page.html.contains(u"<a href=\"[artidx:%1]\">"_s.arg(k.id) + caption + u"</a><br>...<span"_s))
            << page.html.toStdString();
        EXPECT_EQ(rows.value(k.id), caption);
    }
}

TEST_F(IndexTab, PrefixRangeAndFindFieldAreSavedWithThePage) {
    TIndexTabModel tab(index, c.corpus, workDir);
    EXPECT_EQ(index.view, &tab);
    // wfx:from:to sets the range of word positions the page shows.
    tab.HandleLink(u"wfx:51:100"_s);
    EXPECT_EQ(index.w_from, 51);
    EXPECT_EQ(index.w_to, 100);

    // A wrd: prefix starts a new search and resets the range to 1 to 50. The page then lists
    // "ОГНЯ" but not "1 000".
    tab.HandleLink(u8s("wrd:ОГ"));
    EXPECT_EQ(index.cur_search, u8s("ОГ"));
    EXPECT_EQ(index.w_from, 1);
    EXPECT_EQ(index.w_to, 50);
    EXPECT_TRUE(tab.page.contains(u8s("wrx:ОГНЯ")));
    EXPECT_FALSE(tab.page.contains(u"wrx:1 000"_s));

    tab.HandleLink(u"wfx:51:100"_s);
    // The find text is trimmed and upper-cased, and the range goes back to its first 50.
    tab.SetFindText(u8s("  огн "));
    EXPECT_EQ(index.cur_search, u8s("ОГН"));
    EXPECT_EQ(index.w_from, 1);
    EXPECT_EQ(index.w_to, 50);

    TWordsIndex reloaded;
    // The prefix and the range were written to workDir as the page changed, so a new index reads
    // them back.
    reloaded.LoadWorkDataFromDir(workDir);
    EXPECT_EQ(reloaded.cur_search, u8s("ОГН"));
    EXPECT_EQ(reloaded.w_from, 1);
}

TEST_F(IndexTab, TheIndexForgetsAClosedTab) {
    {
        TIndexTabModel tab(index, c.corpus, workDir);
        // Making a tab registers it as the index's view.
        EXPECT_EQ(index.view, &tab);
    }
    // Destroying the tab clears the view pointer, so the index keeps no pointer to a tab that no
    // longer exists.
    EXPECT_EQ(index.view, nullptr);
    // With no view to show it through, the page is still built for the caller.
    EXPECT_TRUE(index.FillWWW().contains(u8s("wrx:ОГОНЬ")));
}

TEST(SearchHelp, FileAndCaption) {
    QTemporaryDir home;
    THomeFolders f{normalizeFolder(home.path())};
    // The help file lies under data/ in the home folder.
    EXPECT_EQ(SearchHelpFile(f), home.path() + u"/data/aboutsrch.htm"_s);
    EXPECT_EQ(SearchHelpCaption(), u8s("О поиске"));
}

TEST(ExcerptPage, TheLineOverThePageNamesTheResultsItCovers) {
    const QString label = u8s("Показаны результаты c ");
    struct Case {
        const char* label;
        int first, last;
        QString expected;
    };
    const Case cases[] = {
        {"one result", 0, 0, u8s("Показаны результаты c 1 по 1")},
        {"a page from the start", 0, 36, u8s("Показаны результаты c 1 по 37")},
        {"a later page", 50000, 59999, u8s("Показаны результаты c 50001 по 60000")},
        {"a page of no results has no line", -1, -1, QString()},
    };
    // Zero-based first and last become one-based numbers: 50000 and 59999 give 50001 and 60000. A
    // first of -1 yields an empty string.
    for (const Case& c : cases) EXPECT_EQ(ShownResultsText(label, c.first, c.last), c.expected) << c.label;
}

}  // namespace
}  // namespace velmar
