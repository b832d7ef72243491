/*
 * Implements the bookmark operations that have no windows: adding bookmarks and folders, dropping
 * search results, moving and drag-dropping nodes, copy, cut and paste through a clipboard file,
 * sorting, and queries that gather bookmarks, book counts, HTML sections and filter matches. New
 * records come from tree.records().Create() and reach the tree through AddTBookmarkItemToBookmarks
 * or AddNode. Cut state lives in the tree's node2cut and need2cut; CopyBranch sets it and the next
 * PasteBranch consumes it. Every walk goes through the tree's ForEach or ForEachIn, so results
 * come out in tree order.
 */
#include "bookmarks/bookmark_ops.h"

#include "bookmarks/bookmark_xml.h"
#include "common/text_file.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <map>

namespace velmar {

namespace {

// A cite or comment equal to exactly this pair counts as empty; text that merely contains it is
// kept.
const QString kCrLf = QStringLiteral("\r\n");

// Compares by pointer identity and returns -1 when n is not a direct member of list.
int indexIn(const std::vector<std::unique_ptr<TBookmarkNode>>& list, const TBookmarkNode* n) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == n) return int(i);
    return -1;
}

}  // namespace

// --- adding ---------------------------------------------------------------

TBookmarkNode* AddTargetFolder(TBookmarkNode* node) {
    while (node && node->IsBookmark()) node = node->parent;
    // A folder returns itself. A bookmark at the top level yields null, because its parent pointer
    // is null.
    return node;
}

TBookmarkNode* FindDuplicate(const TBookmarkTree& tree, TBookmarkNode* target, int articleId) {
    // Only direct children of the folder are checked, not deeper levels. With a null target and no
    // default parent, ChildrenOf(null) gives the top-level list.
    const auto& list = tree.ChildrenOf(target ? target : tree.DefaultParent());
    for (const auto& c : list)
        if (c->record && c->record->shlokaid == articleId) return c.get();
    return nullptr;
}

TBookmarkNode* AddTBookmarkItemToBookmarks(TBookmarkTree& tree, TBookmarkItem* record, TBookmarkNode* node,
                                           const TArticleLookup& articles) {
    if (!node) node = tree.DefaultParent();
    // Climbs only one level, unlike AddTargetFolder, which climbs until it finds a folder.
    if (node && node->IsBookmark()) node = node->parent;
    if (record->cite == kCrLf) record->cite.clear();
    if (record->comment == kCrLf) record->comment.clear();
    // The cached encyclopedia title is cleared before GetWikiArtName is called for this record.
    record->FWikiArtName.clear();
    GetWikiArtName(*record, articles);
    return tree.AddNode(node, record);
}

TBookmarkNode* AddBookmarkToBookmarks(TBookmarkTree& tree, const TArticleLookup& articles, const QString& name,
                                      TBookmarkNode* node, const QString& cite, int articleId, int idorder,
                                      int idbook, int canexport, int prior, const QString& comment) {
    // Create supplies a fresh uid and the current time; each assignment below replaces a default.
    TBookmarkItem* r = tree.records().Create();
    r->name = name;
    r->cite = cite;
    r->shlokaid = articleId;
    r->idorder = idorder;
    r->idbook = idbook;
    r->canexport = canexport;
    r->prior = prior;
    r->comment = comment;
    return AddTBookmarkItemToBookmarks(tree, r, node, articles);
}

TBookmarkNode* AddCategoryToBookmarks(TBookmarkTree& tree, const QString& name, TBookmarkNode* node, int prior) {
    TBookmarkItem* r = tree.records().Create();
    r->name = name;
    // shlokaid 0 makes IsFolder true. Unlike bookmarks, the folder goes under node as it is, even
    // when node is a bookmark.
    r->shlokaid = 0;
    r->prior = prior;
    r->canexport = 1;
    return tree.AddNode(node ? node : tree.DefaultParent(), r);
}

QString CleanBookmarkName(const QString& s) {
    QString r = s.trimmed();
    // For example, '  Say "hi" ' becomes "Say 'hi'".
    r.replace(u'"', u'\'');
    return r;
}

QString CleanBookmarkText(const QString& s) {
    // For example, "  note \r\n" trims to "note".
    if (s == kCrLf) return {};
    return s.trimmed();
}

TBookmarkFields FieldsOf(const TBookmarkItem& r) {
    // Only a stored 1 reads as true. Any other number reads as false, and ApplyBookmarkFields then
    // writes it back as 0.
    return {r.name, r.comment, r.cite, r.prior, r.canexport == 1};
}

