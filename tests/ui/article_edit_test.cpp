// The article editor window in editor mode with the editors' database:
// editing and saving reaches every open view of the article and the search,
// a newer downloaded text is not overwritten without asking, the text
// commands keep the undo history, closing with unsaved text asks, and the
// database commands show only in database mode.

#include "corpus/article.h"
#include "corpus/corpus.h"
#include "corpus/sqlite_database.h"
#include "platform/html_view.h"
#include "support/editor_home.h"
#include "ui/article_edit.h"
#include "ui/search_frame.h"
#include "ui_test_support.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextCursor>

#include <gtest/gtest.h>

using velmar::test::WindowFixture;
using velmar::ui::TfmArticleEdit;
using velmar::ui::TShlokaFrame;
using velmar::ui::TZvMainForm;
using namespace Qt::StringLiterals;

namespace {

// Tests TfmArticleEdit opened from the main window through WindowFixture, which starts a session
// from the given settings and, when given databaseHome, from an editors' database home. The access
// code key makes the edit action visible. lastshlokaid=2 makes article 2 the shown one, so
// EditArticle edits it. Questions and messages go to the fixture's lists, and answerYes picks the
// reply. A closed editor is destroyed only when deferred deletes are sent, which dropClosedWindows
// forces so that the QPointer turns null.
const QStringList kEditorSettings = {u"buttonaccesscode=vetum"_s, u"lastshlokaid=2"_s};

// makeDatabaseHome gives empty text on success, so any error text fails the test.
void databaseHome(const QString& home) { ASSERT_EQ(velmar::test::makeDatabaseHome(home), QString()); }

// Types text at the end of the editor's text, as the editor would.
void typeAtEnd(QPlainTextEdit* memo, const QString& text) {
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(text);
}

void dropClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(ArticleEditor, ASaveReachesEveryOpenViewAndTheSearch) {
    WindowFixture fx(kEditorSettings, databaseHome);
    TZvMainForm& w = *fx.window;
    velmar::TCorpus& c = *fx.session->corpus;
    ASSERT_TRUE(c.HasDBMode);
    EXPECT_TRUE(w.acEditArticle->isVisible());
    ASSERT_EQ(w.GetCurrentFrame()->ShownArticleID(), 2);
    // A second tab shows the same article. Switching back to tab 0 leaves it as a background view
    // that the save must still reach.
    TShlokaFrame* second = w.AddNewTab(false);
    second->OpenArticle(2);
    w.SetTabFrameVisible(0);

    QPointer<TfmArticleEdit> ed = w.EditArticle();
    ASSERT_FALSE(ed.isNull());
    EXPECT_EQ(ed->windowTitle(), u"Редактировать статью"_s);
    EXPECT_EQ(ed->frame->memo->toPlainText(), c.GetArticleByID(2)->parcont1);
    typeAtEnd(ed->frame->memo, u"<p>Добавлено слово зельморан.</p>"_s);

    // The spy is created before the save, so the reload of the second view is caught.
    QSignalSpy loaded(second, &TShlokaFrame::pageLoaded);
    ed->frame->btSave->click();
    EXPECT_TRUE(fx.messages.isEmpty()) << fx.messages.join(u'\n').toStdString();
    dropClosedWindows();
    EXPECT_TRUE(ed.isNull()) << "the editor closes after the save";

    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_TRUE(second->mainView().PageSource().contains(u"зельморан"_s));
    velmar::TZvSearchArticle row(2);
    ASSERT_TRUE(c.database->LoadArticle(row));
    EXPECT_TRUE(row.parcont1.endsWith(u"<p>Добавлено слово зельморан.</p>"_s));
    EXPECT_EQ(row.slovex, 1);

    // The search and the uppercase word-index entry can find the new word only if the save
    // reindexed article 2.
    w.frSearch->edSimpleSearch->setText(u"зельморан"_s);
    w.frSearch->SimpleSearch();
    const auto& results = w.frSearch->model().locdata.searchresults;
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->art_id, 2);
    EXPECT_NE(fx.session->WordIndex.FindWord(u"ЗЕЛЬМОРАН"_s), nullptr);
}

TEST(ArticleEditor, ANewerDownloadedTextIsKeptUnlessTheEditorSaysOverwrite) {
    WindowFixture fx(kEditorSettings, databaseHome);
    TZvMainForm& w = *fx.window;
    velmar::TCorpus& c = *fx.session->corpus;
    QPointer<TfmArticleEdit> ed = w.EditArticle();
    ASSERT_FALSE(ed.isNull());
    typeAtEnd(ed->frame->memo, u" правка"_s);
    // A newer text arrives while the editor is open.
    velmar::TZvSearchArticle* a = c.GetArticleByID(2);
    // versiondate + 1 makes the downloaded text newer than the one the editor started from, and
    // RefreshArticle loads it into the corpus.
    c.database->UpdateText(2, u"скачанный текст"_s, a->versiondate + 1, a->otherdataxml);
    c.RefreshArticle(2);

    // Answering no makes Save return false, keeps the downloaded text, and leaves the editor open
    // with its edit. Answering yes then overwrites.
    fx.answerYes = false;
    EXPECT_FALSE(ed->Save());
    ASSERT_EQ(fx.questions.size(), 1);
    EXPECT_TRUE(fx.questions[0].contains(u"более новая версия"_s));
    EXPECT_EQ(c.GetArticleByID(2)->parcont1, u"скачанный текст"_s);
    EXPECT_TRUE(ed->isVisible()) << "the editor stays open with its text";
    EXPECT_TRUE(ed->frame->memo->toPlainText().endsWith(u" правка"_s));

    fx.answerYes = true;
    EXPECT_TRUE(ed->Save());
    EXPECT_TRUE(c.GetArticleByID(2)->parcont1.endsWith(u" правка"_s));
}

