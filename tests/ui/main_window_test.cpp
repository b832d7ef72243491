// The main window: the tab rules, the shortcuts, the view menu, the exit
// question and what survives a restart.

#include "ui/ask_three_answers.h"
#include "common/cp1251.h"
#include "ui/about_box.h"
#include "ui/contents_tree_view.h"
#include "ui/new_version_dialog.h"
#include "ui/params_dialog.h"
#include "ui/search_frame.h"
#include "ui/search_window.h"
#include "shell/version_info.h"
#include "ui_test_support.h"
#include "window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using velmar::test::WindowFixture;
using velmar::ui::TShlokaFrame;
using velmar::ui::TZvMainForm;

namespace {

// Sends the press and release straight to the target. The events are delivered before sendEvent
// returns, so the test can check the effect right after.
void pressKey(QWidget* target, Qt::Key key, Qt::KeyboardModifiers mods) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &release);
}

// Runs action while a modal dialog of type D is up: act(dialog) answers it.
template <typename D>
void answerModal(const std::function<void(D&)>& act) {
    // The zero-delay timer runs only once an event loop turns, which is the modal dialog's loop
    // started by the code under test. So this must be called before the call that opens the
    // dialog, and a failed ASSERT here leaves only the lambda.
    QTimer::singleShot(0, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "no modal dialog of the expected kind";
        act(*d);
    });
}

// The object names of the frames, in the order frames() returns them.
QStringList frameNames(const TZvMainForm& w) {
    QStringList names;
    for (TShlokaFrame* f : w.frames()) names << f->objectName();
    return names;
}

}  // namespace

TEST(MainWindowTabs, StartsWithTheLastArticleAndTheAddTab) {
    WindowFixture fx({QStringLiteral("lastshlokaid=17")});
    TZvMainForm& w = *fx.window;
    // lastshlokaid=17 gives one article tab plus the add-tab, and the add-tab has no frame.
    EXPECT_EQ(w.tabBar->count(), 2);
    EXPECT_EQ(fx.tabArticleIds(), QList<int>{17});
    EXPECT_EQ(w.frameOfTab(w.addTabIndex()), nullptr);
    EXPECT_EQ(w.tabBar->tabToolTip(w.addTabIndex()), QStringLiteral("Добавить вкладку (Ctrl+T)"));
    EXPECT_EQ(w.windowTitle(), velmar::MainWindowCaption());
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Velmar Reader")));
    // The title carries the version and build date in the form "(версия <tekvers><otdata>)".
    EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("(версия ") + velmar::tekvers + velmar::otdata + u')'));
    // The frame's caption becomes the tab's text.
    EXPECT_FALSE(w.tabBar->tabText(0).isEmpty());
    EXPECT_EQ(w.tabBar->tabText(0), w.frameOfTab(0)->last_caption);
}

TEST(MainWindowTabs, TheLastArticleTabCannotBeClosed) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    w.show();
    ASSERT_EQ(w.tabBar->count(), 2);
    TShlokaFrame* only = w.frameOfTab(0);

    // With a single article tab, Ctrl+W, the tab's close button and a direct CloseArticleTab call
    // all refuse, and the same frame stays current.
    pressKey(w.tabBar, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(w.tabBar->count(), 2) << "Ctrl+W";
    Q_EMIT w.tabBar->tabCloseRequested(0);
    EXPECT_EQ(w.tabBar->count(), 2) << "close button";
    EXPECT_FALSE(w.CloseArticleTab(0));
    EXPECT_EQ(w.frameOfTab(0), only);
    EXPECT_EQ(w.GetCurrentFrame(), only);
}