void ApplyBookmarkFields(TBookmarkTree& tree, TBookmarkItem& r, const TBookmarkFields& f) {
    r.name = CleanBookmarkName(f.name);
    r.comment = CleanBookmarkText(f.comment);
    r.cite = CleanBookmarkText(f.cite);
    // For example, 0 becomes 1 and 9 becomes 7.
    r.prior = std::clamp(f.prior, 1, 7);
    r.canexport = f.canexport ? 1 : 0;
    // The record is edited in place with no tree call, so the change notice must be raised here.
    tree.Changed();
}

TAddOutcome AddBookmarkAction(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* node,
                              int articleId, const QString& selection,
                              const std::function<TDuplicateAnswer(TBookmarkItem& existing)>& ask,
                              const std::function<bool(TBookmarkFields& fields)>& edit) {
    TAddOutcome out;
    // Ids below 1 are folders (0) or the root folder (-1000), so they cannot be bookmarked.
    if (articleId < 1) return out;
    const auto facts = articles.Facts(articleId);
    if (!facts) return out;
    TBookmarkNode* target = AddTargetFolder(node);
    // The same article further down the tree does not trigger the question; only the target
    // folder's direct children are checked.
    if (TBookmarkNode* dup = FindDuplicate(tree, target, articleId)) {
        // Without an ask callback, a duplicate is added without asking.
        const TDuplicateAnswer a = ask ? ask(*dup->record) : TDuplicateAnswer::Add;
        if (a == TDuplicateAnswer::Cancel) return out;
        if (a == TDuplicateAnswer::Edit) {
            // Edit hands back the existing record and leaves added and target null.
            out.toEdit = dup->record;
            return out;
        }
    }
    TBookmarkFields f;
    f.name = facts->wikiName;
    if (!selection.isEmpty()) f.cite = selection;
    if (edit) {
        // A refusal or a name that is blank after trimming returns an empty outcome. No record
        // exists yet, so nothing needs undoing.
        if (!edit(f) || f.name.trimmed().isEmpty()) return out;
    }
    TBookmarkItem* r = tree.records().Create();
    r->shlokaid = articleId;
    r->idbook = facts->idbook;
    r->idorder = facts->idorder;
    // Overwrites the time set by Create with the time after the editor has closed.
    r->createdate = QDateTimeToDateTime(QDateTime::currentDateTime());
    // Only an edited name is cleaned; without an editor the encyclopedia title is used verbatim,
    // quotes included.
    r->name = edit ? CleanBookmarkName(f.name) : f.name;
    r->comment = f.comment;
    r->cite = f.cite;
    r->prior = std::clamp(f.prior, 1, 7);
    r->canexport = f.canexport ? 1 : 0;
    out.added = AddTBookmarkItemToBookmarks(tree, r, target, articles);
    // Read from the node, because a null target is replaced by the default parent inside
    // AddTBookmarkItemToBookmarks.
    out.target = out.added->parent;
    return out;
}

TBookmarkNode* DropArticles(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* node,
                            const std::vector<TArticleRef>& refs) {
    // A null node goes straight to the default parent. Otherwise AddTargetFolder climbs, which
    // yields null for a bookmark at the top level.
    TBookmarkNode* folder = node ? AddTargetFolder(node) : tree.DefaultParent();
    for (const TArticleRef& a : refs) {
        // Invalid ids are skipped silently. Each added bookmark gets order 1, priority 1, export
        // on and no cite or comment.
        if (a.articleId < 1) continue;
        AddBookmarkToBookmarks(tree, articles, a.caption, folder, QString(), a.articleId, 1, a.idbook, 1, 1,
                               QString());
    }
    return folder;
}

int DropResultTree(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* target,
                   const std::vector<TResultGroup>& groups) {
    if (!target) target = tree.DefaultParent();
    int made = 0;
    for (const TResultGroup& g : groups) {
        TBookmarkNode* into = target;
        // An empty caption stands for single results, which go straight under target. For example,
        // a group "A" with two valid results plus one single result makes 1 + 2 + 1 = 4.
        if (!g.caption.isEmpty()) {
            into = AddCategoryToBookmarks(tree, g.caption, target, 1);
            ++made;
        }
        for (const TArticleRef& a : g.results) {
            if (a.articleId < 1) continue;
            AddBookmarkToBookmarks(tree, articles, a.caption, into, QString(), a.articleId, 1, a.idbook, 1, 1,
                                   QString());
            ++made;
        }
    }
    return made;
}

