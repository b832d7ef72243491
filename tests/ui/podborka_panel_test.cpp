// The collection panel and the places that fill it: the search panel's copy
// and Ctrl+D, the index tab's add, the bookmark tree's branches.

#include "bookmarks/bookmark_ops.h"
#include "bookmarks/contents_tree.h"
#include "bookmarks/podborka.h"
#include "common/text_file.h"
#include "corpus/article.h"
#include "corpus/corpus.h"
#include "search/reindex.h"
#include "search/search_panel_index.h"
#include "ui/bookmark_panel.h"
#include "ui/contents_tree_view.h"
#include "ui/edit_bookmark_dialog.h"
#include "ui/index_tab.h"
#include "ui/podborka_panel.h"
#include "ui/podborka_params_dialog.h"
#include "ui/search_frame.h"
#include "ui/search_window.h"
#include "ui/shloka_frame.h"
#include "ui/ui_test_support.h"
#include "ui/web_html_view.h"
#include "ui/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMenu>
#include <QTabBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar::ui {
namespace {

// Three articles say "ксилофон" (books 1, 2 and 3); the window's collection
// panel answers through hooks that record what it asks.
class PodborkaUi : public ::testing::Test {
protected:
    // The texts are rewritten before FullReindex, so the word index holds the new words that the
    // searches look for. The search frame is built over the window's own session, so its results
    // and the panel share one collection. The panel's message, question and editor dialogs are
    // replaced by hooks that record what they are asked.
    PodborkaUi() {
        TCorpus& c = *w.session->corpus;
        a1 = setText(1, 0, u"Ксилофон сердца горит."_s);
        a2 = setText(2, 0, u"Ксилофоны в ночи."_s);
        a3 = setText(3, 0, u"Письмо про ксилофон и мир."_s);
        FullReindex(c, w.session->WordIndex);
        ui = std::make_unique<TSearchUi>(*w.session, w.window.get());
        frame = std::make_unique<TfrSearchFrame>(*ui, false);
        frame->resize(340, 700);
        frame->show();
        p = w.window->podborkaPanel;
        p->ShowMessage = [this](const QString& m) { messages << m; };
        // Per the cases below, 0 cancels, 1 adds and 2 clears first.
        p->AskAddOrClear = [this] {
            ++asked;
            return answer;
        };
        // Records which item the editor hosts and the cite it proposes, types typedCite when one
        // is set, and returns true as if OK was pressed.
        p->ExecEditor = [this](TfmEditBookmark& d) {
            edited = d.HostedBmk;
            editorCite = d.edCite->toPlainText();
            if (!typedCite.isNull()) d.edCite->setPlainText(typedCite);
            return true;
        };
    }

    // Walks allarticles in corpus order and counts down n only on articles of the given book. With
    // n = 1, the first article of the book is skipped and the second is changed. parcontU is
    // recomputed from the new text so the two stay in step. Returns -1, with a failure, when the
    // book has too few articles.
    qint32 setText(qint32 book, int n, const QString& text) {
        for (const auto& a : w.session->corpus->allarticles) {
            if (a->id_book != book || n-- > 0) continue;
            a->parcont1 = text;
            a->parcontU = TZvSearchArticle::MakeParcontU(text);
            return a->id();
        }
        ADD_FAILURE() << "book " << book << " has too few articles";
        return -1;
    }
    // The tests read the results straight after the Return press, with no waiting.
    void search(const QString& text) {
        frame->edSimpleSearch->setText(text);
        QTest::keyClick(frame->edSimpleSearch, Qt::Key_Return);
    }
    TPodborka& list() { return w.session->podborka; }
    // The collection's item names; rowTexts gives what the panel's list shows, so comparing the
    // two checks that the panel was refreshed.
    QStringList names() {
        QStringList n;
        for (const auto& e : list().entries()) n << e.item->name;
        return n;
    }
    QStringList rowTexts() {
        QStringList n;
        for (int i = 0; i < p->lbPodborka->count(); ++i) n << p->lbPodborka->item(i)->text();
        return n;
    }
    // Switches the collection panel off, so a test can check that adding to the collection shows
    // it again (podborkastate() == 0).
    void switchPanelOff() {
        w.window->miPodborkaOff->setChecked(true);
        w.window->SetViewParams();
    }

