// The panel of the wiki's bookmark sets as the reader uses it: the list in
// the grid with its status colours, Space and "Выделить новые", the download
// into selfdata/ and the import into a category, a row dropped on the tree.
// The network is replaced by the panel's fetch hooks.

#include "bookmarks/bookmark_tree.h"
#include "bookmarks/drag_formats.h"
#include "ui/bookmark_panel.h"
#include "ui/bookmark_sets_panel.h"
#include "ui/ui_test_support.h"
#include "ui/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar::ui {
namespace {

// Builds one entry of the downloaded list: file name, description, author and date, each between
// begin/end markers. The fixture's four entries differ only in name and date string.
QString set(const QString& xml, const QString& dt) {
    return u"<!-- begin file --><!-- begin xmlname -->"_s + xml + u"<!-- end xmlname --><!-- begin xmldesc -->О "_s +
           xml + u"<!-- end xmldesc --><!-- begin xmlautor -->Editor<!-- end xmlautor --><!-- begin xmldate -->"_s +
           dt + u"<!-- end xmldate --><!-- end file -->"_s;
}

// Each downloaded set holds one top-level item named "Из набора", which is the folder name counted
// after an import.
const QByteArray kSetFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><zvsearch><item name=\"Из набора\" shlokaid=\"0\"/></zvsearch>";

class BookmarkSetsUi : public ::testing::Test {
protected:
    BookmarkSetsUi() {
        p = w.window->pnDownloadZaklSets;
        // old.xml is written into selfdata/ beforehand, so its row starts as "загружен".
        QDir().mkpath(w.home() + u"selfdata"_s);
        QFile old(w.home() + u"selfdata/old.xml"_s);
        old.open(QIODevice::WriteOnly);
        old.write(kSetFile);
        old.close();
        list = set(u"old.xml"_s, u"20200101000000"_s) + set(u"new.xml"_s, u"20260101000000"_s) +
               set(u"newer.xml"_s, u"20261201000000"_s) + set(u"missing.xml"_s, u"20250101000000"_s);
        // FetchList and FetchSet replace the network. The list is the fixture's fixed text. A set
        // fetch fails with a problem text for missing.xml; any other name is written with
        // kSetFile's bytes, and success needs every byte written.
        p->FetchList = [this](THttpClient&, const QString&, QString& text, QString&) {
            text = list;
            return true;
        };
        p->FetchSet = [](THttpClient&, const QString&, const QString& selfdata, const QString& name,
                      QString& problem) {
            if (name == u"missing.xml"_s) {
                problem = u"нет файла"_s;
                return false;
            }
            QFile f(selfdata + name);
            return f.open(QIODevice::WriteOnly) && f.write(kSetFile) == kSetFile.size();
        };
        p->ShowMessage = [this](const QString& m) { messages << m; };
        // The category prompt records the proposed name and answers with category. Yes/no
        // questions are recorded and answered no.
        p->AskCategory = [this](QString& name) {
            asked << name;
            name = category;
            return true;
        };
        p->AskYesNo = [this](const QString& text, const QString&) {
            asked << text;
            return false;
        };
    }
    // Fetches run until busy() is false; five seconds are allowed.
    void waitIdle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !p->busy(); }, 5000)); }
    int foldersNamed(const QString& name) {
        int n = 0;
        w.session->bookmarks.ForEach([&](TBookmarkNode* x) { n += x->IsFolder() && x->text() == name; });
        return n;
    }

    test::WindowFixture w;
    TBookmarkSetsPanel* p;
    QString list, category = u"Импорт"_s;
    QStringList messages, asked;
};