// Closing a tab selects its right neighbour. The rightmost article tab selects its left neighbour
// instead, because its right neighbour is the add-tab. Closing a tab that is not selected keeps
// the selection.
TEST(MainWindowTabs, ClosingSelectsTheRightNeighbourExceptForTheRightmost) {
    struct Case {
        const char* label;
        int selected;   // tab selected before closing
        int closed;     // tab closed
        QString expect;  // frame selected afterwards
    };
    // Four article tabs FrameShloka_1..4, then the add-tab.
    const Case cases[] = {
        {"first closes to its right", 0, 0, QStringLiteral("FrameShloka_2")},
        {"middle closes to its right", 1, 1, QStringLiteral("FrameShloka_3")},
        {"rightmost closes to its left", 3, 3, QStringLiteral("FrameShloka_3")},
        {"closing another tab keeps the selection", 0, 2, QStringLiteral("FrameShloka_1")},
    };
    for (const Case& c : cases) {
        // A fresh fixture for each case: three AddNewTab calls give four article tabs named
        // FrameShloka_1 to FrameShloka_4.
        WindowFixture fx;
        TZvMainForm& w = *fx.window;
        for (int i = 0; i < 3; ++i) w.AddNewTab(false);
        ASSERT_EQ(frameNames(w), (QStringList{QStringLiteral("FrameShloka_1"), QStringLiteral("FrameShloka_2"),
                                              QStringLiteral("FrameShloka_3"), QStringLiteral("FrameShloka_4")}));
        w.tabBar->setCurrentIndex(c.selected);
        ASSERT_TRUE(w.CloseArticleTab(c.closed)) << c.label;
        // After one close, three article tabs and the add-tab remain, so the tab bar counts 4 and
        // the frame stack holds 3.
        EXPECT_EQ(w.tabBar->count(), 4) << c.label;
        TShlokaFrame* selected = w.frameOfTab(w.tabBar->currentIndex());
        ASSERT_NE(selected, nullptr) << c.label << ": an article tab is selected";
        EXPECT_EQ(selected->objectName(), c.expect) << c.label;
        EXPECT_EQ(w.frameStack->currentWidget(), selected) << c.label << ": the frame shown";
        // The tab bar, the frame stack and CurFrame must all agree on the selected frame.
        EXPECT_EQ(w.CurFrame, selected) << c.label;
        EXPECT_EQ(w.frameStack->count(), 3) << c.label;
    }
}