    test::WindowFixture w;
    qint32 a1 = -1, a2 = -1, a3 = -1;
    std::unique_ptr<TSearchUi> ui;
    std::unique_ptr<TfrSearchFrame> frame;
    TPodborkaPanel* p = nullptr;
    QStringList messages;
    int asked = 0;
    // 1 answers "add" when the question is asked.
    int answer = 1;
    // The item the editor last opened; null when it did not open.
    TBookmarkItem* edited = nullptr;
    QString editorCite;
    QString typedCite;  // null: the editor's fields are accepted as shown
};

TEST_F(PodborkaUi, SearchPanelCopiesItsResultsAskingAddOrClear) {
    search(u"ксилофон"_s);
    ASSERT_EQ(frame->lbResults->count(), 3);
    QStringList captions;
    for (int i = 0; i < frame->lbResults->count(); ++i) captions << frame->lbResults->item(i)->text();
    EXPECT_TRUE(frame->btCopyToPodborka->isEnabled());
    switchPanelOff();

    QTest::mouseClick(frame->btCopyToPodborka, Qt::LeftButton);
    EXPECT_EQ(asked, 0) << "an empty collection counts as add";
    EXPECT_EQ(names(), captions);
    EXPECT_EQ(rowTexts(), captions) << "the panel shows them";
    EXPECT_EQ(w.window->podborkastate(), 0) << "the panel is switched on";
    // The stored book is the article's own book.
    EXPECT_EQ(list().item(0)->idbook, w.session->corpus->GetArticleByID(list().item(0)->shlokaid)->id_book);
    EXPECT_TRUE(p->acMakePodborka->isEnabled());

    struct Case {
        const char* label;
        int answer;
        QStringList expected;
    } cases[] = {
        {"cancel changes nothing", 0, captions + QStringList{u"своя"_s}},
        {"add keeps the list; the same articles are not repeated", 1, captions + QStringList{u"своя"_s}},
        {"clear empties it first", 2, captions},
    };
    for (const Case& c : cases) {
        // The copy into the cleared collection asks nothing, and asked is reset only after the
        // extra item is added, so the count covers the second copy alone.
        list().Clear();
        QTest::mouseClick(frame->btCopyToPodborka, Qt::LeftButton);
        // An item outside the search results, which shows whether the answer kept, cleared or left
        // the list alone.
        list().AddItem2Podborka(a1 + 1000, 1, u"x"_s, QString(), QString(), u"своя"_s);
        asked = 0;
        answer = c.answer;
        QTest::mouseClick(frame->btCopyToPodborka, Qt::LeftButton);
        EXPECT_EQ(asked, 1) << c.label;
        EXPECT_EQ(names(), c.expected) << c.label;
    }
}

// Ctrl+D on a result whose article is already in the collection must open the editor on that item,
// not on the item added last.
TEST_F(PodborkaUi, CtrlDInTheResultsEditsTheItemFoundNotTheLastOne) {
    search(u"ксилофон"_s);
    ASSERT_EQ(frame->lbResults->count(), 3);
    const int first = frame->model().listRows[0].result->art_id;
    // The collection already holds the first result's article with a cite
    // of the reader's, and another item after it.
    TBookmarkItem* mine = list().AddItem2Podborka(first, 1, QString(), QString(), u"моя цитата"_s, u"моё"_s);
    list().AddItem2Podborka(first == a1 ? a2 : a1, 1, QString(), QString(), QString(), u"последний"_s);
    p->Refresh();
    // With editpodborka on, Ctrl+D opens the editor; the last Ctrl+D test shows that without it an
    // existing item is left alone.
    w.session->params.editpodborka = true;

    frame->lbResults->setFocus();
    frame->lbResults->setCurrentRow(0);
    // The key goes to the focused result list, where the shortcut is handled.
    QTest::keyClick(frame->lbResults, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(edited, mine) << "the editor opened for the item found";
    EXPECT_EQ(editorCite, u"моя цитата"_s);
    EXPECT_EQ(mine->cite, u"моя цитата"_s) << "its cite is not replaced";
    EXPECT_EQ(list().count(), 2);
    EXPECT_EQ(p->lbPodborka->currentRow(), 0) << "the item found is the one selected";

    // A result not yet in the collection is added, named as in the list.
    edited = nullptr;
    // Makes the editor hook type a cite, showing that the new item takes what the editor returns.
    typedCite = u"набрано"_s;
    frame->lbResults->setCurrentRow(2);
    QTest::keyClick(frame->lbResults, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(list().count(), 3);
    EXPECT_EQ(edited, list().item(2));
    EXPECT_EQ(list().item(2)->name, frame->lbResults->item(2)->text());
    EXPECT_EQ(list().item(2)->cite, u"набрано"_s) << "what the reader typed is taken";
}

TEST_F(PodborkaUi, IndexTabAddsEveryListedArticle) {
    TIndexTab& tab = *w.window->indexTab;
    for (int g = 1; g <= 6; ++g)
        if (!tab.cbGroups[size_t(g)]->isChecked()) QTest::mouseClick(tab.cbGroups[size_t(g)], Qt::LeftButton);
    // Disabled while the article list is empty.
    EXPECT_FALSE(tab.btAddToPodborka->isEnabled());
    switchPanelOff();
    // The link lists the articles of the index word; two are expected.
    ASSERT_TRUE(tab.HandleLink(u"wrx:КСИЛОФОН"_s));
    ASSERT_EQ(tab.lbArticles->count(), 2);
    EXPECT_TRUE(tab.btAddToPodborka->isEnabled());
    QTest::mouseClick(tab.btAddToPodborka, Qt::LeftButton);
    ASSERT_EQ(list().count(), 2);
    for (int i = 0; i < 2; ++i) {
        // Items follow the list's order, each with the article's id and book and the row's text as
        // its name.
        EXPECT_EQ(list().item(i)->shlokaid, tab.model().articles[i].id);
        EXPECT_EQ(list().item(i)->idbook, tab.model().articles[i].book);
        EXPECT_EQ(list().item(i)->name, tab.lbArticles->item(i)->text());
    }
    EXPECT_EQ(w.window->podborkastate(), 0);
    QTest::mouseClick(tab.btAddToPodborka, Qt::LeftButton);
    EXPECT_EQ(list().count(), 2) << "the same articles are not added twice";
}

TEST_F(PodborkaUi, ListClicksKeysAndEnablingRules) {
    for (QAction* a : {p->acMakePodborka, p->acSavePodborkaHTML, p->acDeletePodborka, p->acEditPodborkaElement,
                       p->acCopyPodborkaToZakladki})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // 0 makes a single click on a row open its article, which the click on the text below relies
    // on.
    w.session->params.singleClickPodb = 0;
    list().AddItem2Podborka(a1, 1, QString(), QString(), QString(), u"первая"_s);
    list().AddItem2Podborka(a2, 2, QString(), QString(), QString(), u"вторая"_s);
    list().AddItem2Podborka(a3, 3, QString(), QString(), QString(), u"третья"_s);
    // An id with no article in the corpus. It gives the "(статьи нет)" row and the skip count in
    // the export message.
    list().AddItem2Podborka(987654, 3, u"Нет"_s, QString(), QString(), u"пропавшая"_s);
    p->Refresh();
    p->resize(300, 300);
    p->show();
    EXPECT_TRUE(p->acMakePodborka->isEnabled());
    EXPECT_TRUE(rowTexts()[3].endsWith(u"(статьи нет)"_s)) << "a missing article is shown as such";

    // A click on the check box toggles the mark and does not open the article.
    const int before = w.window->GetCurrentFrame()->ArtIDSafe();
    QListWidgetItem* second = p->lbPodborka->item(1);
    const QRect r = p->lbPodborka->visualItemRect(second);
    // 10 px in from the left edge hits the check box; the click at the right edge below hits the
    // text.
    QTest::mouseClick(p->lbPodborka->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
    EXPECT_EQ(second->checkState(), Qt::Unchecked);
    EXPECT_FALSE(list().isChecked(1));
    // Lets any queued open run before checking that the article did not change.
    QTest::qWait(50);
    EXPECT_EQ(w.window->GetCurrentFrame()->ArtIDSafe(), before);
    // A click on the text opens it.
    QTest::mouseClick(p->lbPodborka->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 5, r.center().y()));
    // The open is not immediate, hence the wait.
    EXPECT_TRUE(test::spinUntil([&] { return w.window->GetCurrentFrame()->ArtIDSafe() == a2; }));

    // Delete removes the current item and moves on to the next one.
    p->lbPodborka->setCurrentRow(0);
    // Removes "первая"; row 0 then holds "вторая".
    QTest::keyClick(p->lbPodborka, Qt::Key_Delete);
    EXPECT_EQ(names(), (QStringList{u"вторая"_s, u"третья"_s, u"пропавшая"_s}));
    EXPECT_EQ(p->lbPodborka->currentRow(), 0);

    // The HTML export skips the missing item and says so.
    QTemporaryDir dir;
    const QString file = dir.filePath(u"p.html"_s);
    // The choices dialog is accepted as is, and the file dialog answers with a path, checked to be
    // an HTML save.
    p->ParamsDialog = [](TPodborkaChoices&) { return true; };
    p->AskFileName = [&](const QString&, const QString&, const QString& suffix, bool save) {
        EXPECT_EQ(suffix, u"html"_s);
        EXPECT_TRUE(save);
        return file;
    };
    // Row 0 is now "вторая", which the check-box click above unchecked; it is checked again so the
    // export has an item to write.
    list().setChecked(0, true);
    ASSERT_TRUE(p->SaveHtml());
    // Latin-1 is enough, as only the ASCII "<body>" is looked for.
    EXPECT_TRUE(QString::fromLatin1(readFileBytes(file)).contains(u"<body>"_s));
    ASSERT_FALSE(messages.isEmpty());
    // The one item without an article is counted in the closing message.
    EXPECT_TRUE(messages.last().contains(u"больше нет: 1"_s)) << messages.last().toStdString();
}

// The revision and node count of the bookmark tree, taken before SaveXml, show that writing the
// collection leaves the tree alone.
TEST_F(PodborkaUi, CollectionFileRoundTripAndCopyIntoANewBookmarkFolder) {
    list().AddItem2Podborka(a1, 1, QString(), u"к"_s, u"ц1"_s, u"первая"_s);
    list().AddItem2Podborka(a3, 3, QString(), QString(), u"ц3"_s, u"третья"_s);
    p->Refresh();
    QTemporaryDir dir;
    const QString file = dir.filePath(u"c.xml"_s);
    p->AskFileName = [&](const QString&, const QString&, const QString& suffix, bool) {
        EXPECT_EQ(suffix, u"xml"_s);
        return file;
    };
    const quint64 treeRevision = w.session->bookmarks.revision;
    const int nodes = w.session->bookmarks.NodeCount();
    ASSERT_TRUE(p->SaveXml());
    EXPECT_EQ(w.session->bookmarks.revision, treeRevision) << "the export never touches the bookmark tree";
    EXPECT_EQ(w.session->bookmarks.NodeCount(), nodes);
    // The collection is emptied, and the panel switched off, so LoadXml must fill the list again
    // and show the panel.
    p->Clear();
    switchPanelOff();
    ASSERT_TRUE(p->LoadXml());
    EXPECT_EQ(names(), (QStringList{u"первая"_s, u"третья"_s}));
    EXPECT_EQ(list().item(0)->comment, u"к"_s);
    EXPECT_EQ(w.window->podborkastate(), 0);

    // Copy into a new folder: the items go into that folder.
    TBookmarkPanel* bp = w.window->bookmarkPanel;
    // Names the new folder; returning true confirms it.
    bp->ExecEditor = [](TfmEditBookmark& d) {
        d.edName->setText(u"Из подборки"_s);
        return true;
    };
    // Unchecks "третья", so only the a1 item is copied.
    list().setChecked(1, false);
    QTest::mouseClick(p->tbPodborka->widgetForAction(p->acCopyPodborkaToZakladki), Qt::LeftButton);
    TBookmarkNode* folder = nullptr;
    // The new folder is found by its name anywhere in the tree.
    w.session->bookmarks.ForEach([&](TBookmarkNode* n) {
        if (n->text() == u"Из подборки"_s) folder = n;
    });
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->children.size(), 1u) << "the checked items, inside the new folder";
    EXPECT_EQ(folder->children[0]->record->shlokaid, a1);
    EXPECT_EQ(folder->children[0]->record->cite, u"ц1"_s);
}

TEST_F(PodborkaUi, BookmarkBranchesAndTheCitationPage) {
    TBookmarkTree& tree = w.session->bookmarks;
    TBookmarkNode* f = AddCategoryToBookmarks(tree, u"Ветка"_s, nullptr, 1);
    AddBookmarkToBookmarks(tree, w.session->articleLookup, u"б1"_s, f, u"цитата один"_s, a1, 1, 1, 1, 1, QString());
    AddBookmarkToBookmarks(tree, w.session->articleLookup, u"б2"_s, f, QString(), a2, 1, 2, 1, 1, QString());
    TBookmarkPanel* bp = w.window->bookmarkPanel;
    bp->Refresh();
    bp->SelectNode(f);
    switchPanelOff();
    // Adding a folder adds its bookmarks in tree order, named as the bookmarks.
    bp->acAddToPodborka->trigger();
    EXPECT_EQ(names(), (QStringList{u"б1"_s, u"б2"_s}));
    EXPECT_EQ(w.window->podborkastate(), 0);

    const int tabs = w.window->tabBar->count();
    bp->acCitesPage->trigger();
    ASSERT_EQ(w.window->tabBar->count(), tabs + 1);
    TShlokaFrame* page = w.window->GetCurrentFrame();
    EXPECT_EQ(page->last_caption, u"Подборка"_s);
    // The page fills in later, so the cite is waited for.
    EXPECT_TRUE(test::spinUntil([&] { return page->mainView().PageSource().contains(u"цитата один"_s); }));
}

}  // namespace
}  // namespace velmar::ui

