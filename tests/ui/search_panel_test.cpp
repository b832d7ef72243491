// The search panel, its windows and the index tab as the reader uses them:
// the clicks and keys go to the widgets, the articles open in the main
// window's tabs.

#include "corpus/article.h"
#include "corpus/corpus.h"
#include "search/reindex.h"
#include "search/search_panel_index.h"
#include "ui/advanced_search_dialog.h"
#include "ui/index_tab.h"
#include "ui/link_label.h"
#include "ui/search_frame.h"
#include "ui/search_window.h"
#include "ui/ui_test_support.h"
#include "ui/web_html_view.h"
#include "ui/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QWebEngineView>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar::ui {
namespace {

// The sample home with a few articles rewritten around one word: the first
// article of books 1 and 3 say "ксилофон", the first of book 2 "ксилофонки", and
// the second of book 1 holds "пламя" forty times.
class SearchUi : public ::testing::Test {
protected:
    // The articles are rewritten first and FullReindex rebuilds the session's WordIndex from the
    // new texts. Only after that are the search UI, its menu and the frame made, so every search
    // in the tests sees the rewritten words.
    SearchUi() {
        TCorpus& c = *w.session->corpus;
        fire1 = setText(1, 0, u"Ксилофон сердца горит."_s);
        fire2 = setText(2, 0, u"Ксилофоны в ночи."_s);
        letter = setText(3, 0, u"Письмо про ксилофон и мир."_s);
        QString flames;
        // Forty copies of one sentence give a single article forty hits for "пламя"; the excerpt
        // page test counts them.
        for (int k = 0; k < 40; ++k) flames += u"Пламя горело над долиной тихой ночью всегда. "_s;
        flames40 = setText(1, 1, flames);
        FullReindex(c, w.session->WordIndex);
        ui = std::make_unique<TSearchUi>(*w.session, w.window.get());
        menu = std::make_unique<QMenu>();
        ui->AttachMenu(menu.get());
        frame = std::make_unique<TfrSearchFrame>(*ui, false);
        // Messages are collected in a list so that tests can count them.
        frame->ShowMessage = [this](const QString& m) { messages << m; };
        frame->resize(340, 700);
        frame->show();
    }

    // The n-th loaded article of a book gets this text; its id.
    qint32 setText(qint32 book, int n, const QString& text) {
        // n counts down over the matching book's articles only. Example for n = 1: the book's
        // first article makes n-- > 0 true (n becomes 0) and is skipped. The second then passes
        // and gets the text.
        for (const auto& a : w.session->corpus->allarticles) {
            if (a->id_book != book || n-- > 0) continue;
            a->parcont1 = text;
            // parcontU is rebuilt from the new text, so both fields carry the same words for the
            // reindex.
            a->parcontU = TZvSearchArticle::MakeParcontU(text);
            return a->id();
        }
        // If the book has no more than n articles, the test fails here and -1 comes back as the
        // id.
        ADD_FAILURE() << "book " << book << " has too few articles";
        return -1;
    }

    // Return in the box starts the search the same way a reader's key press does.
    void search(const QString& text) {
        frame->edSimpleSearch->setText(text);
        QTest::keyClick(frame->edSimpleSearch, Qt::Key_Return);
    }
    int currentArticle() { return w.window->GetCurrentFrame()->ArtIDSafe(); }
    QList<qint32> resultIds() const {
        QList<qint32> ids;
        // listRows follows the order of the flat result list, so front() is the first result
        // shown.
        for (const TSearchListRow& r : frame->model().listRows) ids << r.result->art_id;
        return ids;
    }

