// Bookmark sets published on the wiki: the list page, the status and order
// of the sets, the selection keys, the download into selfdata/ and the
// import into the bookmark tree.

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_ops.h"
#include "bookmarks/bookmark_tree.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "sync/bookmark_sets.h"
#include "sync/url_encoding.h"
#include "fake_http_client.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

// Builds one entry of the wiki list page. Each field sits between the begin and end comment
// markers the parser looks for, and the entry ends with a newline.
QString set(const QString& xml, const QString& descr, const QString& autor, const QString& dt) {
    return u"<!-- begin file --><!-- begin xmlname -->"_s + xml + u"<!-- end xmlname --><!-- begin xmldesc -->"_s +
           descr + u"<!-- end xmldesc --><!-- begin xmlautor -->"_s + autor +
           u"<!-- end xmlautor --><!-- begin xmldate -->"_s + dt + u"<!-- end xmldate --><!-- end file -->\n"_s;
}

// ASSERT in a void helper stops only the helper, not the calling test.
void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The parser must take each field only from within its own begin file…end file span. The second
// entry has no author, and the cut last entry keeps its name but has an empty date. Description
// text is kept raw, with & and angle brackets.
TEST(BookmarkSets, TheListPageGivesTheSetsAndOnlyTheirOwnFields) {
    const QString page = u"<html>"_s + set(u"a.xml"_s, u"Первый & <второй>"_s, u"Иван"_s, u"20261201120000"_s) +
                         // the second set has no author: the next set's one is not taken
                         u"<!-- begin file --><!-- begin xmlname -->b.xml<!-- end xmlname --><!-- end file -->"_s +
                         set(u"c.xml"_s, QString(), u"Пётр"_s, u"20250101000000"_s) +
                         // a cut list: the last set keeps what it has
                         u"<!-- begin file --><!-- begin xmlname -->d.xml<!-- end xmlname --><!-- begin xmld"_s;
    const std::vector<TZaklInfo> sets = ParseBookmarkSetList(page);
    ASSERT_EQ(sets.size(), 4u);
    EXPECT_EQ(sets[0].xml, u"a.xml"_s);
    EXPECT_EQ(sets[0].descr, u"Первый & <второй>"_s);
    EXPECT_EQ(sets[0].autor, u"Иван"_s);
    EXPECT_EQ(sets[0].dt, u"20261201120000"_s);
    EXPECT_EQ(sets[1].xml, u"b.xml"_s);
    EXPECT_TRUE(sets[1].autor.isEmpty());
    EXPECT_EQ(sets[2].autor, u"Пётр"_s);
    EXPECT_EQ(sets[3].xml, u"d.xml"_s);
    EXPECT_TRUE(sets[3].dt.isEmpty());
    // A page with no markers gives an empty list.
    EXPECT_TRUE(ParseBookmarkSetList(u"<html>нет наборов</html>"_s).empty());
}

// Exactly 14 digits are read by position as year, month, day, hour, minute and second. A wrong
// length, separators, an out-of-range month or a day the year does not have all give an invalid
// QDateTime.
TEST(BookmarkSets, CompactDatesReadByPosition) {
    struct Case {
        const char* dt;
        const char* expected;  // "" for invalid
    } cases[] = {
        {"20261213094501", "13.12.2026 09:45:01"},
        {"20260229000000", ""},  // no 29 February in 2026
        {"2026121309450", ""},   // one digit short
        {"2026-12-13 09:45", ""},
        {"20261313000000", ""},  // month 13
        {"", ""},
    };
    for (const Case& c : cases) {
        const QDateTime d = MysqlDateToDateTime(QString::fromLatin1(c.dt));
        // An invalid result is mapped to an empty string so it can be compared with the "" cases.
        EXPECT_EQ(d.isValid() ? d.toString(u"dd.MM.yyyy HH:mm:ss"_s) : QString(), QString::fromLatin1(c.expected))
            << c.dt;
    }
}

