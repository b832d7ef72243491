/*
 * Exercises the bookmark tree operations and their exporters on small trees built in memory:
 * sorting, moving and dragging nodes, cut, copy and paste through a clipboard file, deletion, the
 * optional root folder, adding bookmarks from articles and search results, statistics, filtering,
 * the per-article HTML section, browser and XBEL export and import, self comments read from disk,
 * and the deferred-save timer. Each test builds a fresh Fixture, whose tree shares its record pool
 * and whose article table gives every id from 1 to 200 a title, a book id % 3 + 1 and an order
 * equal to the id. Most results are checked through Fixture::shape, which flattens a branch into
 * one caption string.
 */
#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_file.h"
#include "bookmarks/bookmark_ops.h"
#include "bookmarks/bookmark_xml.h"
#include "bookmarks/deferred_save.h"
#include "common/errors.h"
#include "common/qstring_printer.h"
#include "common/text_file.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace velmar {
namespace {

// A small tree built by hand; shape() shows it as "F(a,G(b)),H" (the
// children of the root folder when it is used).
struct Fixture {
    // The pool that owns the records; the tree is constructed over it, so it has to be declared
    // before tree, since members initialise in declaration order.
    TBookmarkRecords records;
    TBookmarkTree tree{records};
    TTableArticles articles;

    // Titles are "Статья_<id>"; the book id % 3 + 1 always falls in 1..3, each of which is named
    // in books, so article 3 lies in book 1 and article 5 in book 3.
    Fixture() {
        for (int id = 1; id <= 200; ++id)
            articles.articles.insert(id, {u"Статья_"_s + QString::number(id), id % 3 + 1, id});
        articles.books = {{1, u"Первая"_s}, {2, u"Вторая"_s}, {3, u"Третья"_s}};
    }

