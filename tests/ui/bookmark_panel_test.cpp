// The bookmark panel as the reader uses it: the search panel's commands, the
// filter box, the keys and refusals of the tree, the editor, the deferred
// save and the question after a bookmark file that failed to load.

#include "bookmarks/bookmark_ops.h"
#include "bookmarks/bookmark_xml.h"
#include "bookmarks/contents_tree.h"
#include "bookmarks/drag_formats.h"
#include "corpus/article.h"
#include "corpus/corpus.h"
#include "search/reindex.h"
#include "ui/advanced_search_dialog.h"
#include "ui/bookmark_panel.h"
#include "ui/edit_bookmark_dialog.h"
#include "ui/search_frame.h"
#include "ui/search_window.h"
#include "ui/ui_test_support.h"
#include "ui/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QDropEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar::ui {
namespace {

// Returns an empty array when the file cannot be opened, so a missing file makes contains() checks
// fail instead of erroring.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The captions the tree view shows, depth first, indented by level.
QStringList shownRows(const QAbstractItemModel& m, const QModelIndex& parent = {}, int level = 0) {
    // Each row is prefixed with two spaces per level. Children follow their parent directly, so
    // the list reads like the expanded tree.
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex i = m.index(r, 0, parent);
        out << QString(level * 2, u' ') + i.data().toString();
        out << shownRows(m, i, level + 1);
    }
    return out;
}

// A window on the sample home whose first two articles say "ксилофон".
class BookmarkUi : public ::testing::Test {
protected:
    // Rewrites the text of the first two articles so both contain "ксилофон", rebuilds parcontU
    // from it, then reindexes. The searches in these tests can then find exactly these articles.
    BookmarkUi() {
        TCorpus& c = *w.session->corpus;
        int n = 0;
        for (const auto& a : c.allarticles) {
            if (n == 2) break;
            a->parcont1 = u"Ксилофон звенит."_s;
            a->parcontU = TZvSearchArticle::MakeParcontU(a->parcont1);
            ids << a->id();
            ++n;
        }
        // Without a full reindex the word index would still reflect the old article text.
        FullReindex(c, w.session->WordIndex);
        // Every yes/no question is answered yes and its text is recorded in asked for later
        // checks.
        panel()->AskYesNo = [this](const QString& text, const QString&) {
            asked << text;
            return true;
        };
    }
    TBookmarkPanel* panel() { return w.window->bookmarkPanel; }
    TBookmarkTree& tree() { return w.session->bookmarks; }
    TBookmarkNode* addFolder(const QString& name, TBookmarkNode* under) {
        return AddCategoryToBookmarks(tree(), name, under, 1);
    }
    TBookmarkNode* addBookmark(const QString& name, TBookmarkNode* under, const QString& cite = {}) {
        // All bookmarks made by this helper point at ids[0]; only name, parent and cite vary.
        return AddBookmarkToBookmarks(tree(), w.session->articleLookup, name, under, cite, ids[0], 1, 1, 1, 1, {});
    }
    int bookmarksOf(int articleId) {
        int count = 0;
        // The bool adds as 0 or 1, so this counts the nodes that have a record pointing at
        // articleId. Folders have no record and are skipped.
        tree().ForEach([&](TBookmarkNode* n) { count += n->record && n->record->shlokaid == articleId; });
        return count;
    }

    test::WindowFixture w;
    QList<int> ids;
    QStringList asked;
};