TEST(MainWindowTabs, TheAddTabMakesATabBeforeItselfAndSelectsIt) {
    // OpenRandom=0 makes a new tab open article 1 and not a random one.
    WindowFixture fx({QStringLiteral("OpenRandom=0")});
    TZvMainForm& w = *fx.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect addRect = w.tabBar->tabRect(w.addTabIndex());
    // A real mouse click on the add-tab's rectangle inserts an article tab at index 1, in front of
    // the add-tab, and selects it.
    QTest::mouseClick(w.tabBar, Qt::LeftButton, {}, addRect.center());

    ASSERT_EQ(w.tabBar->count(), 3);
    EXPECT_EQ(w.tabBar->currentIndex(), 1);
    TShlokaFrame* added = w.frameOfTab(1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(w.frameOfTab(2), nullptr) << "the add-tab stays last";
    EXPECT_EQ(w.frameStack->currentWidget(), added);
    // A tab made with loading opens the start article (1 when not random).
    EXPECT_EQ(added->ArtIDSafe(), 1);

    // Ctrl+T on the new frame adds a tab at index 2. Ctrl+W then closes that rightmost article
    // tab, so the selection goes left, back to the tab added first.
    pressKey(added, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(w.tabBar->count(), 4) << "Ctrl+T";
    EXPECT_EQ(w.tabBar->currentIndex(), 2);
    pressKey(w.GetCurrentFrame(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(w.tabBar->count(), 3) << "Ctrl+W with two article tabs";
    EXPECT_EQ(w.GetCurrentFrame(), added);
}

TEST(MainWindowTabs, CtrlTAndCtrlWWorkFromASearchWindowToo) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    velmar::ui::TfmSearchPanel* extra = w.searchUi->CreateSearchWindow(false);
    ASSERT_NE(extra, nullptr);
    const int before = w.tabBar->count();
    // The keys are pressed in a separate search window's line edit, and they still add and close
    // the main window's tabs.
    pressKey(extra->frame->edSimpleSearch, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(w.tabBar->count(), before + 1) << "Ctrl+T";
    pressKey(extra->frame->edSimpleSearch, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(w.tabBar->count(), before) << "Ctrl+W";
}

TEST(MainWindowTabs, OpeningFromAResultPageUsesANewTab) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    TShlokaFrame* first = w.GetCurrentFrame();
    // A non-negative srch_html_idx0 marks the tab as showing a result page, so opening an article
    // has to use a new tab with the given words highlighted.
    first->srch_html_idx0 = 0;  // the tab shows a result page
    w.FindAndOpen(16, {QStringLiteral("СЛОВО")});
    ASSERT_EQ(w.frames().size(), 2);
    TShlokaFrame* opened = w.GetCurrentFrame();
    EXPECT_NE(opened, first);
    EXPECT_EQ(opened->ArtIDSafe(), 16);
    EXPECT_EQ(opened->highlightwordslist(), QStringList{QStringLiteral("СЛОВО")});

    // Setting it to -1 makes the tab an article tab again, and the next opening reuses it.
    opened->srch_html_idx0 = -1;
    w.FindAndOpen(30);
    EXPECT_EQ(w.frames().size(), 2) << "an article tab is reused";
    EXPECT_EQ(opened->ArtIDSafe(), 30);
}

TEST(MainWindowTabs, HistoryOpensInANewTabWithoutLoadingAnArticle) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    // History opens a tab that shows no article, so ArticleTabsCount still counts only the one
    // article tab.
    w.acHistory->trigger();
    ASSERT_EQ(w.frames().size(), 2);
    EXPECT_FALSE(w.GetCurrentFrame()->ShowsArticle());
    EXPECT_EQ(w.ArticleTabsCount(), 1);
}

TEST(MainWindowLayout, ContentsPanelOnTheRightMovesToTheRightEdge) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto left = [&](QWidget* p) { return p->mapTo(&w, QPoint(0, 0)).x(); };
    ASSERT_TRUE(w.pnSoderIndex->isVisible());
    ASSERT_LT(left(w.pnSoderIndex), left(w.pnArticles)) << "on the left by default";

    // Moving the contents panel to the right sets oglpanelalign to 0 and puts the panel's right
    // edge within 12 pixels of the central widget's width.
    w.miSoderRight->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w.oglpanelalign(), 0);
    EXPECT_TRUE(w.pnSoderIndex->isVisible());
    EXPECT_GT(left(w.pnSoderIndex), left(w.pnArticles));
    const int rightEdge = left(w.pnSoderIndex) + w.pnSoderIndex->width();
    EXPECT_GE(rightEdge, w.centralWidget()->width() - 12) << "at the window's right edge";

    // The panel's close image hides it and checks the matching "off" item in the view menu.
    w.imgCloseSoder->click();
    EXPECT_TRUE(w.miSoderOff->isChecked());
    EXPECT_FALSE(w.pnSoderIndex->isVisible());
}

TEST(MainWindowLayout, SidePanelsFollowTheViewMenu) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto left = [&](QWidget* p) { return p->mapTo(&w, QPoint(0, 0)).x(); };
    // Defaults: bookmarks left, search right.
    EXPECT_LT(left(w.pnZakladki), left(w.pnArticles));
    EXPECT_GT(left(w.pnSrch), left(w.pnArticles));

    // Swapping the sides of the two panels has to move them across the article area. The bookmark
    // panel keeps a width of at least 254.
    w.miBmkRight->trigger();
    w.miSrchLeft->trigger();
    QApplication::processEvents();
    EXPECT_GT(left(w.pnZakladki), left(w.pnArticles));
    EXPECT_LT(left(w.pnSrch), left(w.pnArticles));
    EXPECT_GE(w.pnZakladki->width(), 254);

    w.miPodborkaOff->trigger();
    EXPECT_FALSE(w.pnPodborka->isVisible());
    w.imgCloseSrch->click();
    EXPECT_TRUE(w.miSrchOff->isChecked());
    EXPECT_FALSE(w.pnSrch->isVisible());
}

