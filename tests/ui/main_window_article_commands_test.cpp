// The main window's commands around the open article: next and previous
// article, the text-error page, CopyText2HTML, ReloadAllPages with and
// without its only-sections mode, and other tabs following a change made in
// one of them.

#include "corpus/article.h"
#include "corpus/corpus.h"
#include "platform/html_view.h"
#include "reading/article_commands.h"
#include "ui/self_comments_dialog.h"
#include "ui_test_support.h"
#include "window_fixture.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>

#include <gtest/gtest.h>

using velmar::test::WindowFixture;
using velmar::ui::TShlokaFrame;
using velmar::ui::TZvMainForm;
using namespace Qt::StringLiterals;

// Starting at article 2: next gives 3, previous twice gives 1, and previous at article 1 stays at
// 1.
TEST(MainWindowArticleCommands, NextAndPreviousArticleOfTheCurrentView) {
    WindowFixture fx({u"lastshlokaid=2"_s});
    TZvMainForm& w = *fx.window;
    TShlokaFrame* f = w.GetCurrentFrame();
    ASSERT_EQ(f->ShownArticleID(), 2);
    w.acNextArticle->trigger();
    EXPECT_EQ(f->ShownArticleID(), 3);
    w.acPrevArticle->trigger();
    w.acPrevArticle->trigger();
    EXPECT_EQ(f->ShownArticleID(), 1);
    w.acPrevArticle->trigger();
    EXPECT_EQ(f->ShownArticleID(), 1) << "the first article has no previous one";
}

TEST(MainWindowArticleCommands, TextErrorPageAndCopyText2HTML) {
    // The text-error command opens the WikiServer address with "feedback" added.
    WindowFixture fx({u"lastshlokaid=2"_s, u"WikiServer=http://wiki.test:8080/"_s});
    TZvMainForm& w = *fx.window;
    QStringList opened;
    w.OpenExternally = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    w.acReportTextError->trigger();
    EXPECT_EQ(opened, QStringList{u"http://wiki.test:8080/feedback"_s});

    // CopyText2HTML puts both forms on the clipboard: the HTML keeps the markup, and the plain
    // text drops the tags and puts each paragraph on its own line.
    w.CopyText2HTML(u"<p>Первый <b>абзац</b></p><p>Второй</p>"_s);
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(m->hasHtml());
    EXPECT_TRUE(m->html().contains(u"<b>абзац</b>"_s));
    EXPECT_EQ(m->text(), u"Первый абзац\nВторой"_s);
}

TEST(MainWindowArticleCommands, ReloadAllPagesFollowsTheShownArticle) {
    WindowFixture fx({u"lastshlokaid=2"_s});
    TZvMainForm& w = *fx.window;
    // Three tabs: the first shows article 2 from lastshlokaid, the second opens 2 and the third
    // opens 3.
    TShlokaFrame* first = w.GetCurrentFrame();
    TShlokaFrame* second = w.AddNewTab(false);
    second->OpenArticle(2);
    TShlokaFrame* third = w.AddNewTab(false);
    third->OpenArticle(3);
    // The second tab's selector points elsewhere; it still shows article 2.
    second->articleSelector()->setCurrentIndex(0);
    ASSERT_NE(second->ArtIDSafe(), 2);

    velmar::TCorpus& c = *fx.session->corpus;
    ASSERT_TRUE(velmar::SetSelfComment(c, 2, u"заметка"_s));
    // After a self-comment is set on article 2, this call has to add the Selfcomments section to
    // both tabs showing article 2, judged by the shown article, and leave the tab with article 3
    // alone.
    w.ReloadAllPages(2, false, true);
    EXPECT_TRUE(first->IsSectionShown(u"Selfcomments"_s));
    EXPECT_TRUE(second->IsSectionShown(u"Selfcomments"_s)) << "the shown article counts, not the selector";
    EXPECT_FALSE(third->IsSectionShown(u"Selfcomments"_s));

    // A whole reload shows the new text.
    c.GetArticleByID(2)->parcont1 = u"<p>Совсем новый текст.</p>"_s;
    QSignalSpy loaded(second, &TShlokaFrame::pageLoaded);
    w.ReloadAllPages(2);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(second->mainView().PageSource().contains(u"Совсем новый текст."_s));
}

TEST(MainWindowArticleCommands, AChangeInOneTabReachesTheOthersShowingTheArticle) {
    WindowFixture fx({u"lastshlokaid=2"_s});
    TZvMainForm& w = *fx.window;
    TShlokaFrame* first = w.GetCurrentFrame();
    TShlokaFrame* second = w.AddNewTab(false);
    second->OpenArticle(2);
    // The hook fills in the text and returns true as if OK were pressed.
    second->ExecSelfCommentsDialog = [](velmar::ui::TfmSelfComments& d) {
        d.setText(u"из второй вкладки"_s);
        return true;
    };
    ASSERT_FALSE(first->IsSectionShown(u"Selfcomments"_s));
    // The edit is made in the second tab, but the first tab, which also shows article 2, has to
    // get the section too.
    second->EditSelfCommentCommand();
    EXPECT_TRUE(second->IsSectionShown(u"Selfcomments"_s));
    EXPECT_TRUE(first->IsSectionShown(u"Selfcomments"_s));
}