// For example, "Foo_%22Bar%22" becomes "Foo %22Bar%22", then 'Foo "Bar"', then "Foo 'Bar'".
QString BookmarkNameFromTitle(const QString& wikiName) {
    QString s = wikiName;
    s.replace(u'_', u' ');
    s.replace(QStringLiteral("%22"), QStringLiteral("\""));
    s.replace(u'"', u'\'');
    return s;
}

int CopyResultsToBookmarks(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* folder,
                           const std::vector<int>& articleIds) {
    int n = 0;
    for (int id : articleIds) {
        const auto f = articles.Facts(id);
        // Ids unknown to the corpus are skipped and not counted.
        if (!f) continue;
        TBookmarkNode* node = AddBookmarkToBookmarks(tree, articles, BookmarkNameFromTitle(f->wikiName), folder,
                                                     QString(), id, f->idorder, f->idbook, 1, 1, QString());
        // Overwrites whatever GetWikiArtName stored during the insertion with the title already at
        // hand.
        node->record->FWikiArtName = f->wikiName;
        ++n;
    }
    return n;
}

// --- deleting and moving --------------------------------------------------

TBookmarkNode* NodeAfterDelete(const TBookmarkTree& tree, const TBookmarkNode* node) {
    // Must run before the deletion, while node is still in its sibling list.
    const auto& list = tree.ChildrenOf(node->parent);
    const int i = indexIn(list, node);
    // For example, with siblings [a, b, c]: deleting b selects c, deleting c selects b, and
    // deleting an only child selects the parent (null at the top level).
    if (i >= 0 && size_t(i + 1) < list.size()) return list[size_t(i + 1)].get();
    if (i > 0) return list[size_t(i - 1)].get();
    return node->parent;
}

bool MoveUp(TBookmarkTree& tree, TBookmarkNode* node) {
    if (!node) return false;
    const int i = tree.IndexOf(node);
    // i is 0 for the first child and -1 when the node is not found; both refuse. Moving to i-1
    // lies below the old index, so MoveNode needs no shift.
    return i > 0 && tree.MoveNode(node, node->parent, i - 1);
}

bool MoveDown(TBookmarkTree& tree, TBookmarkNode* node) {
    if (!node) return false;
    const auto& list = tree.ChildrenOf(node->parent);
    const int i = tree.IndexOf(node);
    if (i < 0 || size_t(i + 1) >= list.size()) return false;
    // Moves the next sibling in front of node rather than node behind it. The insert index i is
    // below the sibling's old index, so MoveNode applies no shift.
    return tree.MoveNode(list[size_t(i + 1)].get(), node->parent, i);
}

bool MoveLevelUp(TBookmarkTree& tree, TBookmarkNode* node) {
    // A child of the root folder cannot leave it, which keeps everything inside the root folder
    // while one is used.
    if (!node || !node->parent || node->parent->IsRootFolder()) return false;
    TBookmarkNode* parent = node->parent;
    // IndexOf(parent) places node just before its former parent. The new parent is null when
    // parent sits at the top level.
    return tree.MoveNode(node, parent->parent, tree.IndexOf(parent));
}

int DropNodes(TBookmarkTree& tree, const std::vector<TBookmarkNode*>& nodes, TBookmarkNode* target) {
    if (!target) target = tree.DefaultParent();
    const QSet<const TBookmarkNode*> chosen(nodes.begin(), nodes.end());
    auto underChosen = [&](const TBookmarkNode* n) {
        for (const TBookmarkNode* p = n->parent; p; p = p->parent)
            if (chosen.contains(p)) return true;
        return false;
    };
    // A node whose folder is dragged too goes with its folder.
    std::vector<TBookmarkNode*> tops;
    // Nulls and repeated nodes are dropped; tops keeps the order of the selection.
    for (TBookmarkNode* n : nodes)
        if (n && !underChosen(n) && std::find(tops.begin(), tops.end(), n) == tops.end()) tops.push_back(n);
    int moved = 0;
    for (TBookmarkNode* n : tops) {
        // Dropping a node onto itself or anything inside it would make a cycle. Such nodes are
        // skipped, and the rest of the drop continues.
        if (target && TBookmarkTree::IsAncestorOrSelf(n, target)) continue;
        // A bookmark target means "before it, in its folder"; a folder target appends as the last
        // child; a null target appends to the top level.
        bool ok = false;
        if (!target)
            ok = tree.MoveNode(n, nullptr);
        else if (target->IsBookmark())
            ok = tree.MoveNode(n, target->parent, tree.IndexOf(target));
        else
            ok = tree.MoveNode(n, target);
        moved += ok ? 1 : 0;
    }
    return moved;
}