TEST(MainWindowStatus, FivePanelsAndTheServerText) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    const int widths[] = {200, 300, 150, 170, 160};
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Panels 0, 1, 2 and 4 have fixed widths. Panel 3 is left out here because its width depends
    // on the window's width.
    for (int i : {0, 1, 2, 4}) EXPECT_EQ(w.statusPanels[size_t(i)]->width(), widths[i]) << i;
    EXPECT_EQ(w.statusPanels[4]->text(), QStringLiteral("Нет доступа к серверу"));
    w.resize(1400, 800);
    QApplication::processEvents();
    // At a window width of 1400, panel 3 takes 1400 - 822 = 578 pixels.
    EXPECT_EQ(w.statusPanels[3]->width(), 1400 - 822);
    // A frame's statusText signal with index 1 sets the text of panel 1.
    Q_EMIT w.GetCurrentFrame()->statusText(1, QStringLiteral("текст"));
    EXPECT_EQ(w.statusPanels[1]->text(), QStringLiteral("текст"));
}

// AskOnExit 2 restores only lastshlokaid, 1 restores every tab and 0 asks. Answer 1 saves the tabs
// and answer 2 does not. With do-not-ask ticked, the answer becomes the stored setting: leaving
// stores 2 and saving stores 1.
TEST(MainWindowExit, TabsComeBackAccordingToAskOnExit) {
    struct Case {
        const char* label;
        int askOnExit;
        int extraTabs;          // article tabs added to the start-up one
        int klickid;            // answer of the question, -1 when none is expected
        bool dontAsk;
        QList<int> restored;    // article ids of the tabs after the restart
        int storedAskOnExit;
    };
    const Case cases[] = {
        {"one tab, never keep: still restored", 2, 0, -1, false, {17}, 2},
        {"three tabs, always keep", 1, 2, -1, false, {17, 16, 30}, 1},
        {"three tabs, never keep: lastshlokaid", 2, 2, -1, false, {17}, 2},
        {"asked, save and leave", 0, 2, 1, false, {17, 16, 30}, 0},
        {"asked, leave with do-not-ask", 0, 2, 2, true, {17}, 2},
        {"asked, save with do-not-ask", 0, 1, 1, true, {17, 16}, 1},
    };
    for (const Case& c : cases) {
        WindowFixture fx({QStringLiteral("AskOnExit=%1").arg(c.askOnExit), QStringLiteral("lastshlokaid=17")});
        TZvMainForm& w = *fx.window;
        const int extra[] = {16, 30};
        // The extra tabs show articles 16 and 30, in that order, after the start-up tab showing
        // 17.
        for (int i = 0; i < c.extraTabs; ++i) w.AddNewTab(false)->OpenArticle(extra[i]);
        bool asked = false;
        if (c.klickid >= 0) {
            answerModal<velmar::ui::TfmAskWithThreeAnswers>([&](velmar::ui::TfmAskWithThreeAnswers& d) {
                asked = true;
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Выход из Поисковой системы"));
                EXPECT_FALSE(d.chkDontAsk->isChecked()) << "a new question each time";
                d.chkDontAsk->setChecked(c.dontAsk);
                (c.klickid == 1 ? d.btn1 : d.btn2)->click();
            });
        } else {
            // When no question is expected, a call to this hook fails the test.
            w.askOnClose = [] {
                ADD_FAILURE() << "asked although no question is due";
                return velmar::TExitAnswer{0, false};
            };
        }
        // closeAndRestart closes the window and builds a new one from what was saved, so the tabs
        // and settings can be checked after it.
        ASSERT_TRUE(fx.closeAndRestart()) << c.label;
        EXPECT_EQ(asked, c.klickid >= 0) << c.label;
        EXPECT_EQ(fx.tabArticleIds(), c.restored) << c.label;
        EXPECT_EQ(fx.session->params.AskOnExit, c.storedAskOnExit) << c.label;
    }
}