    test::WindowFixture w;
    qint32 fire1 = -1, fire2 = -1, letter = -1, flames40 = -1;
    std::unique_ptr<TSearchUi> ui;
    std::unique_ptr<QMenu> menu;
    std::unique_ptr<TfrSearchFrame> frame;
    QStringList messages;
};

TEST_F(SearchUi, AnEmptyBoxAddsAHistoryLineAndChangesNothingElse) {
    search(u"ксилофон"_s);
    ASSERT_EQ(frame->lbResults->count(), 3);
    EXPECT_EQ(currentArticle(), resultIds().front()) << "the first result opens in the current tab";
    const QString count = frame->lbCount->text();
    const qsizetype lines = w.session->srch_history.size();
    const int tabs = w.window->tabBar->count();
    // Opens article 1, or 2 when fire2 already has id 1, so the tab shows something other than
    // what it showed after the search.
    w.window->FindAndOpen(fire2 == 1 ? 2 : 1);  // something else in the tab

    // The three boxes are empty, blank, and " -- ". Each must add a history line holding its
    // trimmed text, and must leave the results, the count, the shown article and the tabs alone
    // with no message.
    for (const QString& box : {QString(), u"   "_s, u" -- "_s}) {
        const int shown = currentArticle();
        search(box);
        EXPECT_EQ(w.session->srch_history.size(), lines + 1) << box.toStdString();
        EXPECT_TRUE(w.session->srch_history.back().contains(u"[srchtxt:"_s + box.trimmed() + u']'));
        EXPECT_EQ(frame->lbResults->count(), 3);
        EXPECT_EQ(frame->lbCount->text(), count);
        EXPECT_EQ(currentArticle(), shown);
        EXPECT_EQ(w.window->tabBar->count(), tabs);
        EXPECT_TRUE(messages.isEmpty());
        // Dropping the new line puts the history back to its first length, so the next pass can
        // expect lines + 1 again.
        w.session->srch_history.removeLast();
    }
}

TEST_F(SearchUi, SwitchesOverTheResultsKeepWhatIsTypedInTheBox) {
    search(u"ксилофон"_s);
    ASSERT_EQ(frame->lbResults->count(), 3);
    // Member pointers let one loop click each toolbar button on the same frame.
    const struct {
        const char* label;
        QToolButton* TfrSearchFrame::*button;
    } cases[] = {
        {"sort letters by date", &TfrSearchFrame::btSortByDate},
        {"hide similar letters", &TfrSearchFrame::btHideDuplicates},
        {"variants panel", &TfrSearchFrame::btVariants},
        {"grouping by book", &TfrSearchFrame::btGrouping},
    };
    for (const auto& c : cases) {
        // The text is typed but not searched. A button that redraws the results must not put the
        // last searched query back into the box.
        frame->edSimpleSearch->setText(u"пламя"_s);  // typed, not yet searched
        QTest::mouseClick(frame.get()->*c.button, Qt::LeftButton);
        EXPECT_EQ(frame->edSimpleSearch->text().toStdString(), "пламя") << c.label;
    }
    // And Enter searches what the box shows.
    QTest::keyClick(frame->edSimpleSearch, Qt::Key_Return);
    // InitialSrchString holds the query the search used, so this proves Enter took the typed
    // "пламя".
    EXPECT_EQ(frame->model().locdata.InitialSrchString, u"пламя"_s);
}

TEST_F(SearchUi, UncheckedGroupsRestrictTheBooksSearched) {
    ASSERT_GE(frame->groupBoxes.size(), 2u);
    EXPECT_EQ(frame->groupBoxes[0]->text(), u"ЗВ"_s);
    EXPECT_EQ(frame->groupBoxes[1]->text(), u"ПТ"_s);
    EXPECT_EQ(frame->groupBoxes[1]->toolTip(), u"Письма семьи Тарвен"_s);
    // The first box is unchecked by a click, as a reader would do it, before the search runs.
    QTest::mouseClick(frame->groupBoxes[0], Qt::LeftButton);  // "ЗВ" off
    ASSERT_FALSE(frame->groupBoxes[0]->isChecked());

    search(u"ксилофон"_s);
    EXPECT_EQ(resultIds(), QList<qint32>{letter});
    // The count reads as shown/total, here 1 of 1.
    EXPECT_EQ(frame->lbCount->text(), u"Найдено (1/1)"_s);
    EXPECT_EQ(currentArticle(), letter);

    QTest::mouseClick(frame->groupBoxes[0], Qt::LeftButton);
    // "ЗВ" is checked again and "ПТ" unchecked. The result order is not part of the check, so both
    // lists are sorted before they are compared.
    QTest::mouseClick(frame->groupBoxes[1], Qt::LeftButton);  // "ПТ" off instead
    search(u"ксилофон"_s);
    QList<qint32> ids = resultIds();
    std::sort(ids.begin(), ids.end());
    QList<qint32> expected{fire1, fire2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
}

TEST_F(SearchUi, ClickingOneVariantLeavesOnlyItsResults) {
    // The variants panel is opened before the search so the search fills its list.
    QTest::mouseClick(frame->btVariants, Qt::LeftButton);
    ASSERT_TRUE(frame->pnVariants->isVisible());
    search(u"ксилофон"_s);
    ASSERT_EQ(frame->lbVariants->count(), 2);
    EXPECT_EQ(frame->lbVariants->item(1)->text(), u"КСИЛОФОНЫ"_s);
    // Both variant rows start selected and all three results are shown, which gives 3/3.
    EXPECT_EQ(frame->lbVariants->selectedItems().size(), 2) << "rows start selected";
    EXPECT_EQ(frame->lbCount->text(), u"Найдено (3/3)"_s);

    QListWidgetItem* row = frame->lbVariants->item(1);
    // A plain click selects only that row, leaving fire2 alone. The count becomes 1/3 because the
    // total keeps every result found.
    QTest::mouseClick(frame->lbVariants->viewport(), Qt::LeftButton, {},
                      frame->lbVariants->visualItemRect(row).center());
    EXPECT_EQ(resultIds(), QList<qint32>{fire2});
    EXPECT_EQ(frame->lbResults->count(), 1);
    EXPECT_EQ(frame->lbCount->text(), u"Найдено (1/3)"_s);

    // A click on the shown result opens it; with Alt held it does not.
    w.window->FindAndOpen(letter);
    QListWidgetItem* result = frame->lbResults->item(0);
    const QPoint at = frame->lbResults->visualItemRect(result).center();
    QTest::mouseClick(frame->lbResults->viewport(), Qt::LeftButton, Qt::AltModifier, at);
    EXPECT_EQ(currentArticle(), letter);
    QTest::mouseClick(frame->lbResults->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(currentArticle(), fire2);
    EXPECT_TRUE(w.window->GetCurrentFrame()->highlightwordslist().contains(u"КСИЛОФОН"_s));
}

TEST_F(SearchUi, AVariantPickedAfterAnotherPanelChangedTheGroupingShowsItsResults) {
    QTest::mouseClick(frame->btVariants, Qt::LeftButton);
    search(u"ксилофон"_s);
    ASSERT_TRUE(frame->lbResults->isVisible());
    ASSERT_EQ(frame->lbVariants->count(), 2);

    // The new search window's grouping button changes a setting shared with this frame. The
    // variant click that follows must fill and show the tree, not the list.
    ui->acNewSearchWindow->trigger();
    ASSERT_EQ(ui->srchforms.size(), 1);
    QTest::mouseClick(ui->srchforms.front()->frame->btGrouping, Qt::LeftButton);  // the setting is shared

    QListWidgetItem* row = frame->lbVariants->item(1);
    QTest::mouseClick(frame->lbVariants->viewport(), Qt::LeftButton, {},
                      frame->lbVariants->visualItemRect(row).center());
    EXPECT_EQ(frame->lbCount->text(), u"Найдено (1/3)"_s);
    ASSERT_TRUE(frame->tvResults->isVisible()) << "the view that was filled is the one shown";
    EXPECT_FALSE(frame->lbResults->isVisible());
    EXPECT_TRUE(frame->btGrouping->isChecked());
    ASSERT_EQ(frame->tvResults->topLevelItemCount(), 1);
    EXPECT_EQ(frame->tvResults->topLevelItem(0)->childCount(), 1);
}

TEST_F(SearchUi, DotOnAGroupNodeRemovesItsResultsAndDeleteARow) {
    search(u"ксилофон"_s);
    ASSERT_EQ(frame->lbResults->count(), 3);
    // Delete removes the current row from the results themselves, so the total drops too and the
    // count reads 2/2.
    frame->lbResults->setCurrentRow(1);
    const qint32 gone = resultIds()[1];
    QTest::keyClick(frame->lbResults, Qt::Key_Delete);
    EXPECT_EQ(frame->lbResults->count(), 2);
    EXPECT_FALSE(resultIds().contains(gone));
    EXPECT_EQ(frame->lbCount->text(), u"Найдено (2/2)"_s);

    // A fresh search brings the three results back before grouping is turned on.
    search(u"ксилофон"_s);
    QTest::mouseClick(frame->btGrouping, Qt::LeftButton);
    ASSERT_TRUE(frame->tvResults->isVisible());
    ASSERT_FALSE(frame->lbResults->isVisible());
    // One top node per book.
    QTreeWidgetItem* bookNode = nullptr;
    // Top items and model().tree share one index. The book 1 node is found by the book of its
    // first child's result.
    for (int i = 0; i < frame->tvResults->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = frame->tvResults->topLevelItem(i);
        if (top->childCount() > 0 && frame->model().tree[size_t(i)].children.front().result &&
            frame->model().tree[size_t(i)].children.front().result->book_id == 1)
            bookNode = top;
    }
    ASSERT_NE(bookNode, nullptr);
    const int tops = frame->tvResults->topLevelItemCount();
    frame->tvResults->setCurrentItem(bookNode);
    // Period on a group node removes every result under it. That leaves one top node fewer, no
    // book 1 result in searchresults, and 2/2.
    QTest::keyClick(frame->tvResults, Qt::Key_Period);
    EXPECT_EQ(frame->tvResults->topLevelItemCount(), tops - 1);
    EXPECT_EQ(frame->lbCount->text(), u"Найдено (2/2)"_s);
    for (const auto& r : frame->model().locdata.searchresults) EXPECT_NE(r->book_id, 1);

    // Enter on a result node opens it; on a top node it does nothing.
    QTreeWidgetItem* top = frame->tvResults->topLevelItem(0);
    // fire1 is opened first. Enter on a top node leaves it shown, while Enter on a leaf opens that
    // leaf's result, which cannot be fire1 once book 1 is gone.
    w.window->FindAndOpen(fire1);
    frame->tvResults->setCurrentItem(top);
    QTest::keyClick(frame->tvResults, Qt::Key_Return);
    EXPECT_EQ(currentArticle(), fire1);
    QTreeWidgetItem* leaf = top;
    while (leaf->childCount() > 0) leaf = leaf->child(0);
    frame->tvResults->setCurrentItem(leaf);
    QTest::keyClick(frame->tvResults, Qt::Key_Return);
    EXPECT_NE(currentArticle(), fire1);
}

TEST_F(SearchUi, ExcerptPageShowsSixteenExcerptsOfFortyHits) {
    search(u"пламя"_s);
    ASSERT_EQ(resultIds(), QList<qint32>{flames40});
    const int tabs = w.window->tabBar->count();
    // The excerpts button opens a new tab holding a result page rather than an article.
    QTest::mouseClick(frame->btExcerpts, Qt::LeftButton);
    ASSERT_EQ(w.window->tabBar->count(), tabs + 1);
    TShlokaFrame* page = w.window->GetCurrentFrame();
    EXPECT_TRUE(page->ShowsResultPage());
    EXPECT_EQ(page->last_caption, u"Результаты поиска"_s);
    EXPECT_TRUE(page->IsBrowserMode()) << "a page of excerpts shows no book or article selectors";
    EXPECT_FALSE(page->ShowsArticle());
    const QString html = page->mainView().PageSource();
    EXPECT_TRUE(html.contains(u"[artidx:%1]"_s.arg(flames40)));
    // The article's link, its excerpts, each closed by <br>, and one more.
    EXPECT_EQ(html.count(u"<br>"_s), 1 + 16 + 1);

    // A result opened now goes to a new tab: this one keeps its page.
    frame->OpenResult(frame->model().listRows.front().result);
    EXPECT_EQ(w.window->tabBar->count(), tabs + 2);
    EXPECT_EQ(currentArticle(), flames40);
}

TEST_F(SearchUi, ExcerptAndHelpPagesHaveNoFindBarAndTheExcerptsSayWhichResults) {
    search(u"ксилофон"_s);
    const int found = frame->lbResults->count();
    ASSERT_GT(found, 0);
    TShlokaFrame* article = w.window->GetCurrentFrame();
    EXPECT_FALSE(article->findBar()->isHidden()) << "an article has its find bar";

    QTest::mouseClick(frame->btExcerpts, Qt::LeftButton);
    TShlokaFrame* excerpts = w.window->GetCurrentFrame();
    ASSERT_NE(excerpts, article);
    EXPECT_TRUE(excerpts->findBar()->isHidden());
    EXPECT_FALSE(excerpts->shownResultsLabel()->isHidden());
    EXPECT_TRUE(excerpts->shownResultsLabel()->isVisibleTo(excerpts));
    EXPECT_EQ(excerpts->shownResultsLabel()->text(), u"Показаны результаты c 1 по %1"_s.arg(found));

    // The help page is written where SearchHelpFile points, so the help button has a page to open.
    QFile help(SearchHelpFile(w.session->folders));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.write("<html><body>help</body></html>");
    help.close();
    QTest::mouseClick(frame->imgHelp, Qt::LeftButton);
    TShlokaFrame* helpPage = w.window->GetCurrentFrame();
    ASSERT_NE(helpPage, excerpts);
    EXPECT_EQ(helpPage->last_caption, u"О поиске"_s);
    EXPECT_TRUE(helpPage->findBar()->isHidden());
    EXPECT_FALSE(helpPage->shownResultsLabel()->isVisibleTo(helpPage)) << "help covers no results";

    // An article opened in the help tab brings the find bar back; going
    // back to the help takes it away again.
    helpPage->OpenArticle(fire1);
    EXPECT_FALSE(helpPage->findBar()->isHidden());
    helpPage->GoBack();
    EXPECT_EQ(helpPage->ShownArticleID(), -1);
    EXPECT_TRUE(helpPage->findBar()->isHidden());
}

TEST_F(SearchUi, NamesTooLongForThePanelAreCutAndShownWholeInATooltip) {
    search(u"ксилофон"_s);
    const QString whole = u"Письмо Анны Тарвен Марии Тарвен о ксилофоне, огне и многом другом, 1"_s;
    // The long name is added straight to the list. processEvents lets the layout run so the
    // viewport width is current before it is compared.
    frame->lbResults->addItem(whole);
    QApplication::processEvents();
    QWidget* viewport = frame->lbResults->viewport();
    ASSERT_GT(frame->lbResults->fontMetrics().horizontalAdvance(whole), viewport->width()) << "the name must not fit";
    EXPECT_EQ(frame->lbResults->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff) << "cut, not scrolled to";

    // The lambda sends a ToolTip help event to the centre of a row and returns the tooltip shown,
    // or an empty string. The fitting row is checked first because a tooltip that is still fading
    // out would still count as visible.
    auto tooltipAt = [&](int row) {
        QToolTip::hideText();
        const QPoint at = frame->lbResults->visualRect(frame->lbResults->model()->index(row, 0)).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // A tooltip fades out rather than vanishing: the one that fits first.
    EXPECT_EQ(tooltipAt(0), QString()) << "a name that fits has no tooltip";
    EXPECT_EQ(tooltipAt(frame->lbResults->count() - 1), whole);
    QToolTip::hideText();
}

TEST_F(SearchUi, ResultsInANewWindowAndTheWindowsMenu) {
    ASSERT_TRUE(ui->miNoSearchWindows->isVisible());
    // The mouse position and the screen area are replaced with fixed values, so the new window's
    // place does not depend on the machine.
    ui->mousePos = [] { return QPoint(900, 500); };
    ui->screenArea = [] { return QRect(0, 0, 1600, 1000); };
    // Morphology is switched on in this frame; the new window must carry it over together with the
    // query.
    QTest::mouseClick(frame->cbMorphology, Qt::LeftButton);
    frame->edSimpleSearch->setText(u"ксилофон"_s);
    QTest::mouseClick(frame->btNewWindow, Qt::LeftButton);

    ASSERT_EQ(ui->srchforms.size(), 1);
    TfmSearchPanel* win = ui->srchforms.front();
    EXPECT_TRUE(win->isVisible());
    EXPECT_TRUE(win->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frame->edSimpleSearch->text().isEmpty()) << "the query moved to the new window";
    EXPECT_EQ(win->frame->edSimpleSearch->text(), u"ксилофон"_s);
    EXPECT_TRUE(win->frame->cbMorphology->isChecked());
    EXPECT_EQ(win->frame->lbResults->count(), 3);
    EXPECT_EQ(frame->lbResults->count(), 0);
    EXPECT_FALSE(ui->miNoSearchWindows->isVisible());
    ASSERT_NE(win->assgnmenuitem, nullptr);
    EXPECT_TRUE(menu->actions().contains(win->assgnmenuitem));
    EXPECT_TRUE(win->windowTitle().startsWith(u"Поиск: ксилофон"_s)) << win->windowTitle().toStdString();
    EXPECT_EQ(win->assgnmenuitem->text(), win->windowTitle());

    // Closing hides it; its entry shows it again with its search.
    win->close();
    EXPECT_FALSE(win->isVisible());
    win->assgnmenuitem->trigger();
    EXPECT_TRUE(win->isVisible());
    EXPECT_EQ(win->frame->lbResults->count(), 3);

    // An empty new window is numbered "Поиск 2", searches nothing, and is placed away from the
    // first one.
    ui->acNewSearchWindow->trigger();
    ASSERT_EQ(ui->srchforms.size(), 2);
    EXPECT_EQ(ui->srchforms[1]->windowTitle(), u"Поиск 2"_s);
    EXPECT_EQ(ui->srchforms[1]->frame->lbResults->count(), 0) << "an empty window searches nothing";
    EXPECT_NE(ui->srchforms[1]->pos(), win->pos());
}

TEST_F(SearchUi, AdvancedSearchReadsTheDialog) {
    frame->edSimpleSearch->setText(u"ксилофон"_s);
    // The hook stands in for running the dialog. It fills the fields, clicks buttons and returns
    // the dialog's result. Button 2 is clicked twice, so it ends unpressed.
    ui->execAdvancedSearch = [](TfmAdvancedSearch& d) {
        EXPECT_EQ(d.Edit1->text(), u"ксилофон"_s) << "the box text goes into the dialog";
        d.Edit4->setText(u"мир"_s);
        d.groupButtons.at(1)->click();  // the books of "ЗВ"
        d.groupButtons.at(2)->click();
        d.groupButtons.at(2)->click();  // "ПТ" pressed and released again
        d.btFind->click();
        return d.result();
    };
    QTest::mouseClick(frame->lbAdvancedSearch, Qt::LeftButton);
    QList<qint32> ids = resultIds();
    std::sort(ids.begin(), ids.end());
    QList<qint32> expected{fire1, fire2};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    // advancedState keeps the dialog's fields after the search.
    EXPECT_EQ(ui->advancedState.Edit4, u"мир"_s);

    // "Отмена" searches nothing.
    ui->execAdvancedSearch = [](TfmAdvancedSearch& d) {
        d.Edit1->setText(u"пламя"_s);
        d.btCancel->click();
        return d.result();
    };
    QTest::mouseClick(frame->lbAdvancedSearch, Qt::LeftButton);
    EXPECT_EQ(resultIds().size(), 2);

    // A bad regular expression is a message, not a crash.
    ui->execAdvancedSearch = [](TfmAdvancedSearch& d) {
        // "([" is not a valid regular expression; the search must report exactly one message.
        d.Edit5->setText(u"(["_s);
        d.btFind->click();
        return d.result();
    };
    QTest::mouseClick(frame->lbAdvancedSearch, Qt::LeftButton);
    EXPECT_EQ(messages.size(), 1);
}

// The index page's view is made when the tab is first shown: a start that
// never shows the tab starts no page for it. What the tab did while hidden
// shows once it is.
TEST_F(SearchUi, IndexTabMakesItsViewWhenFirstShown) {
    // The tab is made but not shown, so there is no view yet. HandleLink still fills the article
    // list from the session.
    TIndexTab tab(*w.session, w.window.get());
    EXPECT_EQ(tab.wbIndex, nullptr);
    EXPECT_TRUE(tab.findChildren<QWebEngineView*>().isEmpty());
    tab.edFind->setText(u"кси"_s);
    ASSERT_TRUE(tab.HandleLink(u"wrx:КСИЛОФОН"_s)) << "the list works without the view";
    EXPECT_EQ(tab.lbArticles->count(), 2);
    tab.resize(300, 600);
    tab.show();
    ASSERT_NE(tab.wbIndex, nullptr);
    EXPECT_EQ(tab.findChildren<QWebEngineView*>().size(), 1);
    EXPECT_TRUE(tab.wbIndex->isVisible());
    EXPECT_TRUE(tab.wbIndex->PageSource().contains(u"wrx:КСИЛОФОН"_s)) << tab.wbIndex->PageSource().toStdString();
    // Hiding and showing again must reuse the view made on the first show.
    tab.hide();
    tab.show();
    EXPECT_EQ(tab.findChildren<QWebEngineView*>().size(), 1) << "one view, made once";
}

TEST_F(SearchUi, IndexTabListsNoArticleWithoutAGroupAndOpensWithTheWholeWord) {
    TIndexTab tab(*w.session, w.window.get());
    tab.resize(300, 600);
    tab.show();
    // Every checked group box from 1 to 6 is clicked off; box 0 is left as it is.
    for (int g = 1; g <= 6; ++g)
        if (tab.cbGroups[size_t(g)]->isChecked()) QTest::mouseClick(tab.cbGroups[size_t(g)], Qt::LeftButton);
    // The view reports a click with its base folder in front.
    ASSERT_TRUE(tab.wbIndex->onBeforeNavigate(u"file:///somewhere/temp/wrx:КСИЛОФОН"_s));
    ASSERT_TRUE(test::spinUntil([&] { return tab.model().word == u"КСИЛОФОН"_s; }));
    EXPECT_EQ(tab.lbArticles->count(), 0);

    // With groups 1 and 2 on again, the same word lists two articles. A link to an outside address
    // is refused.
    QTest::mouseClick(tab.cbGroups[1], Qt::LeftButton);
    QTest::mouseClick(tab.cbGroups[2], Qt::LeftButton);
    ASSERT_TRUE(tab.HandleLink(u"wrx:КСИЛОФОН"_s));
    ASSERT_EQ(tab.lbArticles->count(), 2);
    EXPECT_EQ(tab.lbWord->text(), u"КСИЛОФОН"_s);
    EXPECT_FALSE(tab.wbIndex->onBeforeNavigate(u"https://example.org/"_s));

    tab.lbArticles->setCurrentRow(1);
    QTest::keyClick(tab.lbArticles, Qt::Key_Return);
    EXPECT_EQ(currentArticle(), tab.model().articles[1].id);
    // The article opens with the whole word in brackets as its only highlight.
    EXPECT_EQ(w.window->GetCurrentFrame()->highlightwordslist(), QStringList{u"[КСИЛОФОН]"_s});

    // PageForView puts "./" in front of wrd: links and leaves [artidx:] links unchanged, which is
    // why the click handled above arrives with a folder in front.
    EXPECT_EQ(TIndexTab::PageForView(u"<a href=\"wrd:ОГ\">x</a><a href=\"[artidx:1]\">"_s),
              u"<a href=\"./wrd:ОГ\">x</a><a href=\"[artidx:1]\">"_s);
}

}  // namespace
}  // namespace velmar::ui

namespace velmar::ui {
namespace {

// The main window's own panel: the saved search survives a restart, and an
// unreadable one is neither shown nor written over.
TEST(MainSearchPanel, SavedSearchComesBackAfterARestartAndABadFileIsKept) {
    test::WindowFixture w;
    ASSERT_NE(w.window->frSearch, nullptr);
    w.window->frSearch->edSimpleSearch->setText(u"свет"_s);
    // SimpleSearch is called directly here rather than through a key press.
    w.window->frSearch->SimpleSearch();
    const int found = int(w.window->frSearch->model().locdata.searchresults.size());
    ASSERT_GT(found, 0);
    // The canned answer lets the window close without a dialog, so closeAndRestart can run.
    w.window->askOnClose = [] { return TExitAnswer{1, false}; };
    ASSERT_TRUE(w.closeAndRestart());
    EXPECT_EQ(w.window->frSearch->edSimpleSearch->text(), u"свет"_s);
    EXPECT_EQ(int(w.window->frSearch->model().locdata.searchresults.size()), found);
    EXPECT_EQ(w.window->frSearch->lbResults->count(), found);

    w.window->askOnClose = [] { return TExitAnswer{1, false}; };
    ASSERT_TRUE(w.window->close());
    // The window and session are released so the saved-search file can be replaced while the
    // program is not running.
    w.window.reset();
    w.session.reset();
    const QString file = w.home() + u"selfdata/searchres.dat"_s;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file gets eleven bytes that the saved-search loader cannot read.
    f.write(QByteArray("\x01\x00\x00\x00garbage", 11));
    f.close();
    w.start();
    EXPECT_EQ(w.window->frSearch->lbResults->count(), 0);
    // The start shows no results. The message comes later, so the test waits up to 3000 ms for it.
    EXPECT_TRUE(test::spinUntil([&] { return !w.messages.isEmpty(); }, 3000));
    w.window->askOnClose = [] { return TExitAnswer{1, false}; };
    ASSERT_TRUE(w.closeAndRestart());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // After one more close and restart the file still holds the same eleven bytes: the unreadable
    // file is not written over.
    EXPECT_EQ(f.readAll(), QByteArray("\x01\x00\x00\x00garbage", 11));
}

TEST(MainSearchPanel, SearchLinkOpensANewTabAndSearches) {
    test::WindowFixture w;
    const int tabs = w.window->tabBar->count();
    // The signal comes from the current article frame. It must open a new tab, put the word in the
    // main panel, search, and show the first result there.
    Q_EMIT w.window->GetCurrentFrame()->searchInNewTab(u"свет"_s);
    EXPECT_EQ(w.window->tabBar->count(), tabs + 1);
    EXPECT_EQ(w.window->frSearch->edSimpleSearch->text(), u"свет"_s);
    EXPECT_GT(w.window->frSearch->lbResults->count(), 0);
    EXPECT_EQ(w.window->GetCurrentFrame()->ArtIDSafe(), w.window->frSearch->model().listRows.front().result->art_id);
    EXPECT_TRUE(w.window->mnSearchWindows->actions().contains(w.window->searchUi->acNewSearchWindow));
}

}  // namespace
}  // namespace velmar::ui