namespace velmar::ui {
namespace {

TEST_F(PodborkaUi, ParamsDialogKeepsItsChoicesBetweenExports) {
    list().AddItem2Podborka(a1, 1, QString(), QString(), u"моя цитата"_s, u"первая"_s);
    p->Refresh();
    // The panel's own dialog, answered by a timer once it is up.
    TfmPodborkaParams* dialog = p->findChild<TfmPodborkaParams*>();
    ASSERT_NE(dialog, nullptr);
    bool citeWhenShown = false;
    auto answer = [&](bool change) {
        // change is captured by value because the timer fires after answer has returned; dialog
        // lives through the whole test.
        QTimer::singleShot(0, dialog, [&, change] {
            citeWhenShown = dialog->chkCite->isChecked();
            if (change) {
                dialog->chkFullText->setChecked(false);
                dialog->chkCite->setChecked(true);
            }
            dialog->accept();
        });
    };
    answer(true);
    // With full text off and cite on, the document holds the cite and not the article's text.
    const QString doc = p->MakeDocument();
    EXPECT_TRUE(doc.contains(u"моя цитата"_s));
    EXPECT_FALSE(doc.contains(u"Ксилофон сердца"_s));
    EXPECT_FALSE(citeWhenShown) << "the first time: the defaults";
    answer(false);
    // The dialog is accepted unchanged; the same document shows the earlier choices were kept.
    EXPECT_EQ(p->MakeDocument(), doc);
    EXPECT_TRUE(citeWhenShown) << "the next time the dialog shows what was chosen";
}

TEST_F(PodborkaUi, WriterThroughLibreOfficeOrTheHtmlFileWhenMissing) {
    list().AddItem2Podborka(a1, 1, QString(), QString(), u"моя цитата"_s, u"первая"_s);
    p->Refresh();
    p->ParamsDialog = [](TPodborkaChoices& c) {
        c.addcites = true;
        return true;
    };
    QStringList questions;
    p->AskYesNo = [&](const QString& q, const QString&) {
        questions << q;
        return false;
    };
    const QByteArray path = qgetenv("PATH");
    // An empty PATH makes Writer not found. PATH is restored right after the call, before any
    // ASSERT can leave the test.
    qputenv("PATH", QByteArray());
    EXPECT_FALSE(p->SaveWriter());
    qputenv("PATH", path);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.last(), u"LibreOffice Writer не установлен!"_s);
    // Declining the HTML offer makes SaveWriter return false.
    EXPECT_EQ(questions, QStringList{u"Сохранить подборку в HTML-файл?"_s});