// --- copy, cut, paste -----------------------------------------------------

void CopyBranch(TBookmarkTree& tree, TBookmarkNode* node, const QString& clipboardFile,
                const TArticleLookup& articles, bool cut) {
    // If Tree2XML throws, the lines below do not run and the previous cut marks stay.
    Tree2XML(tree, node, clipboardFile, articles);
    tree.node2cut = cut ? node : nullptr;
    // With a null node, need2cut stays false even on cut, so a paste never deletes the whole tree.
    tree.need2cut = cut && node;
}

void CopyContentsBranch(const TContentsTree& contents, const TContentsNode* node, const QString& clipboardFile,
                        const TArticleLookup& articles) {
    writeFileAtomically(clipboardFile, ContentsTree2XMLBytes(contents, node, articles));
}

TPasteResult PasteBranch(TBookmarkTree& tree, TBookmarkNode* node, const QString& clipboardFile,
                         const TArticleLookup& articles) {
    if (!QFileInfo::exists(clipboardFile)) return TPasteResult::Empty;
    if (!node) node = tree.DefaultParent();
    // Pasting into the cut branch would delete the freshly pasted nodes together with it. The
    // paste is refused, and the cut mark is kept.
    if (tree.need2cut && tree.node2cut && node && TBookmarkTree::IsAncestorOrSelf(tree.node2cut, node))
        return TPasteResult::Refused;
    XML2TreeFile(tree, clipboardFile, node, articles);
    // The copy comes from the file just read, so the old branch can be deleted afterwards.
    if (tree.need2cut && tree.node2cut) tree.DeleteNode(tree.node2cut);
    // The marks are cleared after every paste. A copy can be pasted many times, but a cut removes
    // its source only once.
    tree.node2cut = nullptr;
    tree.need2cut = false;
    return TPasteResult::Pasted;
}

// --- sorting --------------------------------------------------------------