TEST(MainWindowExit, CancelInTheExitQuestionKeepsTheWindowOpen) {
    WindowFixture fx({QStringLiteral("AskOnExit=0")});
    TZvMainForm& w = *fx.window;
    w.show();
    w.AddNewTab(false)->OpenArticle(2);
    w.AddNewTab(false)->OpenArticle(3);
    answerModal<velmar::ui::TfmAskWithThreeAnswers>(
        [](velmar::ui::TfmAskWithThreeAnswers& d) { d.btnCancel->click(); });
    // Cancel makes close return false, keeps the window and its session alive, and writes no
    // window geometry.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.destroyed());
    EXPECT_FALSE(fx.session->MainFormDestroyed);
    // This passes both when there is no settings file and when the file has no lastwidth key.
    EXPECT_FALSE(QFile::exists(fx.home() + QStringLiteral("settings.ini")) &&
                 fx.settings().hasKey(QStringLiteral("Main"), QStringLiteral("lastwidth")))
        << "nothing saved";
}

TEST(MainWindowExit, SettingsChangedInTheDialogSurviveARestart) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    // Edit1 becomes savelastNfiles (7) and Edit2 the backup period in minutes (12, so Timer6 gets
    // 12*60000 ms). "62,5" with a comma is read as 62.5, and search-result item 1 selects the tree
    // view.
    answerModal<velmar::ui::TfmParamsEdit>([](velmar::ui::TfmParamsEdit& d) {
        d.pages->setCurrentIndex(1);
        d.rgAskOnExit->item(1)->click();
        d.CheckBox6->setChecked(false);  // no new-version notice
        d.chkOpenRandom->setChecked(false);
        d.Edit1->setText(QStringLiteral("7"));
        d.Edit2->setText(QStringLiteral("12"));
        d.LabeledEdit2->setText(QStringLiteral("62,5"));
        d.CheckBox7->setChecked(false);  // encyclopedia links off
        d.rgSearchResult->item(1)->click();
        d.setSample(QStringLiteral("DejaVu Serif"), 18, 255, 0xEEEEEE);
        d.lbIzdOrder->setCurrentRow(1);
        // Row 1 moved up becomes the first entry of izdorder, which is checked after the restart.
        d.MoveIzdUp();
        d.Shapes[2]->setColor(0x123456);
        d.btnOK->click();
    });
    ASSERT_TRUE(w.ExecuteParamsDialog());
    EXPECT_FALSE(w.acShowWikiLinks->isChecked());
    EXPECT_EQ(w.Timer6->interval(), 12 * 60000);

    // The view menu is part of what is kept.
    w.miBmkRight->trigger();
    ASSERT_TRUE(fx.closeAndRestart());

    const velmar::TZvParameters& p = fx.session->params;
    EXPECT_EQ(p.AskOnExit, 1);
    EXPECT_FALSE(p.shownewvers);
    EXPECT_FALSE(p.OpenRandom);
    EXPECT_EQ(fx.session->layout.savelastNfiles, 7);
    EXPECT_EQ(p.autosavebmksperiod, 12);
    EXPECT_DOUBLE_EQ(p.minpercent, 62.5);
    EXPECT_FALSE(p.ShowWikiLinks);
    EXPECT_TRUE(p.usetview4search);
    EXPECT_EQ(p.FontName, QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(p.FontSize, 18);
    EXPECT_EQ(p.FontColor, 255);
    EXPECT_EQ(p.BgColor, 0xEEEEEE);
    EXPECT_EQ(p.izdorder.mid(0, 2), (QStringList{QStringLiteral("Сфера"), QStringLiteral("МЦТ")}));
    EXPECT_EQ(p.pr[2], 0x123456);
    EXPECT_FALSE(fx.window->acShowWikiLinks->isChecked());
    EXPECT_EQ(fx.window->bmkpanelalign(), 0);
    EXPECT_EQ(fx.window->Timer6->interval(), 12 * 60000);
}