// Ctrl+B on a result adds a bookmark without opening a tab, and the bookmark survives the write
// done on exit.
TEST_F(BookmarkUi, ResultListAddToBookmarksIsInTheFileAfterTheExitWrite) {
    TfrSearchFrame* s = w.window->frSearch;
    w.window->show();
    s->edSimpleSearch->setText(u"ксилофон"_s);
    s->SimpleSearch();
    ASSERT_GE(s->lbResults->count(), 2);
    // The menu shows the shortcut that works; Ctrl+T stays the window's.
    EXPECT_EQ(s->acAddToZakl->shortcut(), QKeySequence(u"Ctrl+B"_s));
    EXPECT_TRUE(s->acAddToZakl->isEnabled());
    EXPECT_TRUE(s->btCopyToZakl->isEnabled());

    s->lbResults->setCurrentRow(1);
    // The article id is read from the model's row 1, the row made current above.
    const int id = s->model().listRows[1].result->art_id;
    const int tabsBefore = w.window->tabBar->count();
    // The window is made active and the list focused so the key event reaches the list's shortcut.
    QApplication::setActiveWindow(w.window.get());
    s->lbResults->setFocus();
    QTest::keyClick(s->lbResults, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(bookmarksOf(id), 1);
    EXPECT_EQ(w.window->tabBar->count(), tabsBefore);

    // Closing writes the bookmark file and restarting reloads it. The file must hold the shlokaid
    // attribute, and the reloaded tree must hold the bookmark once.
    ASSERT_TRUE(w.closeAndRestart());
    EXPECT_TRUE(readAll(w.session->bookmarkFile()).contains(QStringLiteral("shlokaid=\"%1\"").arg(id).toUtf8()));
    EXPECT_EQ(bookmarksOf(id), 1);
}

// Copying the results asks the editor for a folder name, proposed as the query text. The new
// folder gets one child per result row.
TEST_F(BookmarkUi, CopyResultsMakesAFolderNamedByTheQuery) {
    TfrSearchFrame* s = w.window->frSearch;
    s->edSimpleSearch->setText(u"ксилофон"_s);
    s->SimpleSearch();
    const int results = s->lbResults->count();
    ASSERT_GE(results, 2);
    QString proposed;
    panel()->ExecEditor = [&](TfmEditBookmark& d) {
        proposed = d.edName->text();
        EXPECT_FALSE(d.edCite->isVisibleTo(&d));  // a folder: no cite
        return true;
    };
    s->btCopyToZakl->click();
    EXPECT_EQ(proposed, u"ксилофон"_s);
    TBookmarkNode* folder = nullptr;
    tree().ForEach([&](TBookmarkNode* n) {
        if (n->IsFolder() && n->text() == u"ксилофон"_s) folder = n;
    });
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(int(folder->children.size()), results);
}

// The tree holds two folders and three bookmarks, of which only "первая" has a cite.
TEST_F(BookmarkUi, FilterBoxShowsMatchingBookmarksWithTheirFolders) {
    TBookmarkNode* a = addFolder(u"Папка А"_s, nullptr);
    addBookmark(u"первая"_s, a, u"тихий огонь"_s);
    addBookmark(u"вторая"_s, a);
    TBookmarkNode* b = addFolder(u"Папка Б"_s, nullptr);
    addBookmark(u"третья"_s, b);
    panel()->Refresh();

    // "ОГОНЬ" matches the cite "тихий огонь" despite the case difference. Only the matching
    // bookmark and the folders above it remain, with its folder expanded.
    panel()->edFilter->setText(u"ОГОНЬ"_s);
    EXPECT_EQ(shownRows(*panel()->tvZakl->model()),
              (QStringList{u"закладки"_s, u"  Папка А"_s, u"    первая"_s}));
    EXPECT_TRUE(panel()->tvZakl->isExpanded(panel()->model()->indexOf(a)));

    panel()->edFilter->setText(u"нет такого"_s);
    EXPECT_TRUE(shownRows(*panel()->tvZakl->model()).isEmpty());

    panel()->edFilter->clear();
    // With the filter cleared, every row comes back: the root, two folders and three bookmarks
    // make 6.
    EXPECT_EQ(shownRows(*panel()->tvZakl->model()).size(), 6);
}

// Delete asks first, since the fixture answers yes. It removes only the selected bookmark and
// moves the selection to the next sibling.
TEST_F(BookmarkUi, KeysDeleteAndSelectTheNextSibling) {
    TBookmarkNode* f = addFolder(u"Папка"_s, nullptr);
    TBookmarkNode* one = addBookmark(u"один"_s, f);
    TBookmarkNode* two = addBookmark(u"два"_s, f);
    panel()->Refresh();
    panel()->SelectNode(one);
    QTest::keyClick(panel()->tvZakl, Qt::Key_Delete);
    EXPECT_EQ(asked, QStringList{u"Удалить выделенные закладки?"_s});
    EXPECT_EQ(f->children.size(), 1u);
    EXPECT_EQ(panel()->noddown(), two);
}

TEST_F(BookmarkUi, PasteRefusalsAreTold) {
    TBookmarkNode* f = addFolder(u"Папка"_s, nullptr);
    TBookmarkNode* inner = addFolder(u"Внутри"_s, f);
    panel()->Refresh();
    // The clipboard file is removed so the first paste finds nothing and is refused with "Буфер
    // обмена пуст!".
    QFile::remove(ClipboardFile(w.session->folders.program));

    panel()->SelectNode(inner);
    QTest::keyClick(panel()->tvZakl, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(w.messages.size(), 1);
    EXPECT_EQ(w.messages.last(), u"Буфер обмена пуст!"_s);

    panel()->SelectNode(f);
    // Cutting f and pasting into inner, f's own child, is refused with a message containing
    // "нельзя". The node count stays unchanged.
    QTest::keyClick(panel()->tvZakl, Qt::Key_X, Qt::ControlModifier);
    const int nodes = tree().NodeCount();
    panel()->SelectNode(inner);
    QTest::keyClick(panel()->tvZakl, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(w.messages.size(), 2);
    EXPECT_TRUE(w.messages.last().contains(u"нельзя"_s));
    EXPECT_EQ(tree().NodeCount(), nodes);

    // Pasting elsewhere moves the cut branch: one copy, with its folder.
    panel()->SelectNode(tree().ZaklRootNode);
    // No new message and an unchanged count mean the branch was moved, not copied; the tree shows
    // Папка under the root once.
    QTest::keyClick(panel()->tvZakl, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.messages.size(), 2);
    EXPECT_EQ(tree().NodeCount(), nodes);
    EXPECT_EQ(shownRows(*panel()->tvZakl->model()), (QStringList{u"закладки"_s, u"  Папка"_s, u"    Внутри"_s}));
}

// With EditNewZakl set, adding a bookmark opens the editor with the open article's fields,
// including the cite and export boxes.
TEST_F(BookmarkUi, TheEditorAddsTheOpenArticleWithItsFields) {
    w.session->params.EditNewZakl = true;
    w.window->FindAndOpen(ids[1]);
    panel()->ExecEditor = [](TfmEditBookmark& d) {
        EXPECT_EQ(d.trasf_id, 1);
        EXPECT_TRUE(d.edCite->isVisibleTo(&d));
        EXPECT_TRUE(d.chkExport->isVisibleTo(&d));
        d.edName->setText(u"Мой \"ксилофон\""_s);
        d.edComment->setPlainText(u"заметка"_s);
        // Combo index 4 is stored as prior 5. The double quotes typed into the name come back as
        // single quotes.
        d.cbPriority->setCurrentIndex(4);
        return true;
    };
    panel()->acAddToZakladki->trigger();
    ASSERT_EQ(bookmarksOf(ids[1]), 1);
    TBookmarkItem* r = nullptr;
    tree().ForEach([&](TBookmarkNode* n) {
        if (n->record && n->record->shlokaid == ids[1]) r = n->record;
    });
    EXPECT_EQ(r->name, u"Мой 'ксилофон'"_s);
    EXPECT_EQ(r->comment, u"заметка"_s);
    EXPECT_EQ(r->prior, 5);

    // The same article again in the same folder asks first: "Отмена" ends,
    // "Редактировать" edits the one there, "Добавить" goes on to the editor,
    // whose "Отмена" adds nothing either.
    int edited = 0;
    panel()->ExecEditor = [&](TfmEditBookmark& d) {
        ++edited;
        EXPECT_EQ(d.HostedBmk == r, edited == 1);
        return false;
    };
    // Cancel ends without opening the editor. Edit opens it on the existing record, so HostedBmk
    // equals r on the first call. Add opens it for a new bookmark, and its false return adds
    // nothing. That makes two editor calls and still one bookmark.
    for (const TDuplicateAnswer answer : {TDuplicateAnswer::Cancel, TDuplicateAnswer::Edit, TDuplicateAnswer::Add}) {
        panel()->AskDuplicate = [answer](TBookmarkItem&) { return answer; };
        panel()->acAddToZakladki->trigger();
    }
    EXPECT_EQ(edited, 2);
    EXPECT_EQ(bookmarksOf(ids[1]), 1);
}

// A change enables the save action and is written with no exit. spinUntil allows up to 20 s for
// the file to contain the name, after which the action is disabled again.
TEST_F(BookmarkUi, AChangeIsSavedAfterAFewSecondsWithoutExit) {
    const QString file = w.session->bookmarkFile();
    addBookmark(u"сохрани меня"_s, nullptr);
    panel()->Refresh();
    EXPECT_TRUE(panel()->acSaveZakl->isEnabled());
    EXPECT_TRUE(test::spinUntil([&] { return readAll(file).contains("сохрани меня"); }, 20000));
    EXPECT_FALSE(panel()->acSaveZakl->isEnabled());
}

// Each row gives the allowed actions, the held keys and the expected effect. With no keys the
// first allowed of move, copy, link wins. Shift requires move, Ctrl requires copy and Ctrl+Shift
// requires link; otherwise the result is IgnoreAction.
TEST(BookmarkDrop, TheStandardEffectRule) {
    const Qt::DropActions all = Qt::MoveAction | Qt::CopyAction | Qt::LinkAction;
    const struct {
        Qt::DropActions allowed;
        Qt::KeyboardModifiers keys;
        Qt::DropAction effect;
    } cases[] = {
        {all, Qt::NoModifier, Qt::MoveAction},
        {Qt::CopyAction | Qt::LinkAction, Qt::NoModifier, Qt::CopyAction},
        {Qt::LinkAction, Qt::NoModifier, Qt::LinkAction},
        {Qt::IgnoreAction, Qt::NoModifier, Qt::IgnoreAction},
        {all, Qt::ShiftModifier, Qt::MoveAction},
        {Qt::CopyAction, Qt::ShiftModifier, Qt::IgnoreAction},
        {all, Qt::ControlModifier, Qt::CopyAction},
        {Qt::MoveAction, Qt::ControlModifier, Qt::IgnoreAction},
        {all, Qt::ControlModifier | Qt::ShiftModifier, Qt::LinkAction},
        {Qt::CopyAction, Qt::ControlModifier | Qt::ShiftModifier, Qt::IgnoreAction},
    };
    // On failure the allowed set and the keys are printed as integers, so the failing row can be
    // identified.
    for (const auto& c : cases)
        EXPECT_EQ(TBookmarkPanel::DropEffect(c.allowed, c.keys), c.effect) << int(c.allowed) << " " << int(c.keys);
}

// A link dropped from another program onto a folder bookmarks the open
// article in that folder, and the source is told "copied".
TEST_F(BookmarkUi, ADropOfUriListFromOutsideAddsTheOpenArticleToTheFolderUnderThePointer) {
    TBookmarkNode* folder = addFolder(u"Сюда"_s, nullptr);
    // A second folder makes the pointer's position decide where the bookmark goes.
    addFolder(u"Не сюда"_s, nullptr);
    panel()->Refresh();
    // The window is sized and shown so visualRect gives a real position; a null point means the
    // folder row is not laid out.
    w.window->resize(1200, 800);
    w.window->show();
    w.window->FindAndOpen(ids[1]);
    QTreeView* tv = panel()->tvZakl;
    tv->expandAll();
    const QPoint at = tv->visualRect(panel()->model()->indexOf(folder)).center();
    ASSERT_FALSE(at.isNull());

    QMimeData data;
    data.setData(u"text/uri-list"_s, "https://example.org/page\r\n");
    // The enter event is answered with MoveAction, the first allowed action. The drop itself is
    // answered with CopyAction, and only the folder under the pointer gains the open article.
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tv->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::MoveAction);
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tv->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    ASSERT_EQ(folder->children.size(), 1u);
    EXPECT_EQ(folder->children[0]->record->shlokaid, ids[1]);

    // Something the tree does not take is refused.
    QMimeData other;
    // A format the tree does not take is refused already at drag enter.
    other.setData(u"application/octet-stream"_s, "x");
    QDragEnterEvent refused(at, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tv->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// Drags inside the tree: the selection moves into a folder, before a
// bookmark; a folder dropped onto its own descendant stays.
TEST_F(BookmarkUi, DragsInsideTheTreeMoveTheSelection) {
    TBookmarkNode* f = addFolder(u"Папка"_s, nullptr);
    TBookmarkNode* inner = addFolder(u"Внутри"_s, f);
    TBookmarkNode* loose = addBookmark(u"отдельно"_s, nullptr);
    panel()->Refresh();
    w.window->resize(1200, 800);
    w.window->show();
    QTreeView* tv = panel()->tvZakl;
    tv->expandAll();
    // Selects only the moved node, builds the model's own mime data for it, and drags it onto the
    // target's centre. The helper must report that the drag entered and ended as CopyAction.
    auto dropOn = [&](TBookmarkNode* moved, TBookmarkNode* target) {
        panel()->SelectNode(moved);
        tv->selectionModel()->select(panel()->model()->indexOf(moved), QItemSelectionModel::ClearAndSelect);
        const QPoint at = tv->visualRect(panel()->model()->indexOf(target)).center();
        std::unique_ptr<QMimeData> data(panel()->model()->mimeData({panel()->model()->indexOf(moved)}));
        ASSERT_TRUE(data);
        const test::DropOutcome d = test::dragAndDrop(tv->viewport(), at, *data, Qt::MoveAction | Qt::CopyAction);
        EXPECT_TRUE(d.entered);
        EXPECT_EQ(d.action, Qt::CopyAction);
    };
    // A bookmark dropped on a folder goes into it. A folder dropped onto its own descendant stays
    // under the root, and the descendant stays inside it.
    dropOn(loose, inner);
    EXPECT_EQ(loose->parent, inner);
    dropOn(f, inner);
    EXPECT_EQ(f->parent, tree().ZaklRootNode);
    EXPECT_EQ(inner->parent, f);
}

// The program's own drags dropped onto the tree: a result of the list goes
// into the folder of the bookmark under the pointer, a group of the result
// tree becomes a folder, a contents branch is copied.
TEST_F(BookmarkUi, DropsOfResultsAndContentsNodes) {
    TBookmarkNode* folder = addFolder(u"Папка"_s, nullptr);
    TBookmarkNode* inFolder = addBookmark(u"есть"_s, folder);
    TBookmarkNode* other = addFolder(u"Другая"_s, nullptr);
    panel()->Refresh();
    w.window->resize(1200, 800);
    w.window->show();
    QTreeView* tv = panel()->tvZakl;
    tv->expandAll();
    // Drops raw bytes in the given format onto the target's row and re-expands the tree, so the
    // next lookup of visualRect finds newly added rows.
    auto dropOn = [&](TBookmarkNode* target, const QString& format, const QByteArray& bytes) {
        const QPoint at = tv->visualRect(panel()->model()->indexOf(target)).center();
        ASSERT_FALSE(at.isNull());
        QMimeData data;
        data.setData(format, bytes);
        const test::DropOutcome d = test::dragAndDrop(tv->viewport(), at, data);
        EXPECT_TRUE(d.entered);
        EXPECT_TRUE(d.dropped);
        tv->expandAll();
    };

    TfrSearchFrame* s = w.window->frSearch;
    s->edSimpleSearch->setText(u"ксилофон"_s);
    s->SimpleSearch();
    ASSERT_GE(s->lbResults->count(), 2);
    s->lbResults->setCurrentRow(1);
    const TSearchListRow& row = s->model().listRows[1];
    // ResultDrag(false) carries the current list row. Dropped on a bookmark, it is appended to
    // that bookmark's folder as the second child, captioned as in the list.
    dropOn(inFolder, kResultsDragFormat, EncodeResultDrag(s->ResultDrag(false)));
    ASSERT_EQ(folder->children.size(), 2u);
    EXPECT_EQ(folder->children[1]->record->shlokaid, row.result->art_id);
    EXPECT_EQ(folder->children[1]->text(), row.caption());

    // With grouping on, ResultDrag(true) carries the current group. It becomes a folder with the
    // group's caption and one bookmark per child, in the group's order.
    s->btGrouping->setChecked(true);
    ASSERT_GT(s->tvResults->topLevelItemCount(), 0);
    QTreeWidgetItem* group = s->tvResults->topLevelItem(0);
    s->tvResults->setCurrentItem(group);
    dropOn(other, kResultsDragFormat, EncodeResultDrag(s->ResultDrag(true)));
    ASSERT_EQ(other->children.size(), 1u);
    TBookmarkNode* made = other->children[0].get();
    EXPECT_TRUE(made->IsFolder());
    EXPECT_EQ(made->text(), group->text(0));
    ASSERT_GT(group->childCount(), 0);
    ASSERT_EQ(int(made->children.size()), group->childCount());
    EXPECT_EQ(made->children[0]->text(), group->child(0)->text(0));

    const QChar sep(1);
    // Indentation with a tab nests "Глава" under "Раздел", and the text after the separator is the
    // article id, as the checks on the copy show. The branch is copied with its child.
    LoadContentsTree({u"Раздел"_s, u"\tГлава"_s + sep + QString::number(ids[0])}, w.session->soder,
                     w.session->records);
    const TContentsNode* section = w.session->soder.roots.back().get();
    dropOn(other, kContentsDragFormat, EncodeContentsDrag(w.session->soder, section));
    ASSERT_EQ(other->children.size(), 2u);
    TBookmarkNode* copied = other->children[1].get();
    EXPECT_EQ(copied->text(), u"Раздел"_s);
    ASSERT_EQ(copied->children.size(), 1u);
    EXPECT_EQ(copied->children[0]->record->shlokaid, ids[0]);

    // Damaged drag data adds nothing.
    const int nodes = tree().NodeCount();
    // Malformed drag data is still entered and dropped, but adds no node.
    dropOn(other, kResultsDragFormat, "\x01");
    EXPECT_EQ(tree().NodeCount(), nodes);
}

// The statistics window's search button opens the extended search over the
// books that have no bookmark in the branch.
TEST_F(BookmarkUi, StatisticsSearchChecksTheBooksWithoutBookmarks) {
    // The bookmark's book is the one in use; every other book of the extended search should be
    // checked.
    const int usedBook = addBookmark(u"есть"_s, nullptr)->record->idbook;
    QList<qint32> checked;
    // Reads the form into the dialog state, records the checked books and returns Rejected, so the
    // search itself is not run.
    w.window->searchUi->execAdvancedSearch = [&](TfmAdvancedSearch& d) {
        d.ReadFromForm();
        checked = d.state().checkedBookIds();
        return int(QDialog::Rejected);
    };
    std::unique_ptr<QDialog> d(panel()->SourceStatisticsDialog());
    ASSERT_TRUE(d);
    auto* bt = d->findChild<QPushButton*>(u"btSearchOtherSources"_s);
    ASSERT_TRUE(bt);
    bt->click();
    const TAdvancedSearchState& state = w.window->searchUi->advancedState;
    ASSERT_GE(state.bookCount(), 2);
    // Exactly one book, the bookmarked one, is left unchecked.
    EXPECT_EQ(checked.size(), state.bookCount() - 1);
    EXPECT_FALSE(checked.contains(usedBook));
}

// A damaged bookmark file: the reader is asked; "no" keeps the file byte for
// byte through the deferred save and the exit, "yes" starts a new tree that
// is written.
TEST(BookmarkLoad, AFailedLoadAsksBeforeTheFileIsEverWritten) {
    // Runs once per answer with a fresh fixture, so each case starts from the same damaged file.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        test::WindowFixture w;
        const QString file = w.session->bookmarkFile();
        // The XML ends without closing its elements, so loading it fails.
        const QByteArray damaged = "<?xml version=\"1.0\"?><ZvSearchBookmarksTree app=\"x\"><item name=\"a\" shlokaid=\"0\">";
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        w.answerYes = answer;
        // The window and session are dropped and restarted so the new start loads the damaged
        // file.
        w.window.reset();
        w.session.reset();
        w.start();
        w.window->AskQuestion = [&](const QString& q) {
            w.questions << q;
            return answer;
        };
        // Waits up to 5 s for the question; it must name the bookmark file.
        ASSERT_TRUE(test::spinUntil([&] { return !w.questions.isEmpty(); }, 5000));
        EXPECT_TRUE(w.questions[0].contains(u"zvsearch.xml"_s));
        AddBookmarkToBookmarks(w.session->bookmarks, w.session->articleLookup, u"новая"_s, nullptr, {}, 0, 1, 1, 1,
                               1, {});
        w.window->bookmarkPanel->Refresh();
        // A change plus a forced deferred save and a close give every chance to write. With "no"
        // the file must remain byte for byte the damaged one; with "yes" it holds the new
        // bookmark.
        w.window->bookmarkPanel->SaveIfPending();
        ASSERT_TRUE(w.window->close());
        if (answer)
            EXPECT_TRUE(readAll(file).contains("новая"));
        else
            EXPECT_EQ(readAll(file), damaged);
    }
}

}  // namespace
}  // namespace velmar::ui