// ReadList returns how many listed sets are missing from selfdata: 3 here, counting ../escape.xml,
// which is not found there. Missing sets come first, then loaded ones, each group newest first by
// its compact date.
TEST(BookmarkSets, SetsNotOnThisComputerComeFirstNewestFirstAndSpaceToggles) {
    QTemporaryDir home;
    const QString selfdata = home.filePath(u"selfdata"_s);
    QDir().mkpath(selfdata);
    touch(selfdata + u"/old-loaded.xml"_s);
    touch(selfdata + u"/new-loaded.xml"_s);
    const QString page = set(u"old-loaded.xml"_s, {}, {}, u"20200101000000"_s) +
                         set(u"old-fresh.xml"_s, {}, {}, u"20210101000000"_s) +
                         set(u"new-loaded.xml"_s, {}, {}, u"20260101000000"_s) +
                         set(u"new-fresh.xml"_s, {}, {}, u"20250101000000"_s) +
                         set(u"../escape.xml"_s, {}, {}, u"20190101000000"_s);
    TBookmarkSets sets;
    EXPECT_EQ(sets.ReadList(page, selfdata), 3);
    QStringList order;
    for (const TZaklInfo& z : sets.zakls) order << z.xml;
    EXPECT_EQ(order, (QStringList{u"new-fresh.xml"_s, u"old-fresh.xml"_s, u"../escape.xml"_s, u"new-loaded.xml"_s,
                                  u"old-loaded.xml"_s}));
    EXPECT_EQ(sets.StatusText(0), u"не загружен"_s);
    EXPECT_EQ(sets.StatusText(3), u"загружен"_s);

    EXPECT_FALSE(sets.AnySelected());
    // Toggle flips one row, so a second call clears it again.
    sets.Toggle(1);
    EXPECT_EQ(sets.SelectedRows(), std::vector<int>{1});
    sets.Toggle(1);
    EXPECT_FALSE(sets.AnySelected());
    // SelectNew selects exactly the not-loaded rows, 0 to 2.
    sets.SelectNew();
    EXPECT_EQ(sets.SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sets.StatusText(0), u"не загружен"_s);  // a selected row keeps its status text
    // MarkLoaded finds the row by file name, changes its status and drops it from the selection.
    sets.MarkLoaded(u"new-fresh.xml"_s);
    EXPECT_EQ(sets.SelectedRows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(sets.StatusText(0), u"загружен"_s);
}

// A download first asks the API's imageinfo for the file's URL. The answer is a path on the
// server, which is joined to the server address for the second request.
TEST(BookmarkSets, DownloadGoesIntoSelfdataAndAnUnsafeNameFetchesNothing) {
    QTemporaryDir home;
    const QString selfdata = home.filePath(u"selfdata"_s);
    const QString server = u"http://wiki.test"_s;
    auto web = std::make_shared<test::FakeWeb>();
    // The fake answers by exact URL, so this key must be encoded the same way DownloadBookmarkSet
    // builds its query.
    const QString query = EncodeURL(server + u"/api.php?action=query&prop=imageinfo&iiprop=url&format=xml&titles="_s +
                                    EncodeURLComponent(u"File:set1.xml"_s));
    web->answers.insert(query, test::answer(200, "<api><query><pages><page><imageinfo>"
                                                 "<ii url=\"/images/1/12/Set1.xml\"/></imageinfo></page></pages></query></api>",
                                            u"text/xml"_s));
    web->answers.insert(server + u"/images/1/12/Set1.xml"_s,
                        test::answer(200, "<?xml version=\"1.0\"?><zvsearch/>", u"application/xml"_s));
    test::FakeHttpClient client(web);
    QString problem;
    ASSERT_TRUE(DownloadBookmarkSet(client, server, selfdata, u"set1.xml"_s, &problem)) << problem.toStdString();
    EXPECT_EQ(readFileBytes(selfdata + u"/set1.xml"_s), QByteArray("<?xml version=\"1.0\"?><zvsearch/>"));

    // A damaged document never replaces the set that is there.
    web->answers.insert(server + u"/images/1/12/Set1.xml"_s,
                        test::answer(200, "<?xml version=\"1.0\"?><zvsearch><item", u"application/xml"_s));
    // The XML is cut off, so the call fails, names the file in problem, keeps the old copy and
    // leaves no other file in selfdata.
    EXPECT_FALSE(DownloadBookmarkSet(client, server, selfdata, u"set1.xml"_s, &problem));
    EXPECT_TRUE(problem.contains(u"set1.xml"_s)) << problem.toStdString();
    EXPECT_EQ(readFileBytes(selfdata + u"/set1.xml"_s), QByteArray("<?xml version=\"1.0\"?><zvsearch/>"));
    EXPECT_EQ(QDir(selfdata).entryList(QDir::Files), QStringList{u"set1.xml"_s});

    // Clearing the log lets the next check prove that the bad names are refused before any request
    // is made.
    web->requests.clear();
    // A parent reference, a subfolder, ".." alone and an empty name are all refused.
    for (const QString& bad : {u"../set1.xml"_s, u"a/b.xml"_s, u".."_s, QString()}) {
        EXPECT_FALSE(DownloadBookmarkSet(client, server, selfdata, bad, &problem)) << bad.toStdString();
    }
    EXPECT_TRUE(web->requests.isEmpty());
    EXPECT_FALSE(QFile::exists(home.filePath(u"set1.xml"_s)));

    // No list page: a failure with a reason, never an empty list.
    QString text;
    // The fake has no answer for the list page, so the fetch must fail and give a reason.
    EXPECT_FALSE(FetchBookmarkSetList(client, server, text, &problem));
    EXPECT_FALSE(problem.isEmpty());
}

// With the root folder in use, FindImportCategory must find a category placed under it by name,
// and return nullptr for a name that is absent.
TEST(BookmarkSets, ImportFindsTheCategoryUnderTheRootFolderAndADamagedSetAddsNothing) {
    QTemporaryDir home;
    TBookmarkRecords records;
    TBookmarkTree tree(records);
    tree.SetUseZaklRoot(true);
    TNoArticles none;
    TBookmarkNode* existing = AddCategoryToBookmarks(tree, u"Импорт"_s, nullptr, 1);
    EXPECT_EQ(FindImportCategory(tree, u"Импорт"_s), existing);
    EXPECT_EQ(FindImportCategory(tree, u"Другое"_s), nullptr);

    const QString good = home.filePath(u"good.xml"_s);
    touch(good, "<?xml version=\"1.0\" encoding=\"utf-8\"?><zvsearch>"
                "<item name=\"Набор\" shlokaid=\"0\"><item name=\"Стих\" shlokaid=\"17\"/></item></zvsearch>");
    // The count is the number of items added: the set node plus its one verse.
    EXPECT_EQ(ImportBookmarkSet(tree, good, existing, none, false), 2);
    ASSERT_EQ(existing->children.size(), 1u);
    EXPECT_EQ(existing->children[0]->text(), u"Набор"_s);
    // Importing into a named category does not set isimport.
    EXPECT_FALSE(existing->children[0]->record->isimport);

    // A single set dropped on the tree is marked as imported.
    EXPECT_EQ(ImportBookmarkSet(tree, good, nullptr, none, true), 2);
    EXPECT_TRUE(tree.ZaklRootNode->children.back()->record->isimport);

    // The node count is taken so the damaged import can be shown to add no node before it throws.
    const int nodes = tree.NodeCount();
    const QString damaged = home.filePath(u"damaged.xml"_s);
    touch(damaged, "<?xml version=\"1.0\"?><zvsearch><item name=\"A\" shlokaid=\"0\"><item name=\"B\"");
    EXPECT_THROW(ImportBookmarkSet(tree, damaged, existing, none, false), EVelmarError);
    EXPECT_EQ(tree.NodeCount(), nodes);
    EXPECT_THROW(ImportBookmarkSet(tree, home.filePath(u"missing.xml"_s), existing, none, false), EVelmarError);
}

TEST(BookmarkSets, TheCollectionsFileSkipsEntriesThatDoNotRead) {
    QTemporaryDir home;
    const QString file = home.filePath(u"bcolls.txt"_s);
    // The list holds name/date pairs. The pair with an unreadable date is skipped, a date without
    // a time still reads, and the trailing name with no date is dropped.
    saveStringList({u"a.xml"_s, u"13.12.2026 9:45:00"_s, u"b.xml"_s, u"not a date"_s, u"c.xml"_s, u"01.01.2025"_s,
                    u"odd.xml"_s},
                   file);
    const std::vector<TWikiBookmarkCollection> list = LoadWikiBookmarkCollections(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fname, u"a.xml"_s);
    EXPECT_EQ(list[1].fname, u"c.xml"_s);
    // A missing file gives an empty list.
    EXPECT_TRUE(LoadWikiBookmarkCollections(home.filePath(u"none.txt"_s)).empty());
}

}  // namespace
}  // namespace velmar