    QString opened;
    p->OpenInWriter = [&](const QString&, const QString& file) {
        opened = file;
        return true;
    };
    ASSERT_TRUE(p->SaveWriter()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(opened.endsWith(u".odt"_s));
    // An .odt file is a zip archive, and zip files begin with "PK".
    EXPECT_TRUE(readFileBytes(opened).startsWith("PK"));
}

}  // namespace
}  // namespace velmar::ui

namespace velmar::ui {
namespace {

TEST_F(PodborkaUi, ContentsBranchAndDropsOntoTheList) {
    // A contents tree: a group node with two articles, one of them twice.
    auto line = [](const QString& indent, const QString& caption, const QString& value) {
        // One contents line: tabs give the depth, and QChar(1) separates the caption from the
        // value, which is an article id for the article lines.
        return indent + caption + QChar(1) + value;
    };
    TContentsTree contents;
    LoadContentsTree({line(u""_s, u"Группа"_s, u"|g1"_s), line(u"\t"_s, u"Стих А"_s, QString::number(a1)),
                      line(u"\t"_s, u"Письмо"_s, QString::number(a3)), line(u"\t\t"_s, u"Снова А"_s, QString::number(a1))},
                     contents, w.session->records);
    TContentsTreeView view(contents);
    // The view is built outside the window, so its signal is wired to the panel here.
    QObject::connect(&view, &TContentsTreeView::addBranchToPodborka, p, &TPodborkaPanel::AddContentsBranch);
    switchPanelOff();
    view.AddToPodborka(view.topLevelItem(0));
    EXPECT_EQ(names(), (QStringList{u"Стих А"_s, u"Письмо"_s}))
        << "a repeat equal in article, cite and comment is not added again";
    EXPECT_EQ(list().item(1)->idbook, 3) << "the article's book, not the contents node's";
    EXPECT_EQ(w.window->podborkastate(), 0);

    // A text dragged out of the article view adds the open article.
    list().Clear();
    p->Refresh();
    // A text drop adds the open article, so an article must be showing first.
    ASSERT_TRUE(test::spinUntil([&] { return w.window->GetCurrentFrame()->ShowsArticle(); }));
    const int open = w.window->GetCurrentFrame()->ArtIDSafe();
    QMimeData text;
    text.setText(u"выделенный текст"_s);
    const QPoint at = p->lbPodborka->viewport()->rect().center();
    // Enter and drop are sent separately; in a real drag a refused enter means no drop follows.
    QDragEnterEvent enter(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->lbPodborka->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->lbPodborka->viewport(), &drop);
    ASSERT_EQ(list().count(), 1);
    EXPECT_EQ(list().item(0)->shlokaid, open);

    // Bookmark nodes dragged from the tree add their branches.
    TBookmarkNode* f = AddCategoryToBookmarks(w.session->bookmarks, u"Ветка"_s, nullptr, 1);
    AddBookmarkToBookmarks(w.session->bookmarks, w.session->articleLookup, u"из дерева"_s, f, u"ц"_s, a2, 1, 2, 1, 1,
                           QString());
    w.window->bookmarkPanel->Refresh();
    w.window->bookmarkPanel->SelectNode(f);
    // The nodes added are the ones selected in the bookmark panel, so the selection is checked
    // before the drop.
    ASSERT_EQ(w.window->bookmarkPanel->selectedNodesInTreeOrder(), std::vector<TBookmarkNode*>{f});
    QMimeData nodes;
    nodes.setData(TBookmarkModel::kNodesFormat, QByteArray("1"));
    QDragEnterEvent enterNodes(at, Qt::CopyAction, &nodes, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->lbPodborka->viewport(), &enterNodes);
    EXPECT_TRUE(enterNodes.isAccepted());
    QDropEvent dropNodes(QPointF(at), Qt::CopyAction, &nodes, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(p->lbPodborka->viewport(), &dropNodes);
    ASSERT_EQ(list().count(), 2);
    EXPECT_EQ(list().item(1)->name, u"из дерева"_s);
}

}  // namespace
}  // namespace velmar::ui

namespace velmar::ui {
namespace {

// CurrentArticle gives a1 with the selected words. Each case starts with a1 either absent (null
// cite) or holding the given cite, and a2 after it, so a1's item is never the last one.
TEST_F(PodborkaUi, CtrlDOnTheOpenArticleProposesTheSelectionBesideAnExistingCite) {
    QString selection = u"выделенные слова"_s;
    p->CurrentArticle = [&](QString& s) {
        s = selection;
        return a1;
    };
    struct Case {
        const char* label;
        bool editpodborka;
        QString cite;     // the item's cite before
        QString shown;    // what the editor proposes ("" when it does not open)
        QString after;    // the item's cite after
    } cases[] = {
        {"new item: the selection is its cite", true, QString(), u"выделенные слова"_s, u"выделенные слова"_s},
        {"existing cite: the selection is proposed after it", true, u"моя"_s, u"моя выделенные слова"_s,
         u"моя выделенные слова"_s},
        {"the cite already holds it: unchanged", true, u"вот выделенные слова"_s, u"вот выделенные слова"_s,
         u"вот выделенные слова"_s},
        {"without editpodborka an existing item stays as it was", false, u"моя"_s, QString(), u"моя"_s},
    };
    w.window->show();
    w.window->activateWindow();
    // Ctrl+D is sent to the window, whose shortcut only reaches an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    for (const Case& c : cases) {
        list().Clear();
        if (!c.cite.isNull()) list().AddItem2Podborka(a1, 1, QString(), QString(), c.cite, u"есть"_s);
        list().AddItem2Podborka(a2, 2, QString(), QString(), QString(), u"другая"_s);
        w.session->params.editpodborka = c.editpodborka;
        edited = nullptr;
        editorCite.clear();
        QTest::keyClick(w.window.get(), Qt::Key_D, Qt::ControlModifier);
        TBookmarkItem* item = list().FindPodborkaByID(a1);
        ASSERT_NE(item, nullptr) << c.label;
        // When the editor does not open, edited stays null and editorCite stays empty.
        EXPECT_EQ(edited, c.shown.isEmpty() ? nullptr : item) << c.label;
        EXPECT_EQ(editorCite, c.shown) << c.label;
        EXPECT_EQ(item->cite, c.after) << c.label;
    }
}

}  // namespace
}  // namespace velmar::ui

