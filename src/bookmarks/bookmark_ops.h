#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/contents_tree.h"

#include <QString>

#include <functional>
#include <vector>

namespace velmar {

// The operations on the bookmark tree, without windows: the panel asks its
// questions through the callbacks and shows the results.

// --- adding ---------------------------------------------------------------

// The folder a new bookmark goes into: from node up while the node is a
// bookmark; null when there is no node.
TBookmarkNode* AddTargetFolder(TBookmarkNode* node);

// The direct child of target (null: the root folder when used, else the top
// level) that bookmarks the same article, or null.
TBookmarkNode* FindDuplicate(const TBookmarkTree& tree, TBookmarkNode* target, int articleId);

// The common insertion: with no node the root folder when used; a bookmark
// node gives way to its parent. A cite or comment that is exactly CR LF
// becomes empty. Returns the new node.
TBookmarkNode* AddTBookmarkItemToBookmarks(TBookmarkTree& tree, TBookmarkItem* record, TBookmarkNode* node,
                                           const TArticleLookup& articles);
TBookmarkNode* AddBookmarkToBookmarks(TBookmarkTree& tree, const TArticleLookup& articles, const QString& name,
                                      TBookmarkNode* node, const QString& cite, int articleId, int idorder,
                                      int idbook, int canexport, int prior, const QString& comment);
// A folder under node (any node; none: the root folder when used).
TBookmarkNode* AddCategoryToBookmarks(TBookmarkTree& tree, const QString& name, TBookmarkNode* node, int prior);

enum class TDuplicateAnswer { Add, Edit, Cancel };

// What AddBookmarkAction did.
struct TAddOutcome {
    TBookmarkNode* added = nullptr;    // the new bookmark
    TBookmarkItem* toEdit = nullptr;   // the existing duplicate the reader chose to edit
    TBookmarkNode* target = nullptr;   // the folder it went into (to expand)
};

// The values the bookmark editor gives back.
struct TBookmarkFields {
    QString name;
    QString comment;
    QString cite;
    int prior = 1;  // 1..7
    bool canexport = true;
};

// Adds a bookmark for an article (AddBookmarkAction): the target folder of
// node, the duplicate question when the folder already holds the article
// (ask; null answers Add), then edit (null: no editor) may change the
// fields or refuse (false). The name starts as the article's encyclopedia
// title; selection is the proposed cite. Nothing happens for an article id
// below 1 or unknown to the corpus.
TAddOutcome AddBookmarkAction(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* node,
                              int articleId, const QString& selection,
                              const std::function<TDuplicateAnswer(TBookmarkItem& existing)>& ask,
                              const std::function<bool(TBookmarkFields& fields)>& edit);

// An editor's name: trimmed, double quotes as single quotes.
QString CleanBookmarkName(const QString& s);
// An editor's comment or cite: trimmed; a lone line break is empty.
QString CleanBookmarkText(const QString& s);
// EditBookmark on OK: copies the cleaned fields into the record.
void ApplyBookmarkFields(TBookmarkTree& tree, TBookmarkItem& r, const TBookmarkFields& f);
TBookmarkFields FieldsOf(const TBookmarkItem& r);

// One article to add from a result list, a result tree or the index tab.
struct TArticleRef {
    int articleId = 0;
    int idbook = 0;
    QString caption;
};

// A drop of results onto node: into node's folder (node itself when a
// folder, its parent when a bookmark, the root folder when none) one
// bookmark per article, named by its caption, order 1. Returns the folder.
TBookmarkNode* DropArticles(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* node,
                            const std::vector<TArticleRef>& refs);

// A drop from the search result tree: each group (a node without a result)
// becomes a folder named by its caption under target, with one bookmark per
// result under it; single results become bookmarks under target. Returns the
// number of nodes made.
struct TResultGroup {
    QString caption;                  // empty for a single result
    std::vector<TArticleRef> results;
};
int DropResultTree(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* target,
                   const std::vector<TResultGroup>& groups);

// "Скопировать результаты поиска в закладки": into folder (made by the
// caller), one bookmark per article found in the corpus, named by its
// encyclopedia title ("_" as blank, %22 as a quote, then quotes as "'"),
// book and order from the article. Returns the number added.
int CopyResultsToBookmarks(TBookmarkTree& tree, const TArticleLookup& articles, TBookmarkNode* folder,
                           const std::vector<int>& articleIds);
QString BookmarkNameFromTitle(const QString& wikiName);

// --- deleting and moving --------------------------------------------------

// The node to select after the Delete key removed node: its next sibling,
// else its previous one, else its parent.
TBookmarkNode* NodeAfterDelete(const TBookmarkTree& tree, const TBookmarkNode* node);

bool MoveUp(TBookmarkTree& tree, TBookmarkNode* node);    // before its previous sibling
bool MoveDown(TBookmarkTree& tree, TBookmarkNode* node);  // its next sibling before it
// Before its parent, at the parent's level; refused at the top level and
// directly under the root folder.
bool MoveLevelUp(TBookmarkTree& tree, TBookmarkNode* node);

// A drag of nodes of the tree onto target (null: the root folder when used,
// else the end of the top level): each node that is not target or one of
// its ancestors moves before target when it is a bookmark, into it as last
// child when it is a folder. A node whose ancestor is dragged as well goes
// with that ancestor. Returns the number moved.
int DropNodes(TBookmarkTree& tree, const std::vector<TBookmarkNode*>& nodes, TBookmarkNode* target);

// --- copy, cut, paste -----------------------------------------------------

// Writes the branch of node (the whole tree when null) to the clipboard
// file; cut remembers node for the next paste. Throws EFileError.
void CopyBranch(TBookmarkTree& tree, TBookmarkNode* node, const QString& clipboardFile,
                const TArticleLookup& articles, bool cut);

// "Копировать" of the contents tree: its branch (null: the whole tree) to
// the clipboard file. A drop of a contents node is this and a paste.
void CopyContentsBranch(const TContentsTree& contents, const TContentsNode* node, const QString& clipboardFile,
                        const TArticleLookup& articles);

enum class TPasteResult { Pasted, Empty, Refused };
// Reads the clipboard file under node (none: the root folder when used);
// after a cut the cut node is deleted and the mark cleared. Refused when
// node is the cut node or inside it. Empty when there is no clipboard file
// ("Буфер обмена пуст!").
TPasteResult PasteBranch(TBookmarkTree& tree, TBookmarkNode* node, const QString& clipboardFile,
                         const TArticleLookup& articles);

// --- sorting --------------------------------------------------------------

enum class TSortRule { Alphabet = 0, ByBook = 1, PriorityDesc = 2, PriorityAsc = 3 };
// -1, 0 or 1; alphabet compares UTF-16 code units (capitals before small letters).
int CompareNodes(const TBookmarkNode& a, const TBookmarkNode& b, TSortRule rule);
// Sorts the children of node (null: the top level), one level or the whole
// branch; equal nodes keep their order.
void SortBranch(TBookmarkTree& tree, TBookmarkNode* node, TSortRule rule, bool recursive);

// --- reading the tree -----------------------------------------------------

// The bookmarks (article id >= 1) of the branch of node, or of the whole
// tree when null, in tree order.
std::vector<TBookmarkItem*> BranchBookmarks(const TBookmarkTree& tree, TBookmarkNode* node);

// One line of "Статистика по источникам".
struct TSourceCount {
    int idbook = 0;
    QString bookName;  // empty when the book is unknown
    int count = 0;
    QString line;      // bookName (or "№" + idbook) + " (" + count + ")"
};
// Bookmarks of the branch grouped by book, by book id ascending.
std::vector<TSourceCount> SourceStatistics(const TBookmarkTree& tree, TBookmarkNode* node,
                                           const TArticleLookup& articles);

// The bookmarks of an article for the view's sections "Цитата (закладки)"
// and "Комментарий (закладки)" (each entry: path, uid, cite, comment).
struct TArticleBookmark {
    QString path;
    int uid = 0;
    QString cite;
    QString comment;
};
std::vector<TArticleBookmark> BookmarksOfArticle(const TBookmarkTree& tree, int articleId);

// The HTML of the article view's section "Цитата (закладки)" (comments
// false) or "Комментарий (закладки)" (comments true): per bookmark of the
// article its path in bold blue with a "[editbmk:" uid "]" link, then its
// cite or comment; then per collection item of the article the same with
// "подборка" and "[ править ]". Names are escaped; cites and comments are
// the reader's own HTML.
QString BookmarkSectionHtml(const TBookmarkTree& tree, const std::vector<TBookmarkItem*>& collection,
                            int articleId, bool comments);

// The filter box: the nodes whose name, cite or comment holds text (case
// blind), with every folder above them, in tree order; empty text matches
// nothing (the view then shows the whole tree).
struct TFilterResult {
    std::vector<TBookmarkNode*> matches;  // the nodes that hold the text
    std::vector<TBookmarkNode*> shown;    // matches and their ancestors, in tree order
};
TFilterResult FilterBookmarks(const TBookmarkTree& tree, const QString& text);

}  // namespace velmar
