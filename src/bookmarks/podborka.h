#pragma once

#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/contents_tree.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace velmar {

class TZvParameters;

// One entry of the collection list: its record and the check mark that says
// whether it takes part in exports.
struct TPodborkaEntry {
    TBookmarkItem* item = nullptr;
    bool checked = true;
};

// The collection ("подборка"): a flat, ordered working list of articles with
// an optional cite and comment each. Its records come from the run's record
// list, so a page may link to an item by its uid; removing an item detaches
// its record (it stays alive, as every record does).
class TPodborka {
public:
    TPodborka(TBookmarkRecords& records, const TArticleLookup& articles) : m_records(records), m_articles(articles) {}
    ~TPodborka();
    TPodborka(const TPodborka&) = delete;
    TPodborka& operator=(const TPodborka&) = delete;

    // While true, several items for the same article are allowed.
    bool allowduplicatePodborkas = false;
    // Bumped by every change, so a view can tell it has to refresh.
    quint64 revision = 0;

    const std::vector<TPodborkaEntry>& entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    TBookmarkItem* item(int index) const;
    bool isChecked(int index) const;
    void setChecked(int index, bool on);
    int indexOf(const TBookmarkItem* item) const;

    // The item for an article: unless duplicates are allowed an item of the
    // same article is returned unchanged; so is one equal in article, cite
    // and comment. Otherwise a new checked item is appended, its
    // encyclopedia title the one given or, when empty, the article's.
    // added (when given) tells whether the item is new.
    TBookmarkItem* AddItem2Podborka(int artid, int idbook, const QString& wikiname, const QString& comment,
                                    const QString& cite, const QString& name, bool* added = nullptr);
    TBookmarkItem* FindPodborkaByID(int artid) const;
    TBookmarkItem* FindPodborkaByIDCiteComment(int artid, const QString& cite, const QString& comment) const;

    void DeleteItemFromPodborka(int index);
    // Removes the items at these indexes (any order, repeats ignored).
    void DeleteItems(std::vector<int> indexes);
    void Clear();
    // Moves the item at from to position to (drag inside the list).
    bool MoveItem(int from, int to);

    // Every item, in list order.
    std::vector<TBookmarkItem*> Items() const;
    // The checked items, in list order.
    std::vector<TBookmarkItem*> CheckedItems() const;

    // The bookmarks of a branch (node; null: every top-level node) depth
    // first, a node before its children, with duplicates allowed for the
    // duration. Returns the number of items added.
    int Tree2Podborka(const TBookmarkTree& tree, const TBookmarkNode* node);
    // The same for a branch of the contents tree: its article nodes, named
    // as in the contents, with their articles' books.
    int ContentsTree2Podborka(const TContentsNode& node);

    // The article (and its book) of an item no longer exists.
    bool IsMissing(const TBookmarkItem& r) const;

    const TArticleLookup& articles() const { return m_articles; }
    TBookmarkRecords& records() const { return m_records; }

private:
    void addFromNode(const TBookmarkNode& n, int& added);
    void addFromContents(const TContentsNode& n, int& added);

    TBookmarkRecords& m_records;
    const TArticleLookup& m_articles;
    std::vector<TPodborkaEntry> m_entries;
};

// --- the collection as a file -----------------------------------------------

// The collection file: the bookmark XML format with one top-level item
// "temp" (priority 1) whose children are the items, dated savedAt (an
// invalid date: now). Built in a detached tree, so the reader's bookmark
// tree is never touched.
QByteArray PodborkaToXml(const std::vector<TBookmarkItem*>& items, const TArticleLookup& articles,
                         const QDateTime& savedAt = {});
// Writes it through a temporary file renamed over fileName (EFileError,
// leaving the old file, on failure).
void SavePodborkaXml(const std::vector<TBookmarkItem*>& items, const QString& fileName, const TArticleLookup& articles,
                     const QDateTime& savedAt = {});

// Adds every bookmark of a file in the bookmark format (a collection file or
// any bookmark file) to the collection, duplicates allowed. The file is read
// into a detached tree. Throws EConvertError for a document that is not
// well-formed (nothing is added then), EFileError when it cannot be read.
// Returns the number of items added.
int LoadPodborkaXml(TPodborka& podborka, const QByteArray& xml, const QString& source = QString());
int LoadPodborkaXmlFile(TPodborka& podborka, const QString& fileName);

// The browser bookmark file of the items: one folder with the given name
// holding them (built in a detached tree).
QByteArray PodborkaToFireFox(const std::vector<TBookmarkItem*>& items, const QString& folderName,
                             const TZvParameters& params, const TArticleLookup& articles);

// "Копировать подборку в закладки": each item becomes a bookmark under
// folder (order 1, exported, priority 1) with its name, cite, comment,
// article and book. Returns the number added.
int AddPodborkaToBookmarks(TBookmarkTree& tree, const TArticleLookup& articles,
                           const std::vector<TBookmarkItem*>& items, TBookmarkNode* folder);

// --- personal comments ------------------------------------------------------

// "Список всех личных комментариев": the page listing every comment file of
// selfdata with a link to its article.
QString SelfCommentsPage(const QString& selfdataFolder, const TArticleLookup& articles);
// "Выгрузить все комментарии в подборку": each comment becomes an item
// named by its article's encyclopedia title, without cite. Comments of
// articles no longer in the corpus are skipped. Returns the number added.
int SelfCommentsToPodborka(TPodborka& podborka, const QString& selfdataFolder);

}  // namespace velmar