    // A null parent is passed on as it is; the tests show such a folder ending up under the
    // default parent, the same as a bookmark.
    TBookmarkNode* folder(TBookmarkNode* parent, const QString& name, int prior = 1) {
        TBookmarkNode* n = AddCategoryToBookmarks(tree, name, parent, prior);
        return n;
    }
    // Gives the record the same book and order as the article table would (id 7 gives book 2,
    // order 7) and hangs it under parent, or under the default parent when parent is null.
    TBookmarkNode* bookmark(TBookmarkNode* parent, const QString& name, int id, int prior = 1) {
        TBookmarkItem* r = records.Create();
        r->name = name;
        r->shlokaid = id;
        r->idbook = id % 3 + 1;
        r->idorder = id;
        r->prior = prior;
        return tree.AddNode(parent ? parent : tree.DefaultParent(), r);
    }
    // "name(children) name" of the top level (or below the root folder).
    QString shape(const TBookmarkNode* parent = nullptr) const {
        // A node with children shows them in parentheses, so folder F holding a and folder G,
        // which holds b, reads "F(a,G(b))". An empty folder shows only its caption, the same as a
        // bookmark.
        const auto& list = tree.ChildrenOf(parent ? parent : tree.DefaultParent());
        QStringList parts;
        for (const auto& c : list) {
            QString s = c->text();
            if (!c->children.empty()) s += u'(' + shape(c.get()) + u')';
            parts << s;
        }
        return parts.join(u',');
    }
};

TZvParameters server() {
    TZvParameters p;
    p.WikiServer = u"http://w/"_s;
    return p;
}

// Alphabet order follows UTF-16 code units: Б and Я come before а and х, and ё comes after them
// all because it lies outside the main Cyrillic block. In the priority cases, the equal priorities
// of а, Б and х keep their insertion order.
TEST(BookmarkOps, SortRulesOneLevelAndRecursive) {
    struct Case {
        const char* label;
        TSortRule rule;
        bool recursive;
        const char* expected;
    } cases[] = {
        {"alphabet: code units, capitals before small letters, Я before ё, Б before а", TSortRule::Alphabet, false,
         "Б,Я,а,х,ё(у,т)"},
        {"alphabet recursive sorts inside folders", TSortRule::Alphabet, true, "Б,Я,а,х,ё(т,у)"},
        {"by book: folders (book 0) first, then book and order", TSortRule::ByBook, false, "ё(у,т),Б,Я,х,а"},
        {"priority descending 3,7,1 gives 7,3,1", TSortRule::PriorityDesc, false, "Я,ё(у,т),а,Б,х"},
        {"priority ascending 3,7,1 gives 1,3,7", TSortRule::PriorityAsc, false, "а,Б,х,ё(у,т),Я"},
        {"priority ascending recursive", TSortRule::PriorityAsc, true, "а,Б,х,ё(т,у),Я"},
    };
    // Every case rebuilds the same tree: four bookmarks and folder ё at the top level, with ё
    // holding у (priority 5) and then т (priority 2).
    for (const Case& c : cases) {
        Fixture f;
        // id: book = id % 3 + 1.
        f.bookmark(nullptr, u"а"_s, 5, 1);   // book 3, order 5
        f.bookmark(nullptr, u"Я"_s, 6, 7);   // book 1, order 6
        TBookmarkNode* yo = f.folder(nullptr, u"ё"_s, 3);
        f.bookmark(yo, u"у"_s, 7, 5);
        f.bookmark(yo, u"т"_s, 9, 2);
        f.bookmark(nullptr, u"Б"_s, 3, 1);   // book 1, order 3
        f.bookmark(nullptr, u"х"_s, 4, 1);   // book 2, order 4
        // A null branch sorts the top level. Without recursion, ё keeps у before т; with
        // recursion, ё's children are sorted by the same rule, so т comes first both
        // alphabetically and by ascending priority. By book, Б (book 1, order 3) precedes Я (book
        // 1, order 6), then х (book 2) and а (book 3).
        SortBranch(f.tree, nullptr, c.rule, c.recursive);
        EXPECT_EQ(f.shape(), QString::fromUtf8(c.expected)) << c.label;
    }
}

// With the root folder on, F and H are children of the root folder, so lifting F a level is
// refused just as lifting the root folder itself is.
TEST(BookmarkOps, MovesAndTheirRefusals) {
    Fixture f;
    f.tree.SetUseZaklRoot(true);
    TBookmarkNode* F = f.folder(nullptr, u"F"_s);
    TBookmarkNode* a = f.bookmark(F, u"a"_s, 1);
    TBookmarkNode* G = f.folder(F, u"G"_s);
    TBookmarkNode* b = f.bookmark(G, u"b"_s, 2);
    TBookmarkNode* H = f.folder(nullptr, u"H"_s);
    ASSERT_EQ(f.shape(), u"F(a,G(b)),H"_s);

    EXPECT_FALSE(MoveUp(f.tree, a)) << "first child";
    EXPECT_FALSE(MoveDown(f.tree, H)) << "last child";
    EXPECT_FALSE(MoveLevelUp(f.tree, F)) << "top level under the root folder";
    EXPECT_FALSE(MoveLevelUp(f.tree, f.tree.ZaklRootNode));
    EXPECT_TRUE(MoveDown(f.tree, a));
    EXPECT_EQ(f.shape(), u"F(G(b),a),H"_s);
    // b leaves G and is placed in F just before its old parent.
    EXPECT_TRUE(MoveLevelUp(f.tree, b));
    EXPECT_EQ(f.shape(), u"F(b,G,a),H"_s);

    // Drags: onto itself or a descendant nothing happens for that node.
    EXPECT_EQ(DropNodes(f.tree, {F}, G), 0);
    EXPECT_EQ(DropNodes(f.tree, {F}, F), 0);
    EXPECT_EQ(f.shape(), u"F(b,G,a),H"_s);
    // Onto a bookmark: before it; onto a folder: its last child; none: the root folder.
    EXPECT_EQ(DropNodes(f.tree, {H, G}, a), 2);
    // Both dragged nodes keep the order they were given in, and H has left the top level, which
    // now holds only F.
    EXPECT_EQ(f.shape(), u"F(b,H,G,a)"_s);
    EXPECT_EQ(DropNodes(f.tree, {b}, H), 1);
    // A null target appends the node at the end of the root folder.
    EXPECT_EQ(DropNodes(f.tree, {G}, nullptr), 1);
    EXPECT_EQ(f.shape(), u"F(H(b),a),G"_s);
    // A folder dragged with its own child: the child stays inside.
    EXPECT_EQ(DropNodes(f.tree, {b, H}, G), 1);
    // The count is 1: H moves with b inside it, and b is not moved or counted on its own.
    EXPECT_EQ(f.shape(), u"F(a),G(H(b))"_s);
}

TEST(BookmarkOps, CutPasteRefusalsAndClipboardRules) {
    QTemporaryDir dir;
    // Nothing has been copied into this clipboard yet, so the first paste reports Empty.
    const QString clip = ClipboardFile(dir.path() + u'/');
    Fixture f;
    f.tree.SetUseZaklRoot(true);
    TBookmarkNode* F = f.folder(nullptr, u"F"_s);
    TBookmarkNode* G = f.folder(F, u"G"_s);
    f.bookmark(G, u"b"_s, 2);
    TBookmarkNode* H = f.folder(nullptr, u"H"_s);

    // With no clipboard contents, the paste leaves the tree as it is.
    EXPECT_EQ(PasteBranch(f.tree, H, clip, f.articles), TPasteResult::Empty);

    // Copy pastes many times; the clipboard stays.
    CopyBranch(f.tree, G, clip, f.articles, false);
    EXPECT_EQ(PasteBranch(f.tree, H, clip, f.articles), TPasteResult::Pasted);
    EXPECT_EQ(PasteBranch(f.tree, H, clip, f.articles), TPasteResult::Pasted);
    EXPECT_EQ(f.shape(), u"F(G(b)),H(G(b),G(b))"_s);

    // Cut: pasting into the cut node or below it is refused and changes nothing.
    CopyBranch(f.tree, F, clip, f.articles, true);
    EXPECT_EQ(PasteBranch(f.tree, F, clip, f.articles), TPasteResult::Refused);
    EXPECT_EQ(PasteBranch(f.tree, G, clip, f.articles), TPasteResult::Refused);
    EXPECT_EQ(f.shape(), u"F(G(b)),H(G(b),G(b))"_s);
    // The first paste elsewhere moves it; the next one only copies.
    EXPECT_EQ(PasteBranch(f.tree, H, clip, f.articles), TPasteResult::Pasted);
    EXPECT_EQ(f.shape(), u"H(G(b),G(b),F(G(b)))"_s);
    // The clipboard still holds F, so a paste to a null target adds a second F to the root folder.
    EXPECT_EQ(PasteBranch(f.tree, nullptr, clip, f.articles), TPasteResult::Pasted);
    EXPECT_EQ(f.shape(), u"H(G(b),G(b),F(G(b))),F(G(b))"_s);

    // A cut mark goes with its node when that is deleted.
    TBookmarkNode* last = f.tree.ZaklRootNode->children.back().get();
    CopyBranch(f.tree, last->children.front().get(), clip, f.articles, true);
    f.tree.DeleteNode(last);
    EXPECT_EQ(f.tree.node2cut, nullptr);
    EXPECT_FALSE(f.tree.need2cut);
}

// The list names F twice and also names a and G, which lie inside F; each node is still removed
// only once.
TEST(BookmarkOps, DeletingFolderAndDescendantDeletesEachOnceAndKeepsRecords) {
    Fixture f;
    TBookmarkNode* F = f.folder(nullptr, u"F"_s);
    TBookmarkNode* a = f.bookmark(F, u"a"_s, 1);
    TBookmarkNode* G = f.folder(F, u"G"_s);
    f.bookmark(nullptr, u"d"_s, 4);
    TBookmarkItem* ra = a->record;
    const int uid = ra->uid;
    // The pool's live list shrinks by exactly three (F, a and G), while d stays.
    const size_t live = f.records.bmks.size();
    f.tree.DeleteNodes({a, F, G, F});
    EXPECT_EQ(f.shape(), u"d"_s);
    EXPECT_EQ(f.records.bmks.size(), live - 3);
    // The record lives on, detached and marked, for pages that still link to it.
    EXPECT_TRUE(ra->deleted);
    EXPECT_EQ(ra->assigned, nullptr);
    EXPECT_EQ(ra->uid, uid);
    EXPECT_EQ(f.tree.FindBookmarkByUID(uid), nullptr);
    EXPECT_EQ(f.tree.FindBookmarkByUID(uid, {ra}), ra);
}

// Turning the root folder on wraps the existing top-level nodes into a single node with shlokaid
// -1000 and the caption "закладки". Turning it off unwraps them again, and the node count of 2
// shows that the root folder is then neither kept nor counted.
TEST(BookmarkOps, RootFolderRestructuring) {
    Fixture f;
    f.folder(nullptr, u"F"_s);
    f.bookmark(nullptr, u"a"_s, 1);
    f.tree.SetUseZaklRoot(true);
    ASSERT_NE(f.tree.ZaklRootNode, nullptr);
    EXPECT_EQ(f.tree.roots.size(), 1u);
    EXPECT_EQ(f.tree.ZaklRootNode->text(), u"закладки"_s);
    EXPECT_EQ(f.tree.ZaklRootNode->record->shlokaid, -1000);
    EXPECT_EQ(f.shape(), u"F,a"_s);
    f.tree.SetUseZaklRoot(false);
    EXPECT_EQ(f.tree.ZaklRootNode, nullptr);
    EXPECT_EQ(f.shape(), u"F,a"_s);
    EXPECT_EQ(f.tree.NodeCount(), 2);
}

TEST(BookmarkOps, AddBookmarkTargetFolderAndDuplicateAnswers) {
    Fixture f;
    f.tree.SetUseZaklRoot(true);
    TBookmarkNode* F = f.folder(nullptr, u"F"_s);
    TBookmarkNode* a = f.bookmark(F, u"a"_s, 1);
    TBookmarkNode* G = f.folder(nullptr, u"G"_s);

    int asked = 0;
    // answer(x) builds a duplicate handler that returns x and counts each question in asked, which
    // it captures by reference.
    auto answer = [&](TDuplicateAnswer ans) {
        return [&asked, ans](TBookmarkItem&) {
            ++asked;
            return ans;
        };
    };
    // Under a bookmark node: into its folder; the same article there asks.
    TAddOutcome o = AddBookmarkAction(f.tree, f.articles, a, 1, u"выделение"_s, answer(TDuplicateAnswer::Cancel), {});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(o.added, nullptr);
    o = AddBookmarkAction(f.tree, f.articles, a, 1, QString(), answer(TDuplicateAnswer::Edit), {});
    EXPECT_EQ(o.toEdit, a->record);
    // The new bookmark takes its name from the article title and its book from the table, since 1
    // % 3 + 1 gives 2.
    o = AddBookmarkAction(f.tree, f.articles, a, 1, u"выделение"_s, answer(TDuplicateAnswer::Add), {});
    ASSERT_NE(o.added, nullptr);
    EXPECT_EQ(o.added->parent, F);
    EXPECT_EQ(o.added->record->cite, u"выделение"_s);
    EXPECT_EQ(o.added->record->name, u"Статья_1"_s);
    EXPECT_EQ(o.added->record->idbook, 2);
    // Another folder does not ask; no node goes into the root folder.
    asked = 0;
    EXPECT_EQ(AddBookmarkAction(f.tree, f.articles, G, 1, {}, answer(TDuplicateAnswer::Cancel), {}).added->parent, G);
    EXPECT_EQ(AddBookmarkAction(f.tree, f.articles, nullptr, 1, {}, answer(TDuplicateAnswer::Cancel), {}).added->parent,
              f.tree.ZaklRootNode);
    EXPECT_EQ(asked, 0);
    // An editor that refuses or empties the name adds nothing; its fields are cleaned.
    EXPECT_EQ(AddBookmarkAction(f.tree, f.articles, G, 2, {}, {}, [](TBookmarkFields& x) {
                  x.name = u"  "_s;
                  return true;
              }).added,
              nullptr);
    TBookmarkNode* n = AddBookmarkAction(f.tree, f.articles, G, 2, {}, {}, [](TBookmarkFields& x) {
                           x.name = u" \"q\" "_s;
                           x.prior = 5;
                           x.canexport = false;
                           return true;
                       }).added;
    // The name is trimmed and its double quotes become single quotes.
    EXPECT_EQ(n->record->name, u"'q'"_s);
    EXPECT_EQ(n->record->prior, 5);
    EXPECT_EQ(n->record->canexport, 0);
    // Unknown or non-positive articles add nothing.
    EXPECT_EQ(AddBookmarkAction(f.tree, f.articles, G, 999, {}, {}, {}).added, nullptr);
    EXPECT_EQ(AddBookmarkAction(f.tree, f.articles, G, 0, {}, {}, {}).added, nullptr);
    // A cite that is only a line break is stored empty.
    EXPECT_TRUE(AddBookmarkToBookmarks(f.tree, f.articles, u"x"_s, G, u"\r\n"_s, 3, 1, 1, 1, 1, u"\r\n"_s)
                    ->record->cite.isEmpty());
}

// Each call returns the folder the dropped article went into. A bookmark under the pointer means
// its folder, and no target means the root folder.
TEST(BookmarkOps, ResultsDropIntoTheFolderUnderThePointer) {
    Fixture f;
    f.tree.SetUseZaklRoot(true);
    TBookmarkNode* F = f.folder(nullptr, u"F"_s);
    TBookmarkNode* G = f.folder(F, u"G"_s);
    TBookmarkNode* a = f.bookmark(G, u"a"_s, 1);
    EXPECT_EQ(DropArticles(f.tree, f.articles, G, {{5, 3, u"r5"_s}}), G);
    EXPECT_EQ(DropArticles(f.tree, f.articles, a, {{6, 1, u"r6"_s}}), G);
    EXPECT_EQ(DropArticles(f.tree, f.articles, nullptr, {{7, 2, u"r7"_s}}), f.tree.ZaklRootNode);
    EXPECT_EQ(f.shape(), u"F(G(a,r5,r6)),r7"_s);
    // Article 999 is unknown and skipped, so only one bookmark is added. Its name comes from the
    // title with the underscore turned into a blank.
    EXPECT_EQ(CopyResultsToBookmarks(f.tree, f.articles, F, {8, 999}), 1);
    EXPECT_EQ(F->children.back()->text(), u"Статья 8"_s);
    // Underscores become blanks and %22 becomes a single quote.
    EXPECT_EQ(BookmarkNameFromTitle(u"A_%22B%22"_s), u"A 'B'"_s);
}

// Statistics count bookmarks per book, and the folder is left out. Book 1 holds articles 3 and 6,
// so its line reads "(2)". Book 77 is missing from the catalogue and falls back to a "№77" label
// with an empty name.
TEST(BookmarkOps, StatisticsFilterAndArticleSections) {
    Fixture f;
    TBookmarkNode* F = f.folder(nullptr, u"Папка"_s);
    f.bookmark(F, u"один"_s, 3);  // book 1
    TBookmarkNode* two = f.bookmark(F, u"два"_s, 4);  // book 2
    two->record->cite = u"Цитата о СВЕТЕ"_s;
    f.bookmark(nullptr, u"три"_s, 6);  // book 1
    TBookmarkNode* x = f.bookmark(nullptr, u"x"_s, 7);
    x->record->idbook = 77;  // a book the catalogue lacks

    const auto stats = SourceStatistics(f.tree, nullptr, f.articles);
    ASSERT_EQ(stats.size(), 3u);
    EXPECT_EQ(stats[0].line, u"Первая (2)"_s);
    EXPECT_EQ(stats[1].line, u"Вторая (1)"_s);
    EXPECT_EQ(stats[2].idbook, 77);
    EXPECT_TRUE(stats[2].bookName.isEmpty());
    EXPECT_EQ(stats[2].line, u"№77 (1)"_s);
    // Starting at folder Папка counts only its two bookmarks, which lie in books 1 and 2.
    EXPECT_EQ(SourceStatistics(f.tree, F, f.articles).size(), 2u);

    // The match is case-insensitive and searches the cite. shown lists the matching bookmark
    // together with its folder, the folder first.
    const TFilterResult fr = FilterBookmarks(f.tree, u"свет"_s);
    ASSERT_EQ(fr.matches.size(), 1u);
    EXPECT_EQ(fr.matches[0], two);
    ASSERT_EQ(fr.shown.size(), 2u);
    EXPECT_EQ(fr.shown[0], F);
    // A folder name matches too. A filter of blanks matches nothing.
    EXPECT_EQ(FilterBookmarks(f.tree, u"ПАП"_s).shown.size(), 1u);
    EXPECT_TRUE(FilterBookmarks(f.tree, u"  "_s).shown.empty());

    const auto sections = BookmarksOfArticle(f.tree, 4);
    ASSERT_EQ(sections.size(), 1u);
    // The path joins the folder and bookmark captions with &#62;, the HTML character reference for
    // '>'.
    EXPECT_EQ(sections[0].path, u"Папка&#62;два"_s);
    EXPECT_EQ(sections[0].uid, two->record->uid);
}

TEST(BookmarkOps, ResultTreeGroupsBecomeFoldersAndContentsBranchesPaste) {
    QTemporaryDir dir;
    Fixture f;
    f.tree.SetUseZaklRoot(true);
    TBookmarkNode* F = f.folder(nullptr, u"F"_s);
    // The named group becomes a folder, while the items of the unnamed group go straight into F.
    // The result of 4 counts the folder and the three bookmarks.
    EXPECT_EQ(DropResultTree(f.tree, f.articles, F,
                             {{u"Группа"_s, {{5, 3, u"r5"_s}, {6, 1, u"r6"_s}}}, {QString(), {{7, 2, u"r7"_s}}}}),
              4);
    EXPECT_EQ(f.shape(), u"F(Группа(r5,r6),r7)"_s);

    TContentsTree contents;
    // A tab indents Глава under Книга. The literal is split after \x01 because a hex escape would
    // otherwise swallow the following digits "12" as well.
    LoadContentsTree({u"Книга\x01|g1"_s, u"\tГлава\x01" "12"_s}, contents, f.records);
    const QString clip = ClipboardFile(dir.path() + u'/');
    CopyContentsBranch(contents, contents.roots[0].get(), clip, f.articles);
    EXPECT_EQ(PasteBranch(f.tree, F, clip, f.articles), TPasteResult::Pasted);
    EXPECT_EQ(f.shape(), u"F(Группа(r5,r6),r7,Книга(Глава))"_s);
    const TBookmarkItem& ch = *F->children.back()->children[0]->record;
    EXPECT_EQ(ch.shlokaid, 12);
    // The pasted leaf keeps article 12 and gets its wiki page name from the article table.
    EXPECT_EQ(ch.FWikiArtName, u"Статья_12"_s);
}

TEST(BookmarkOps, ArticleSectionsListBookmarksAndCollectionItems) {
    Fixture f;
    TBookmarkNode* F = f.folder(nullptr, u"<Папка>"_s);
    TBookmarkNode* b = f.bookmark(F, u"стих"_s, 4);
    b->record->cite = u"<i>цитата</i>"_s;
    b->record->comment = u"коммент"_s;
    f.bookmark(nullptr, u"другая"_s, 5);
    TBookmarkItem* item = f.records.Create();
    item->shlokaid = 4;
    item->cite = u"из подборки"_s;
    const QString uid = QString::number(b->record->uid), iuid = QString::number(item->uid);
    // The folder name in the path is escaped, while the cite goes in as it stands, so its <i>
    // markup survives. A collection item is listed under "подборка" with its own edit link, and
    // with false the comment is left out.
    EXPECT_EQ(BookmarkSectionHtml(f.tree, {item}, 4, false),
              u"<b style='font-size:10pt; color:blue;'>&lt;Папка&gt;&#62;стих</b> <a href=\"[editbmk:"_s + uid +
                  u"]\" style='font-size:10pt;'>[ править закладку ]</a><br><i>цитата</i><br><br>"_s +
                  u"<b style='font-size:10pt; color:blue;'>подборка</b> <a href=\"[editbmk:"_s + iuid +
                  u"]\" style='font-size:10pt;'>[ править ]</a><br>из подборки<br><br>"_s);
    // With true, the bookmark's comment follows the cite.
    EXPECT_TRUE(BookmarkSectionHtml(f.tree, {}, 4, true).contains(u"<br>коммент<br><br>"_s));
    // Deleting F removes b with it. The other bookmark belongs to article 5, so nothing is left
    // for article 4.
    f.tree.DeleteNode(F);
    EXPECT_TRUE(BookmarkSectionHtml(f.tree, {}, 4, false).isEmpty()) << "a deleted bookmark is not listed";
}

// Names, cites and folder captions are HTML-escaped. The cite only gets a <DD> line when it is not
// empty. The page title is percent-encoded byte by byte, '?' becomes %3F, and %22 and %26 that are
// already encoded are kept, so quotes and ampersands cannot break the href.
TEST(BookmarkExport, BrowserFormatEscapesEverything) {
    struct Case {
        const char* label;
        QString name, cite, wiki;
        const char* line;  // the bookmark's lines
    } cases[] = {
        {"plain", u"Стих"_s, QString(), u"Книга,_стих_1"_s,
         "<DT><A HREF=\"http://w/index.php?title=%D0%9A%D0%BD%D0%B8%D0%B3%D0%B0,_%D1%81%D1%82%D0%B8%D1%85_1\">Стих</A>\r\n"},
        {"markup in name and cite", u"a<b>&\"c\""_s, u"<script>x&y</script>"_s, u"T"_s,
         "<DT><A HREF=\"http://w/index.php?title=T\">a&lt;b&gt;&amp;&quot;c&quot;</A>\r\n"
         "<DD>&lt;script&gt;x&amp;y&lt;/script&gt;\r\n"},
        {"quotes and ampersand in the title stay one link", u"n"_s, QString(), u"A_%22B%22_%26_C?"_s,
         "<DT><A HREF=\"http://w/index.php?title=A_%22B%22_%26_C%3F\">n</A>\r\n"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.tree.SetUseZaklRoot(true);
        TBookmarkNode* F = f.folder(nullptr, u"F & <G>"_s);
        TBookmarkNode* b = f.bookmark(F, c.name, 1);
        b->record->cite = c.cite;
        b->record->FWikiArtName = c.wiki;
        // The exporter returns UTF-8 bytes. The folder and its bookmark sit inside the root
        // folder, whose own caption must never appear in the output.
        const QString html = QString::fromUtf8(Tree2FireFox(f.tree, nullptr, server(), f.articles));
        const QString expected = u"<DT><H3>F &amp; &lt;G&gt;</H3>\r\n<DL><p>\r\n"_s + QString::fromUtf8(c.line) +
                                 u"</DL><p>\r\n"_s;
        EXPECT_TRUE(html.startsWith(u"<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"_s)) << c.label;
        EXPECT_TRUE(html.endsWith(expected)) << c.label << "\n" << html.toStdString();
        EXPECT_FALSE(html.contains(u"закладки"_s)) << "the root folder is never exported";
    }
}

// The tree covers a folder with a comment and a priority, a bookmark with a CR LF cite, export
// turned off, the import flag, a created text and a date of 0, a bookmark holding a child, an
// empty folder, a top-level bookmark and a caption with mixed line ends. Import counts 3 folders
// (F, Пустая and the multi-line one) and 3 bookmarks.
TEST(BookmarkExport, XbelExportImportGivesTheSameTree) {
    Fixture f;
    f.tree.SetUseZaklRoot(true);
    TBookmarkNode* F = f.folder(nullptr, u"Папка & <x>"_s, 4);
    F->record->comment = u"о папке"_s;
    TBookmarkNode* a = f.bookmark(F, u"Стих \"один\""_s, 1, 6);
    a->record->cite = u"строка\r\nещё"_s;
    a->record->comment = u"мой комментарий"_s;
    a->record->canexport = 0;
    a->record->isimport = true;
    a->record->createdText = u"когда-то"_s;
    a->record->createdate = 0;
    f.bookmark(a, u"под закладкой"_s, 2);  // a bookmark with a child
    f.folder(F, u"Пустая"_s);
    f.bookmark(nullptr, u"верх"_s, 3);
    f.folder(nullptr, u"две\r\nстроки\rи\nещё"_s);  // a reader of XML would make every line end LF
    // Gives every record its wiki page name from the article table before export.
    for (auto& n : f.records.bmks) GetWikiArtName(*n, f.articles);

    const QByteArray xbel = Tree2Xbel(f.tree, nullptr, server(), f.articles);
    Fixture g;
    g.tree.SetUseZaklRoot(true);
    const TXbelImport r = Xbel2Tree(g.tree, xbel, nullptr, g.articles);
    EXPECT_EQ(r.folders, 3);
    EXPECT_EQ(r.bookmarks, 3);
    // The same tree: compare the bookmark XML of both, which holds every stored field.
    EXPECT_EQ(Tree2XMLBytes(g.tree, nullptr, g.articles), Tree2XMLBytes(f.tree, nullptr, f.articles))
        << xbel.toStdString();
}

// A bookmark whose link points to a page of this server is matched by its title to article 12. A
// link elsewhere is counted as skipped, and the separator is not counted at all. desc becomes the
// cite of a bookmark and the comment of a folder.
TEST(BookmarkExport, XbelOfAnotherProgramMatchesArticlesByTitle) {
    Fixture f;
    const QByteArray xbel = R"(<?xml version="1.0"?>
<xbel version="1.0">
 <folder><title>Чужая</title><desc>папка</desc>
  <bookmark href="http://w/index.php?title=%D0%A1%D1%82%D0%B0%D1%82%D1%8C%D1%8F_12"><title>Есть</title><desc>цитата</desc></bookmark>
  <bookmark href="https://example.org/"><title>Нет</title></bookmark>
  <separator/>
 </folder>
</xbel>)";
    const TXbelImport r = Xbel2Tree(f.tree, xbel, nullptr, f.articles);
    EXPECT_EQ(r.folders, 1);
    EXPECT_EQ(r.bookmarks, 1);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(f.shape(), u"Чужая(Есть)"_s);
    const TBookmarkItem& b = *f.tree.roots[0]->children[0]->record;
    EXPECT_EQ(b.shlokaid, 12);
    EXPECT_EQ(b.cite, u"цитата"_s);
    EXPECT_EQ(f.tree.roots[0]->record->comment, u"папка"_s);
    // A document that is not XBEL throws EConvertError.
    EXPECT_THROW(Xbel2Tree(f.tree, "<html/>", nullptr, f.articles), EConvertError);
}

// Only files named sc<number>.txt count as comments, in selfdata and in its subfolders. A blank
// file, a name without a number and another prefix are all left out, and the two valid comments
// come back with id 7 first.
TEST(BookmarkExport, SelfCommentsFromSelfdataAndItsSubfolders) {
    QTemporaryDir dir;
    const QString s = dir.path() + u"/selfdata/"_s;
    QDir().mkpath(s + u"old"_s);
    MySaveFile(u"мой"_s, s + u"sc12.txt"_s);
    MySaveFile(u"старый"_s, s + u"old/sc7.txt"_s);
    MySaveFile(u"  \r\n"_s, s + u"sc8.txt"_s);      // blank
    MySaveFile(u"x"_s, s + u"scx.txt"_s);           // no id
    MySaveFile(u"x"_s, s + u"lnk12.txt"_s);         // not a comment
    const auto c = ReadSelfComments(s);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].articleId, 7);
    EXPECT_EQ(c[0].text, u"старый"_s);
    EXPECT_EQ(c[1].articleId, 12);
}