namespace velmar::ui {
namespace {

TEST_F(PodborkaUi, OpenArticlePagesListTheirCollectionItemsAndItsLinkEditsTheItem) {
    w.window->FindAndOpen(a1);
    TShlokaFrame* f = w.window->GetCurrentFrame();
    ASSERT_EQ(f->ArtIDSafe(), a1);
    EXPECT_FALSE(f->IsSectionShown(u"Cites"_s));
    p->CurrentArticle = [&](QString& s) {
        s = u"слова <из> статьи"_s;
        return a1;
    };
    w.session->params.editpodborka = false;
    // editpodborka is off, so the item is added without the editor opening.
    TBookmarkItem* item = p->AddOpenArticle();
    ASSERT_NE(item, nullptr);
    // Adding reloads the article's pages: the section shows the item.
    EXPECT_TRUE(f->IsSectionShown(u"Cites"_s));
    const QString cites = f->SectionPage(u"Cites"_s);
    EXPECT_TRUE(cites.contains(u"подборка"_s)) << cites.toStdString();
    // The section links the item through "[editbmk:<uid>]"; that link opens the editor on the
    // item.
    EXPECT_TRUE(cites.contains(u"[editbmk:"_s + QString::number(item->uid) + u']'));

    typedCite = u"исправлено"_s;
    ASSERT_TRUE(f->HandleSectionLink(u"[editbmk:"_s + QString::number(item->uid) + u']'));
    // The editor opens later, hence the wait.
    ASSERT_TRUE(test::spinUntil([&] { return edited == item; }));
    EXPECT_EQ(item->cite, u"исправлено"_s);
    EXPECT_TRUE(test::spinUntil([&] { return f->SectionPage(u"Cites"_s).contains(u"исправлено"_s); }));

    p->lbPodborka->selectAll();
    // Deleting every selected item empties the collection, and the Cites section of the page goes
    // away.
    QTest::mouseClick(p->tbPodborka->widgetForAction(p->acDeletePodborka), Qt::LeftButton);
    EXPECT_TRUE(list().isEmpty());
    EXPECT_FALSE(f->IsSectionShown(u"Cites"_s)) << "deleting reloads the page without it";
}

}  // namespace
}  // namespace velmar::ui