TEST(ArticleEditor, TextCommandsKeepTheUndoHistory) {
    WindowFixture fx(kEditorSettings, databaseHome);
    TZvMainForm& w = *fx.window;
    QStringList opened;
    // Links are recorded instead of opened, so the temp files that the text commands show can be
    // checked by their paths.
    w.OpenExternally = [&opened](const QString& url) {
        opened << url;
        return true;
    };
    QPointer<TfmArticleEdit> ed = w.EditArticle();
    ASSERT_FALSE(ed.isNull());
    auto& f = *ed->frame;
    EXPECT_TRUE(f.btRemoveSpans->isVisibleTo(ed));
    EXPECT_TRUE(f.btReplace->isVisibleTo(ed));

    // "Удалить Span": the result in place and in temp/tmp.txt; undo brings the spans back.
    const QString withSpans = u"<p><span lang=RU><b>Первое</b></span> слово</p>"_s;
    // The text is set as one undoable step, so a single undo after the command gives back exactly
    // this text.
    f.SetTextUndoable(withSpans);
    f.btRemoveSpans->click();
    EXPECT_FALSE(f.memo->toPlainText().contains(u"<span"_s)) << f.memo->toPlainText().toStdString();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith(u"/temp/tmp.txt"_s)) << opened[0].toStdString();
    f.memo->undo();
    EXPECT_EQ(f.memo->toPlainText(), withSpans);

    // "Переносы", Delete on a listed word, "заменить", then undo.
    const QChar shy(0x00AD);
    // Two words carry soft hyphens (U+00AD). Deleting row 1 leaves only the first word listed, and
    // Replace removes the soft hyphen only from the words still listed.
    const QString hyphenated = u"пере"_s + shy + u"нос и сло"_s + shy + u"во"_s;
    f.SetTextUndoable(hyphenated);
    f.btHyphens->click();
    ASSERT_EQ(f.lbHyphenWords->count(), 2);
    f.lbHyphenWords->setCurrentRow(1);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(f.lbHyphenWords, &del);
    ASSERT_EQ(f.lbHyphenWords->count(), 1);
    f.btReplace->click();
    EXPECT_EQ(f.memo->toPlainText(), u"перенос и сло"_s + shy + u"во"_s) << "only the listed word";
    EXPECT_TRUE(opened.last().endsWith(u"/temp/repltmp.txt"_s));
    f.memo->undo();
    EXPECT_EQ(f.memo->toPlainText(), hyphenated);

    // "Найти": from the caret on.
    f.SetTextUndoable(u"раз два раз"_s);
    // Find searches from the caret on. It finds "раз" at 0 and then at 8, and it gives false when
    // there is no further match.
    f.memo->moveCursor(QTextCursor::Start);
    f.edFind->setText(u"раз"_s);
    EXPECT_TRUE(f.Find());
    EXPECT_EQ(f.memo->textCursor().selectionStart(), 0);
    EXPECT_TRUE(f.Find());
    EXPECT_EQ(f.memo->textCursor().selectionStart(), 8);
    EXPECT_FALSE(f.Find());
}

TEST(ArticleEditor, ClosingWithUnsavedTextAsks) {
    WindowFixture fx(kEditorSettings, databaseHome);
    QPointer<TfmArticleEdit> ed = fx.window->EditArticle();
    ASSERT_FALSE(ed.isNull());
    // An unchanged editor closes without asking. An edit in the English text makes close ask, and
    // a no keeps the editor open.
    EXPECT_TRUE(ed->close()) << "nothing changed: no question";
    EXPECT_TRUE(fx.questions.isEmpty());
    dropClosedWindows();

    ed = fx.window->EditArticle();
    typeAtEnd(ed->frame->memoEng, u"English"_s);
    fx.answerYes = false;
    EXPECT_FALSE(ed->close());
    EXPECT_EQ(fx.questions.size(), 1);
    EXPECT_TRUE(ed->isVisible());
    fx.answerYes = true;
    EXPECT_TRUE(ed->close());
}

TEST(ArticleEditor, DatabaseCommandsOnlyInDatabaseModeAndTheEditorOnlyInEditorMode) {
    {
        // Without databaseHome the corpus is not in database mode. The save and find buttons still
        // show, but the four database text commands are hidden.
        WindowFixture fx(kEditorSettings);
        ASSERT_FALSE(fx.session->corpus->HasDBMode);
        EXPECT_TRUE(fx.window->acEditArticle->isVisible());
        QPointer<TfmArticleEdit> ed = fx.window->EditArticle();
        ASSERT_FALSE(ed.isNull());
        EXPECT_TRUE(ed->frame->btSave->isVisibleTo(ed));
        EXPECT_TRUE(ed->frame->btSaveEng->isVisibleTo(ed));
        EXPECT_TRUE(ed->frame->btFind->isVisibleTo(ed));
        for (QPushButton* b : {ed->frame->btRemoveSpans, ed->frame->btWords, ed->frame->btHyphens, ed->frame->btReplace})
            EXPECT_FALSE(b->isVisibleTo(ed)) << b->text().toStdString();
        // The cache path saves all the same.
        typeAtEnd(ed->frame->memo, u" ещё"_s);
        EXPECT_TRUE(ed->Save());
        EXPECT_TRUE(fx.session->corpus->GetArticleByID(2)->parcont1.endsWith(u" ещё"_s));
    }
    // Without the access code, the edit action is hidden and EditArticle returns null.
    WindowFixture reader({u"lastshlokaid=2"_s});
    EXPECT_FALSE(reader.window->acEditArticle->isVisible());
    EXPECT_EQ(reader.window->EditArticle(), nullptr);
}

}  // namespace