// The save falls due 3000 ms after the last change, and never later than 10000 ms after the first
// unsaved change. The check at 3000 shows the bound is inclusive.
TEST(DeferredSave, QuietTimeAndUpperLimit) {
    TDeferredSave d(3000, 10000);
    EXPECT_FALSE(d.Due(0));
    d.Changed(1, 0);
    EXPECT_FALSE(d.Due(2999));
    EXPECT_TRUE(d.Due(3000));
    // Steady changes push the quiet time on, but not past the limit.
    for (qint64 t = 1000; t <= 9000; t += 1000) d.Changed(quint64(t), t);
    EXPECT_FALSE(d.Due(9500));
    EXPECT_TRUE(d.Due(10000));
    // A save of an older revision leaves the newer change waiting.
    d.Saved(5000);
    EXPECT_TRUE(d.Pending());
    d.Saved(9000);
    EXPECT_FALSE(d.Pending());
    // With nothing pending, WaitMs returns -1.
    EXPECT_EQ(d.WaitMs(20000), -1);
    d.Changed(9001, 20000);
    // A failed save restarts the quiet time from the failure, so the save falls due at 23000 +
    // 3000 = 26000 and not at 25000.
    d.Failed(23000);
    EXPECT_FALSE(d.Due(25000));
    EXPECT_TRUE(d.Due(26000));
}

}  // namespace
}  // namespace velmar