TEST(MainWindowExit, CancelInTheSettingsDialogChangesNothing) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    // Cancel must leave OpenRandom, savelastNfiles (50 in this fixture) and the highlight action
    // as they were before the dialog.
    const bool wasRandom = fx.session->params.OpenRandom;
    answerModal<velmar::ui::TfmParamsEdit>([](velmar::ui::TfmParamsEdit& d) {
        d.chkOpenRandom->setChecked(!d.chkOpenRandom->isChecked());
        d.Edit1->setText(QStringLiteral("3"));
        d.CheckBox8->setChecked(false);
        d.btnCancel->click();
    });
    EXPECT_FALSE(w.ExecuteParamsDialog());
    EXPECT_EQ(fx.session->params.OpenRandom, wasRandom);
    EXPECT_EQ(fx.session->layout.savelastNfiles, 50);
    EXPECT_TRUE(w.acHighlight->isChecked());
}

TEST(MainWindowExit, TheResultViewChosenInTheSettingsReachesEverySearchPanel) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    velmar::ui::TfmSearchPanel* extra = w.searchUi->CreateSearchWindow(false);
    ASSERT_NE(extra, nullptr);
    for (const int item : {1, 0}) {
        const bool tree = item == 1;
        // The dialog is prepared and applied without being run. Item 1 chooses the tree and item 0
        // the list.
        w.PrepareParamsDialog();
        w.fmParamsEdit->rgSearchResult->setItemIndex(item);
        w.ApplyParamsDialog();
        EXPECT_EQ(fx.session->params.usetview4search, tree);
        // Both the main search frame and the extra search window's frame have to follow the
        // choice.
        for (velmar::ui::TfrSearchFrame* panel : {w.frSearch, extra->frame}) {
            EXPECT_EQ(panel->btGrouping->isChecked(), tree) << item;
            // isVisibleTo checks visibility relative to the panel, so it works even though the
            // window is never shown.
            EXPECT_EQ(panel->tvResults->isVisibleTo(panel), tree) << item;
            EXPECT_EQ(panel->lbResults->isVisibleTo(panel), !tree) << item;
        }
    }
}

TEST(MainWindowExit, ClosingTheWindowTakesTheSearchWindowsAlong) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    w.show();
    QPointer<velmar::ui::TfmSearchPanel> extra = w.searchUi->CreateSearchWindow(false);
    ASSERT_TRUE(extra && extra->isVisible());
    // Closing the main window has to close or delete every search window and empty srchforms.
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(extra.isNull() || !extra->isVisible()) << "a search window left on screen keeps the program running";
    EXPECT_TRUE(w.searchUi->srchforms.isEmpty());
}

TEST(MainWindowExit, ShutdownKeepsTheNewestBackupCopiesOnly) {
    // savelastNfiles=2 keeps two backup copies: the one named for 2020 goes, the two later ones
    // stay, and a file without the zvsearch_ prefix is left alone.
    WindowFixture fx({QStringLiteral("savelastNfiles=2")});
    const QString temp = fx.session->folders.temp();
    const QStringList copies{QStringLiteral("zvsearch_01#02#2020 10##00##00.xml"),
                             QStringLiteral("zvsearch_01#02#2021 10##00##00.xml"),
                             QStringLiteral("zvsearch_01#02#2022 10##00##00.xml")};
    for (const QString& n : copies + QStringList{QStringLiteral("other.xml")}) {
        QFile f(temp + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(fx.window->close());
    EXPECT_FALSE(QFile::exists(temp + copies[0]));
    EXPECT_TRUE(QFile::exists(temp + copies[1]));
    EXPECT_TRUE(QFile::exists(temp + copies[2]));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("other.xml")));
}

