// The bookmark-set panel against the test wiki with the tasks' own work (no
// hooks): the list (kind 7) fills the grid, the selected sets (kind 6) arrive
// in selfdata/ byte for byte through the task's client, the set the server
// lists but does not hold is told, and the others are imported.

#include "../ui_test_support.h"
#include "../window_fixture.h"
#include "common/qstring_printer.h"
#include "network_support.h"
#include "sync/task_manager.h"
#include "ui/bookmark_sets_panel.h"

#include <QFile>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

TEST(BookmarkSetsWindow, TheListAndTheSetsComeThroughTheTasks) {
    const QString server = test::wikiUrl();
    ASSERT_FALSE(server.isEmpty()) << "the test wiki is not running (fixture wiki_start)";
    test::WindowFixture f({u"WikiServer="_s + server});
    ui::TBookmarkSetsPanel* p = f.window->pnDownloadZaklSets;
    p->AskCategory = [](QString& name) {
        name = u"Импорт"_s;
        return true;
    };
    p->OpenPanel();
    ASSERT_TRUE(p->busy());
    ASSERT_TRUE(test::spinUntil([&] { return !p->busy(); }));
    ASSERT_EQ(p->StringGrid1->rowCount(), 3) << f.messages.join(u'\n').toStdString();
    EXPECT_EQ(p->StringGrid1->item(0, 1)->text(), u"Набор_стихов.xml"_s);

    p->SelectNew();
    p->DownloadSelected();
    ASSERT_TRUE(test::spinUntil([&] { return !p->busy(); }, 30000));
    const QString seeds = QStringLiteral(VELMAR_WIKI_DIR) + u"/sets-seed/"_s;
    for (const QString& name : {u"Набор_стихов.xml"_s, u"Letters-set.xml"_s}) {
        const QByteArray original = test::fileBytes(seeds + name);
        ASSERT_FALSE(original.isEmpty()) << name.toStdString();
        EXPECT_EQ(test::fileBytes(f.session->folders.selfdata() + name), original) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(f.session->folders.selfdata() + u"Missing-set.xml"_s));
    ASSERT_EQ(f.messages.size(), 2) << f.messages.join(u'\n').toStdString();
    EXPECT_TRUE(f.messages[0].startsWith(u"Не удалось загрузить наборы закладок:\nMissing-set.xml: "_s))
        << f.messages[0].toStdString();
    EXPECT_EQ(f.messages[1], u"Выделенные закладки загружены в категорию Импорт"_s);
    int imported = 0;
    f.session->bookmarks.ForEach([&](TBookmarkNode* n) { imported += n->IsFolder() && n->text() == u"Импорт"_s; });
    EXPECT_EQ(imported, 1);
    EXPECT_EQ(f.session->tasks->ProcessCount1(), 0);
}

}  // namespace