int CompareNodes(const TBookmarkNode& a, const TBookmarkNode& b, TSortRule rule) {
    auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    const TBookmarkItem* ra = a.record;
    const TBookmarkItem* rb = b.record;
    // A node without a record sorts first, because sign(false, true) is -1.
    if (!ra || !rb) return sign(ra != nullptr, rb != nullptr);
    switch (rule) {
    case TSortRule::Alphabet: {
        // Case-sensitive comparison of UTF-16 code units, so "Zebra" sorts before "apple".
        const int c = QStringView(ra->name).compare(QStringView(rb->name), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case TSortRule::ByBook: {
        // Folders count as book 0, so they come first.
        const int ba = ra->IsFolder() ? 0 : ra->idbook;
        const int bb = rb->IsFolder() ? 0 : rb->idbook;
        if (ba != bb) return sign(ba, bb);
        return sign(ra->idorder, rb->idorder);
    }
    case TSortRule::PriorityDesc:
        // The arguments are swapped to sort in descending order, for example priority 7 before 1.
        return sign(rb->prior, ra->prior);
    case TSortRule::PriorityAsc:
        return sign(ra->prior, rb->prior);
    }
    return 0;
}

void SortBranch(TBookmarkTree& tree, TBookmarkNode* node, TSortRule rule, bool recursive) {
    auto sortList = [&](std::vector<std::unique_ptr<TBookmarkNode>>& list) {
        // The unique_ptrs themselves are reordered, so node addresses and parent pointers stay
        // valid; a stable sort keeps equal nodes in their order.
        std::stable_sort(list.begin(), list.end(),
                         [&](const auto& x, const auto& y) { return CompareNodes(*x, *y, rule) < 0; });
    };
    auto& top = tree.ChildrenOf(node);
    sortList(top);
    if (recursive) {
        // ForEachIn calls f on a node before pushing its children. Each children list is therefore
        // sorted once, before the walk descends into it.
        for (auto& c : top) TBookmarkTree::ForEachIn(c.get(), [&](TBookmarkNode* n) { sortList(n->children); });
    }
    tree.Changed();
}

// --- reading the tree -----------------------------------------------------

std::vector<TBookmarkItem*> BranchBookmarks(const TBookmarkTree& tree, TBookmarkNode* node) {
    std::vector<TBookmarkItem*> out;
    auto take = [&](TBookmarkNode* n) {
        // A shlokaid of at least 1 excludes folders (0) and the root folder (-1000). The deleted
        // flag is not tested here.
        if (n->record && n->record->shlokaid >= 1) out.push_back(n->record);
    };
    if (node)
        TBookmarkTree::ForEachIn(node, take);
    else
        tree.ForEach(take);
    return out;
}

std::vector<TSourceCount> SourceStatistics(const TBookmarkTree& tree, TBookmarkNode* node,
                                           const TArticleLookup& articles) {
    std::map<int, int> counts;
    // std::map keeps the keys ascending, which gives the book-id order of the result.
    for (const TBookmarkItem* r : BranchBookmarks(tree, node)) ++counts[r->idbook];
    std::vector<TSourceCount> out;
    for (const auto& [idbook, count] : counts) {
        TSourceCount s;
        s.idbook = idbook;
        s.bookName = articles.BookName(idbook);
        s.count = count;
        // A book the catalogue lacks shows its number instead of a name.
        const QString shown = s.bookName.isEmpty() ? u'№' + QString::number(idbook) : s.bookName;
        s.line = shown + QStringLiteral(" (") + QString::number(count) + u')';
        out.push_back(s);
    }
    return out;
}

std::vector<TArticleBookmark> BookmarksOfArticle(const TBookmarkTree& tree, int articleId) {
    std::vector<TArticleBookmark> out;
    if (articleId < 1) return out;
    tree.ForEach([&](TBookmarkNode* n) {
        const TBookmarkItem* r = n->record;
        // A deleted record is skipped. Because articleId is at least 1, the id test also excludes
        // folders.
        if (!r || r->deleted || r->shlokaid != articleId) return;
        out.push_back({TBookmarkTree::PathOf(n), r->uid, r->cite, r->comment});
    });
    return out;
}

QString BookmarkSectionHtml(const TBookmarkTree& tree, const std::vector<TBookmarkItem*>& collection,
                            int articleId, bool comments) {
    QString out;
    // Only the path arrives escaped; the cite or comment is inserted as raw HTML.
    auto entry = [&](const QString& where, int uid, const QString& linkText, const TBookmarkItem& r) {
        out += QStringLiteral("<b style='font-size:10pt; color:blue;'>") + where + QStringLiteral("</b>") +
               QStringLiteral(" <a href=\"[editbmk:") + QString::number(uid) +
               QStringLiteral("]\" style='font-size:10pt;'>") + linkText + QStringLiteral("</a>") +
               QStringLiteral("<br>") + (comments ? r.comment : r.cite) + QStringLiteral("<br><br>");
    };
    if (articleId < 1) return out;
    tree.ForEach([&](TBookmarkNode* n) {
        const TBookmarkItem* r = n->record;
        if (!r || r->deleted || r->shlokaid != articleId) return;
        QStringList parts;
        // Climbs from the node to the top, escaping each text, then joins the parts with the HTML
        // entity for ">".
        for (const TBookmarkNode* p = n; p; p = p->parent) parts.prepend(p->text().toHtmlEscaped());
        entry(parts.join(QStringLiteral("&#62;")), r->uid, QStringLiteral("[ править закладку ]"), *r);
    });
    // Collection items are not tree nodes, so they follow all tree bookmarks and are not tested
    // for deleted.
    for (const TBookmarkItem* r : collection)
        if (r && r->shlokaid == articleId) entry(QStringLiteral("подборка"), r->uid, QStringLiteral("[ править ]"), *r);
    return out;
}

TFilterResult FilterBookmarks(const TBookmarkTree& tree, const QString& text) {
    TFilterResult out;
    const QString needle = text.trimmed();
    // Blank or whitespace-only text returns empty lists.
    if (needle.isEmpty()) return out;
    QSet<const TBookmarkNode*> shown;
    tree.ForEach([&](TBookmarkNode* n) {
        const TBookmarkItem* r = n->record;
        // The root folder is never a match itself, but it still enters shown as an ancestor of a
        // match.
        if (!r || r->IsRootFolder()) return;
        if (r->name.contains(needle, Qt::CaseInsensitive) || r->cite.contains(needle, Qt::CaseInsensitive) ||
            r->comment.contains(needle, Qt::CaseInsensitive)) {
            out.matches.push_back(n);
            // The climb stops at the first node already shown, because its ancestors were added
            // along with it.
            for (const TBookmarkNode* p = n; p && !shown.contains(p); p = p->parent) shown.insert(p);
        }
    });
    // A second walk turns the unordered set into tree order.
    tree.ForEach([&](TBookmarkNode* n) {
        if (shown.contains(n)) out.shown.push_back(n);
    });
    return out;
}

}  // namespace velmar