TEST(MainWindowCommands, CopyLinkFormats) {
    WindowFixture fx({QStringLiteral("lastshlokaid=2")});
    TZvMainForm& w = *fx.window;
    const velmar::TZvSearchArticle* a = fx.session->corpus->GetArticleByID(2);
    ASSERT_NE(a, nullptr);
    const QString name = a->GetWikiArticleName(false);
    // The expected title is the wiki name with underscores turned into spaces.
    const QString title = QString(name).replace(u'_', u' ');
    QClipboard* cb = QGuiApplication::clipboard();

    w.CopyBBCode();
    EXPECT_EQ(cb->text(), QStringLiteral("[ZV]") + title + QStringLiteral("[/ZV] "));
    w.CopyLink();
    const QString url = cb->text();
    EXPECT_TRUE(url.startsWith(fx.session->params.WikiServer)) << url.toStdString();
    w.CopyUrlAndText();
    // CopyUrlAndText gives the same URL as CopyLink followed by a space.
    EXPECT_EQ(cb->text(), url + u' ');
    w.CopyForumHtml();
    ASSERT_TRUE(cb->mimeData()->hasHtml());
    EXPECT_TRUE(cb->mimeData()->html().contains(QStringLiteral(">") + title + QStringLiteral("</a> </body>")));
    w.CopyHeaderHtml();
    EXPECT_TRUE(cb->text().endsWith(title + QStringLiteral("</span></a> ")));

    // Nothing happens without an open article.
    cb->setText(QStringLiteral("прежнее"));
    // The history tab shows no article, so CopyLink leaves the clipboard as it was.
    w.acHistory->trigger();
    w.CopyLink();
    EXPECT_EQ(cb->text(), QStringLiteral("прежнее"));
}

TEST(MainWindowCommands, FullReindexFromTheToolsMenu) {
    WindowFixture fx;
    TZvMainForm& w = *fx.window;
    EXPECT_EQ(w.acFullReindex->text(), QStringLiteral("Полная переиндексация"));
    const QString idx = fx.session->folders.idx();
    // Removing the index folder and clearing the word index makes the reindex start from nothing.
    QDir(idx).removeRecursively();
    fx.session->WordIndex.Clear();

    w.acFullReindex->trigger();
    ASSERT_EQ(fx.messages.size(), 1);
    // Exactly one message, carrying the word count of the rebuilt index. The folder must be
    // written again afterwards.
    EXPECT_EQ(fx.messages[0], QStringLiteral("Переиндексация завершена! Всего слов: %1")
                                  .arg(fx.session->WordIndex.wordCount()));
    EXPECT_GT(fx.session->WordIndex.wordCount(), 0);
    EXPECT_FALSE(QDir(idx).isEmpty()) << "the rebuilt index is saved";
}

TEST(MainWindowCommands, NewVersionNotice) {
    struct Case {
        const char* label;
        QString loadvers;
        bool shownewvers;
        bool tickDontShow;
        bool expectNotice;
        bool expectShownewvers;
        bool expectAboutLine;
    };
    // Announcements around the running version.
    const QString newer = QString::number(velmar::tekvers.section(u'.', 0, 0).toInt() + 1) + QStringLiteral(".0");
    const Case cases[] = {
        {"a newer version", newer, true, true, true, false, true},
        {"a newer version, keep showing", newer, true, false, true, true, true},
        {"the running version", velmar::tekvers, true, true, false, true, false},
        {"switched off: only the about line", newer, false, true, false, false, true},
        {"nothing announced", QString(), true, true, false, true, false},
    };
    for (const Case& c : cases) {
        WindowFixture fx;
        TZvMainForm& w = *fx.window;
        fx.session->loadvers = c.loadvers;
        fx.session->params.shownewvers = c.shownewvers;
        bool shown = false;
        // A notice is expected only when a newer version is announced and shownewvers is set.
        // Ticking do-not-show then clears shownewvers. The about box line shows whenever a newer
        // version is announced, even with the notice switched off.
        if (c.expectNotice)
            answerModal<velmar::ui::TfmNewVersion>([&](velmar::ui::TfmNewVersion& d) {
                shown = true;
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Новая версия"));
                EXPECT_FALSE(d.chkDontShow->isChecked());
                d.chkDontShow->setChecked(c.tickDontShow);
                d.btnClose->click();
            });
        // Called directly, without waiting the 5 s of Timer4.
        w.OnTimer4();
        EXPECT_EQ(shown, c.expectNotice) << c.label;
        EXPECT_EQ(fx.session->params.shownewvers, c.expectShownewvers) << c.label;
        EXPECT_EQ(!w.fmAbout->lbNewVersion->isHidden(), c.expectAboutLine) << c.label;
    }
}