TEST_F(BookmarkSetsUi, TheListSelectionDownloadAndImport) {
    w.window->show();
    auto* button = w.window->findChild<QToolButton*>(u"btDownloadZaklSets"_s);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->toolTip(), u"Загрузить закладки из Энциклопедии Вельмар"_s);
    EXPECT_FALSE(p->isVisible());
    // Opening loads the list. Because new sets are offered, the button's tooltip changes to
    // announce them.
    button->click();
    waitIdle();
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(button->toolTip(), u"Доступны новые коллекции закладок из Энциклопедии Вельмар"_s);
    QTableWidget* g = p->StringGrid1;
    ASSERT_EQ(g->rowCount(), 4);
    // Not here first, newest first; the set in selfdata/ last.
    const QStringList files{g->item(0, 1)->text(), g->item(1, 1)->text(), g->item(2, 1)->text(),
                            g->item(3, 1)->text()};
    // Sets not yet in selfdata/ come first, newest date first, then the one already there.
    EXPECT_EQ(files, (QStringList{u"newer.xml"_s, u"new.xml"_s, u"missing.xml"_s, u"old.xml"_s}));
    EXPECT_EQ(g->item(3, 5)->text(), u"загружен"_s);
    EXPECT_EQ(g->item(0, 2)->background().color(), QColor(197, 255, 193));
    EXPECT_EQ(g->item(3, 2)->background().color(), QColor(Qt::white));
    EXPECT_TRUE(p->btSelectNew->isVisible());
    // Download stays disabled until some row is selected.
    EXPECT_FALSE(p->btDownload->isEnabled());

    // Nothing selected: told so.
    p->DownloadSelected();
    EXPECT_EQ(messages.value(0), u"Нет выделенных закладок!"_s);

    // Space twice on a row: unselected again, the cursor two rows down.
    g->setFocus();
    g->setCurrentCell(0, 1);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_TRUE(g->item(0, 1)->font().bold());
    EXPECT_TRUE(p->btDownload->isEnabled());
    g->setCurrentCell(0, 1);
    QTest::keyClick(g, Qt::Key_Space);
    EXPECT_EQ(g->currentRow(), 1);
    EXPECT_FALSE(p->btDownload->isEnabled());

    // Every new set, then the download: the missing one is reported, the
    // others go into the category "Импорт".
    p->btSelectNew->click();
    // "Выделить новые" selects rows 0 to 2, the three not in selfdata/.
    EXPECT_EQ(p->sets().SelectedRows(), (std::vector<int>{0, 1, 2}));
    messages.clear();
    p->btDownload->click();
    waitIdle();
    EXPECT_TRUE(QFile::exists(w.home() + u"selfdata/newer.xml"_s));
    EXPECT_FALSE(QFile::exists(w.home() + u"selfdata/missing.xml"_s));
    // The missing set is reported first and the summary comes last. The two fetched sets each add
    // a "Из набора" folder under one "Импорт", while the missing row stays "не загружен".
    ASSERT_GE(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains(u"missing.xml"_s)) << messages[0].toStdString();
    EXPECT_EQ(messages.last(), u"Выделенные закладки загружены в категорию Импорт"_s);
    EXPECT_EQ(foldersNamed(u"Импорт"_s), 1);
    EXPECT_EQ(foldersNamed(u"Из набора"_s), 2);
    EXPECT_EQ(g->item(0, 5)->text(), u"загружен"_s);
    EXPECT_EQ(g->item(2, 5)->text(), u"не загружен"_s);
    // Every row asked for is done with: the button waits for a new selection.
    EXPECT_FALSE(p->btDownload->isEnabled());
    EXPECT_FALSE(g->item(2, 1)->font().bold());

    // Again into the same category: "no" to a second one adds to it.
    g->setCurrentCell(1, 1);
    p->ToggleCurrentRow();
    p->btDownload->click();
    waitIdle();
    EXPECT_TRUE(asked.last().startsWith(u"Категория \"Импорт\" уже существует"_s)) << asked.last().toStdString();
    EXPECT_EQ(foldersNamed(u"Импорт"_s), 1);
    EXPECT_EQ(foldersNamed(u"Из набора"_s), 3);
}

TEST_F(BookmarkSetsUi, ARowDroppedOnTheTreeGoesIntoTheFolderUnderThePointer) {
    TBookmarkNode* folder = AddCategoryToBookmarks(w.session->bookmarks, u"Сюда"_s, nullptr, 1);
    w.window->bookmarkPanel->Refresh();
    w.window->show();
    // OpenPanel loads the list so the dropped file name matches a row in the grid.
    p->OpenPanel();
    waitIdle();
    QTreeView* tv = w.window->bookmarkPanel->tvZakl;
    tv->expandAll();
    const QPoint at = tv->visualRect(w.window->bookmarkPanel->model()->indexOf(folder)).center();
    ASSERT_FALSE(at.isNull());
    // The point must fall inside the viewport, or the synthetic drag would land outside the tree.
    ASSERT_TRUE(tv->viewport()->rect().contains(at)) << at.x() << "," << at.y();
    QMimeData data;
    // The payload is just the set's file name. The drop downloads that set and imports it into the
    // folder under the pointer, marks the record as imported and sets the row to "загружен".
    data.setData(kBookmarkSetDragFormat, "new.xml");
    const test::DropOutcome d = test::dragAndDrop(tv->viewport(), at, data);
    EXPECT_TRUE(d.entered);
    EXPECT_TRUE(d.dropped);
    waitIdle();
    ASSERT_EQ(folder->children.size(), 1u);
    EXPECT_EQ(folder->children[0]->text(), u"Из набора"_s);
    EXPECT_TRUE(folder->children[0]->record->isimport);
    int row = -1;
    for (int r = 0; r < p->StringGrid1->rowCount(); ++r)
        if (p->StringGrid1->item(r, 1)->text() == u"new.xml"_s) row = r;
    ASSERT_GE(row, 0);
    EXPECT_EQ(p->StringGrid1->item(row, 5)->text(), u"загружен"_s);
}

}  // namespace
}  // namespace velmar::ui
