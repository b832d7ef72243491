// The bookmark panel's "Связать" and the bookmark editor's "Добавить
// ссылку", which use the link dialogs of the article commands.

#include "bookmarks/bookmark_ops.h"
#include "corpus/article.h"
#include "corpus/corpus.h"
#include "ui/art_select.h"
#include "ui/bookmark_panel.h"
#include "ui/edit_bookmark_dialog.h"
#include "ui/edit_link_dialog.h"
#include "ui/link_edit_dialog.h"
#include "ui/ui_test_support.h"
#include "ui/window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar::ui {
namespace {

class BookmarkLinks : public ::testing::Test {
protected:
    BookmarkLinks() {
        // Takes the first three articles in the corpus's iteration order and stops there. With
        // fewer articles, ids ends up shorter and the ASSERT in LinkingTwoBookmarkedArticles fails
        // before any ids[n] is indexed.
        for (const auto& a : w.session->corpus->allarticles) {
            if (ids.size() == 3) break;
            ids << a->id();
        }
        // Slot 0 holds an empty QString, so "родство" is at index 1. That is the link_id
        // LinkingTwoBookmarkedArticles expects for a link made with the dialog's default type.
        w.session->corpus->linktypes = {QString(), u"родство"_s, u"поясняет"_s};
        // Panel messages are appended to messages instead of being shown. A test can then compare
        // the exact list of refusals, and no modal box blocks the run.
        panel()->ShowMessage = [this](const QString& m) { messages << m; };
    }
    TBookmarkPanel* panel() { return w.window->bookmarkPanel; }
    // Adds a top-level bookmark (null parent) for the given article with an empty cite. The four
    // 1s and the empty trailing argument are passed through unchanged.
    TBookmarkNode* addBookmark(const QString& name, int articleId) {
        return AddBookmarkToBookmarks(w.session->bookmarks, w.session->articleLookup, name, nullptr, {}, articleId, 1,
                                      1, 1, 1, {});
    }
    // Refresh comes first so the model has rows for nodes added since the last refresh; otherwise
    // indexOf would find nothing to select. nodes must not be empty, because first() supplies the
    // current index.
    void select(const QList<TBookmarkNode*>& nodes) {
        panel()->Refresh();
        QItemSelectionModel* sel = panel()->tvZakl->selectionModel();
        sel->clearSelection();
        for (TBookmarkNode* n : nodes)
            sel->select(panel()->model()->indexOf(n), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate moves only the current index, so the rows selected just above stay selected.
        sel->setCurrentIndex(panel()->model()->indexOf(nodes.first()), QItemSelectionModel::NoUpdate);
    }
    TZvSearchArticle* art(int id) { return w.session->corpus->GetArticleByID(id); }

    test::WindowFixture w;
    QList<int> ids;
    QStringList messages;
};

// With two bookmarks selected, the first one's article becomes the link's source and the second
// one's its target.
TEST_F(BookmarkLinks, LinkingTwoBookmarkedArticles) {
    ASSERT_EQ(ids.size(), 3);
    TBookmarkNode* a = addBookmark(u"первая"_s, ids[0]);
    TBookmarkNode* b = addBookmark(u"вторая"_s, ids[1]);
    select({a, b});

    int shownSource = 0, shownTarget = 0;
    bool sourceChangeable = false;
    // Stands in for the modal exec. It records what the dialog was filled with, sets a comment,
    // and returns TryAccept's verdict as the dialog result.
    panel()->ExecLinkDialog = [&](TfmiLinkEdit& d) {
        shownSource = d.sourceId();
        shownTarget = d.frTarget->article_id();
        sourceChangeable = d.frSource->isEnabled();
        d.edComment->setPlainText(u"из закладок"_s);
        return d.TryAccept();
    };
    EXPECT_TRUE(panel()->LinkArticles());
    EXPECT_EQ(shownSource, ids[0]);
    EXPECT_EQ(shownTarget, ids[1]);
    EXPECT_TRUE(sourceChangeable) << "both ends may be chosen here";
    // The link is checked from both ends: a forward link on the source article and a back link on
    // the target article.
    ASSERT_NE(art(ids[0])->GetLinkTo(ids[1]), nullptr);
    EXPECT_EQ(art(ids[0])->GetLinkTo(ids[1])->link_id, 1) << "the first type";
    EXPECT_EQ(art(ids[0])->GetLinkTo(ids[1])->comment, u"из закладок"_s);
    EXPECT_NE(art(ids[1])->GetBackLinkTo(ids[0]), nullptr);

    // One bookmark selected: the target is the article of the current tab;
    // without one the dialog refuses, and Cancel adds nothing.
    TBookmarkNode* c = addBookmark(u"третья"_s, ids[2]);
    // Only c is selected, so the target must come from the article open in the current tab.
    // FindAndOpen opens ids[0] for that purpose.
    select({c});
    w.window->FindAndOpen(ids[0]);
    panel()->ExecLinkDialog = [&](TfmiLinkEdit& d) {
        shownTarget = d.frTarget->article_id();
        // Clearing the target makes TryAccept refuse and report through ShowMessage. The hook then
        // returns false, as Cancel would.
        d.frTarget->Clear();
        EXPECT_FALSE(d.TryAccept());
        return false;
    };
    EXPECT_FALSE(panel()->LinkArticles());
    EXPECT_EQ(shownTarget, ids[0]);
    EXPECT_EQ(messages, QStringList{u"Не указана статья для связи."_s});
    EXPECT_EQ(art(ids[2])->GetLinkTo(ids[0]), nullptr);
}

// The link dialog's output must land at the cite's cursor, be selected there and be copied to the
// clipboard.
TEST_F(BookmarkLinks, TheEditorInsertsTheLinkWhereTheReaderWasTyping) {
    TBookmarkNode* a = addBookmark(u"первая"_s, ids[0]);
    QString link;
    panel()->ExecEditLink = [&](TfmEditLink& d) {
        // Page 2 is the URL page. The "&" in the query must come out of GetLink escaped as
        // "&amp;".
        d.pages->setCurrentIndex(2);
        d.edUrl->setText(u"http://e.org/?a=1&b=2"_s);
        d.edLinkName->setText(u"Сайт"_s);
        link = d.GetLink();
        return true;
    };
    QString citeAfter, selected, commentAfter;
    panel()->ExecEditor = [&](TfmEditBookmark& d) {
        // The dialog is shown and activated so that setFocus takes effect. spinUntil then waits up
        // to 3000 ms for the focus, which decides where the link is inserted.
        d.show();
        QApplication::setActiveWindow(&d);
        d.edCite->setPlainText(u"начало конец"_s);
        d.edCite->setFocus();
        test::spinUntil([&] { return d.edCite->hasFocus(); }, 3000);
        QTextCursor cur = d.edCite->textCursor();
        // Position 7 is just past "начало " (six letters and a space), so the link goes right
        // before "конец".
        cur.setPosition(7);
        d.edCite->setTextCursor(cur);
        d.btAddLink->click();
        citeAfter = d.edCite->toPlainText();
        selected = d.edCite->textCursor().selectedText();
        commentAfter = d.edComment->toPlainText();
        // Returning false closes the editor as not accepted; the values checked below were
        // captured before that.
        return false;
    };
    panel()->EditBookmark(a->record);
    EXPECT_EQ(link, u"<a href=\"http://e.org/?a=1&amp;b=2\">Сайт</a>"_s);
    EXPECT_EQ(citeAfter, u"начало "_s + link + u"конец"_s);
    EXPECT_EQ(selected, link);
    // The comment box stays empty, which shows the link went to the focused cite box only.
    EXPECT_TRUE(commentAfter.isEmpty());
    EXPECT_EQ(QApplication::clipboard()->text(), link);
}

}  // namespace
}  // namespace velmar::ui