TEST(MainWindowTimers, PeriodicBackupTimerFollowsTheSettings) {
    struct Case {
        const char* label;
        QString periodic, period;
        bool active;
        int interval;
    };
    const Case cases[] = {
        {"every 30 minutes", QStringLiteral("1"), QStringLiteral("30"), true, 30 * 60000},
        {"switched off", QStringLiteral("0"), QStringLiteral("30"), false, 0},
        {"zero minutes is off, not a busy loop", QStringLiteral("1"), QStringLiteral("0"), false, 0},
        {"negative minutes are off", QStringLiteral("1"), QStringLiteral("-5"), false, 0},
    };
    for (const Case& c : cases) {
        WindowFixture fx({QStringLiteral("autosavebmksperiodic=") + c.periodic,
                          QStringLiteral("autosavebmksperiod=") + c.period});
        TZvMainForm& w = *fx.window;
        // Timer6 runs only when the periodic flag is 1 and the period is positive, with an
        // interval of minutes * 60000 ms. Zero and negative periods leave it stopped.
        EXPECT_EQ(w.Timer6->isActive(), c.active) << c.label;
        if (c.active) {
            EXPECT_EQ(w.Timer6->interval(), c.interval) << c.label;
        }
        EXPECT_TRUE(w.Timer4->isActive()) << c.label << ": the new-version check is due";
        EXPECT_EQ(w.Timer4->interval(), 5000) << c.label;
    }
}

TEST(MainWindowExit, EscClosesTheWindowThroughTheNormalShutdown) {
    WindowFixture fx({QStringLiteral("lastshlokaid=3")});
    TZvMainForm& w = *fx.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    // Esc has to go through the normal shutdown, which marks the session destroyed and saves the
    // first tab's article as artid_0.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.destroyed());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(fx.session->MainFormDestroyed);
    EXPECT_EQ(fx.settings().ReadInteger(QStringLiteral("Main"), QStringLiteral("artid_0"), 0), 3);
}

TEST(MainWindowContents, TheContentsPageOpensArticlesAndFollowsTheReading) {
    WindowFixture fx({QStringLiteral("lastshlokaid=17")});
    {
        QFile f(fx.home() + QStringLiteral("data/soder.tv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(velmar::toCp1251(QStringLiteral("Книга\u0001|g1\r\n\tСтих\u000117\r\n\tДругой\u00012\r\n\tПапка\r\n")));
    }
    // Restarting makes the window read the contents file written above.
    ASSERT_TRUE(fx.closeAndRestart());
    TZvMainForm& w = *fx.window;
    auto* tree = w.tvSoder;
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* book = tree->topLevelItem(0);
    ASSERT_EQ(book->childCount(), 3);

    // The restored tab's article is selected once its page is shown.
    ASSERT_TRUE(velmar::test::spinUntil([&] { return tree->currentItem() == book->child(0); }));

    // Enter on a node opens its article in the current tab, and the tree follows.
    tree->setCurrentItem(book->child(1));
    // Enter on the node for article 2 opens it in the current tab, so the tab count stays 2.
    pressKey(tree, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(fx.tabArticleIds(), QList<int>{2});
    EXPECT_EQ(w.tabBar->count(), 2);

    // A folder opens nothing.
    tree->setCurrentItem(book->child(2));
    pressKey(tree, Qt::Key_Return, Qt::NoModifier);
    EXPECT_EQ(fx.tabArticleIds(), QList<int>{2});

    // Opening from elsewhere moves the selection to the article's node.
    w.FindAndOpen(17);
    // Opening article 17 from outside the tree moves the selection back to its node.
    EXPECT_TRUE(velmar::test::spinUntil([&] { return tree->currentItem() == book->child(0); }));
}
