/*
 * Keeps the collection as a vector of entries, each pointing to a record created in and removed
 * from the shared TBookmarkRecords, plus a checked flag; every change bumps revision. Items enter
 * through AddItem2Podborka, directly or from walks over bookmark or contents branches, XML files
 * and personal comments; the walks turn duplicates on and put the caller's setting back
 * afterwards. File exports copy the items into a private records list and tree built on the stack,
 * so the reader's bookmark tree is not changed, and hand that tree to the XML or browser
 * exporters.
 */
#include "bookmarks/podborka.h"

#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_ops.h"
#include "bookmarks/bookmark_xml.h"
#include "common/ole_date.h"
#include "common/text_file.h"

#include <algorithm>

namespace velmar {

TPodborka::~TPodborka() = default;

TBookmarkItem* TPodborka::item(int index) const {
    // Out-of-range indexes, including -1 from indexOf, give null.
    return index >= 0 && index < count() ? m_entries[size_t(index)].item : nullptr;
}

bool TPodborka::isChecked(int index) const { return index >= 0 && index < count() && m_entries[size_t(index)].checked; }

void TPodborka::setChecked(int index, bool on) {
    // Setting the state it already has returns before revision, so views are not told to refresh
    // for nothing.
    if (index < 0 || index >= count() || m_entries[size_t(index)].checked == on) return;
    m_entries[size_t(index)].checked = on;
    ++revision;
}

int TPodborka::indexOf(const TBookmarkItem* r) const {
    for (int i = 0; i < count(); ++i)
        if (m_entries[size_t(i)].item == r) return i;
    return -1;
}

TBookmarkItem* TPodborka::FindPodborkaByID(int artid) const {
    for (const TPodborkaEntry& e : m_entries)
        if (e.item->shlokaid == artid) return e.item;
    return nullptr;
}

TBookmarkItem* TPodborka::FindPodborkaByIDCiteComment(int artid, const QString& cite, const QString& comment) const {
    for (const TPodborkaEntry& e : m_entries)
        if (e.item->shlokaid == artid && e.item->cite == cite && e.item->comment == comment) return e.item;
    return nullptr;
}

TBookmarkItem* TPodborka::AddItem2Podborka(int artid, int idbook, const QString& wikiname, const QString& comment,
                                           const QString& cite, const QString& name, bool* added) {
    if (added) *added = false;
    // The article-only check runs only while duplicates are off; the full match below runs in both
    // modes. With duplicates on and article 5 with cite A present, adding 5 with cite B appends,
    // while adding 5 with cite A returns the existing item.
    if (!allowduplicatePodborkas)
        if (TBookmarkItem* same = FindPodborkaByID(artid)) return same;
    if (TBookmarkItem* same = FindPodborkaByIDCiteComment(artid, cite, comment)) return same;

    TBookmarkItem* r = m_records.Create();
    r->shlokaid = artid;
    r->idbook = idbook;
    r->name = name;
    r->cite = cite;
    r->comment = comment;
    r->FWikiArtName = wikiname;
    // The title is looked up only for a positive article id when none was given.
    if (r->FWikiArtName.isEmpty() && artid > 0) GetWikiArtName(*r, m_articles);
    m_entries.push_back({r, true});
    ++revision;
    if (added) *added = true;
    return r;
}

void TPodborka::DeleteItemFromPodborka(int index) {
    if (index < 0 || index >= count()) return;
    // The record is detached from the run's list before the entry is erased; revision rises once
    // per item.
    m_records.Remove(m_entries[size_t(index)].item);
    m_entries.erase(m_entries.begin() + index);
    ++revision;
}

void TPodborka::DeleteItems(std::vector<int> indexes) {
    // Sorting and dropping repeats turns {3, 1, 3} into deleting 3 then 1; deleting 3 a second
    // time would remove whichever item had moved into that slot.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    // From the end, so the indexes still to go stay valid.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) DeleteItemFromPodborka(*it);
}

void TPodborka::Clear() {
    // revision rises even when the list was already empty.
    for (const TPodborkaEntry& e : m_entries) m_records.Remove(e.item);
    m_entries.clear();
    ++revision;
}

bool TPodborka::MoveItem(int from, int to) {
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to) return false;
    // The entry is copied before the erase; to then indexes the shortened list, so moving 0 to 2
    // in [a, b, c] gives [b, c, a].
    const TPodborkaEntry e = m_entries[size_t(from)];
    m_entries.erase(m_entries.begin() + from);
    m_entries.insert(m_entries.begin() + to, e);
    ++revision;
    return true;
}

std::vector<TBookmarkItem*> TPodborka::Items() const {
    std::vector<TBookmarkItem*> out;
    for (const TPodborkaEntry& e : m_entries) out.push_back(e.item);
    return out;
}

std::vector<TBookmarkItem*> TPodborka::CheckedItems() const {
    std::vector<TBookmarkItem*> out;
    for (const TPodborkaEntry& e : m_entries)
        if (e.checked) out.push_back(e.item);
    return out;
}

void TPodborka::addFromNode(const TBookmarkNode& n, int& added) {
    // Records with article 0 and the root folder are skipped, but their children are still walked.
    if (TBookmarkItem* r = n.record; r && r->shlokaid != 0 && !r->IsRootFolder()) {
        bool isNew = false;
        TBookmarkItem* item =
            AddItem2Podborka(r->shlokaid, r->idbook, GetWikiArtName(*r, m_articles), r->comment, r->cite, r->name, &isNew);
        // An item returned because it already matched keeps its own fields and is not counted.
        if (isNew) {
            // The date it was first gathered travels with the item.
            item->createdate = r->createdate;
            item->createdText = r->createdText;
            ++added;
        }
    }
    for (const auto& c : n.children) addFromNode(*c, added);
}

int TPodborka::Tree2Podborka(const TBookmarkTree& tree, const TBookmarkNode* node) {
    // The caller's setting is put back after the walk, so the duplicates-on mode does not outlast
    // the call.
    const bool saved = allowduplicatePodborkas;
    allowduplicatePodborkas = true;
    int added = 0;
    if (node) {
        addFromNode(*node, added);
    } else {
        for (const auto& top : tree.roots) addFromNode(*top, added);
    }
    allowduplicatePodborkas = saved;
    return added;
}

void TPodborka::addFromContents(const TContentsNode& n, int& added) {
    // Only nodes with a positive article id become items; others still pass their children on. The
    // book comes from the article lookup when the article is known, otherwise from the record.
    if (const TBookmarkItem* r = n.record; r && r->shlokaid > 0) {
        const auto facts = m_articles.Facts(r->shlokaid);
        bool isNew = false;
        AddItem2Podborka(r->shlokaid, facts ? facts->idbook : r->idbook, QString(), r->comment, r->cite, r->name,
                         &isNew);
        if (isNew) ++added;
    }
    for (const auto& c : n.children) addFromContents(*c, added);
}

int TPodborka::ContentsTree2Podborka(const TContentsNode& node) {
    const bool saved = allowduplicatePodborkas;
    allowduplicatePodborkas = true;
    int added = 0;
    addFromContents(node, added);
    allowduplicatePodborkas = saved;
    return added;
}

bool TPodborka::IsMissing(const TBookmarkItem& r) const {
    const auto facts = m_articles.Facts(r.shlokaid);
    // Missing both when the lookup has no facts and when the book has no name.
    return !facts || m_articles.BookName(facts->idbook).isEmpty();
}

// --------------------------------------------------------------- the file

namespace {

// A detached tree holding a folder "temp" with copies of the items.
struct TDetachedFolder {
    // Declared before tree, so it already exists when tree is constructed with a reference to it.
    TBookmarkRecords records;
    TBookmarkTree tree{records};
    TBookmarkNode* folder = nullptr;

    TDetachedFolder(const QString& name, const std::vector<TBookmarkItem*>& items, const TArticleLookup& articles) {
        // A top-level folder of the detached tree; the items are copied under it.
        folder = AddCategoryToBookmarks(tree, name, nullptr, 1);
        AddPodborkaToBookmarks(tree, articles, items, folder);
    }
};

}  // namespace

int AddPodborkaToBookmarks(TBookmarkTree& tree, const TArticleLookup& articles,
                           const std::vector<TBookmarkItem*>& items, TBookmarkNode* folder) {
    int n = 0;
    for (TBookmarkItem* r : items) {
        TBookmarkNode* node =
            AddBookmarkToBookmarks(tree, articles, r->name, folder, r->cite, r->shlokaid, 1, r->idbook, 1, 1, r->comment);
        // The encyclopedia title and creation dates are not among AddBookmarkToBookmarks's
        // arguments, so they are copied onto the new record here.
        node->record->FWikiArtName = r->FWikiArtName;
        node->record->createdate = r->createdate;
        node->record->createdText = r->createdText;
        ++n;
    }
    // Changed is signalled once for the whole batch, and not at all when items is empty.
    if (n > 0) tree.Changed();
    return n;
}

QByteArray PodborkaToXml(const std::vector<TBookmarkItem*>& items, const TArticleLookup& articles,
                         const QDateTime& savedAt) {
    TDetachedFolder temp(QStringLiteral("temp"), items, articles);
    // Only a valid savedAt overwrites the folder's creation date.
    if (savedAt.isValid()) temp.folder->record->createdate = QDateTimeToDateTime(savedAt);
    return Tree2XMLBytes(temp.tree, temp.folder, articles);
}

QByteArray PodborkaToFireFox(const std::vector<TBookmarkItem*>& items, const QString& folderName,
                             const TZvParameters& params, const TArticleLookup& articles) {
    TDetachedFolder folder(folderName, items, articles);
    return Tree2FireFox(folder.tree, folder.folder, params, articles);
}

void SavePodborkaXml(const std::vector<TBookmarkItem*>& items, const QString& fileName, const TArticleLookup& articles,
                     const QDateTime& savedAt) {
    writeFileAtomically(fileName, PodborkaToXml(items, articles, savedAt));
}

int LoadPodborkaXml(TPodborka& podborka, const QByteArray& xml, const QString& source) {
    // A throwaway records list and tree: XML2Tree fills them and Tree2Podborka copies into the
    // collection's own records, so nothing here outlives the call.
    TBookmarkRecords records;
    TBookmarkTree tree{records};
    XML2Tree(tree, xml, nullptr, podborka.articles(), source);
    return podborka.Tree2Podborka(tree, nullptr);
}

int LoadPodborkaXmlFile(TPodborka& podborka, const QString& fileName) {
    return LoadPodborkaXml(podborka, readFileBytes(fileName), fileName);
}

// ------------------------------------------------------- personal comments

QString SelfCommentsPage(const QString& selfdataFolder, const TArticleLookup& articles) {
    QString page = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><body>");
    const auto comments = ReadSelfComments(selfdataFolder);
    // An empty tab would look like a page that failed to load.
    if (comments.empty()) page += QStringLiteral("Личных комментариев нет.");
    for (const TSelfComment& c : comments) {
        const auto facts = articles.Facts(c.articleId);
        const QString title = facts ? BookmarkNameFromTitle(facts->wikiName)
                                    : QStringLiteral("статья %1 (нет в корпусе)").arg(c.articleId);
        QString text = EscapeHtml(c.text);
        // Escaping comes first, so the inserted br tags stay markup; CRLF line ends in the comment
        // become breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        // Each entry links by the [artid:N] address, followed by the comment text and a blank
        // line.
        page += QStringLiteral("<a href=\"[artid:%1]\">").arg(c.articleId) + EscapeHtml(title) +
                QStringLiteral("</a><br>") + text + QStringLiteral("<br><br>");
    }
    return page + QStringLiteral("</body>");
}

int SelfCommentsToPodborka(TPodborka& podborka, const QString& selfdataFolder) {
    int n = 0;
    // Comments whose article has no facts are skipped; an item already present for the same
    // article, or, with duplicates on, with the same text and no cite, is returned and not
    // counted.
    for (const TSelfComment& c : ReadSelfComments(selfdataFolder)) {
        const auto facts = podborka.articles().Facts(c.articleId);
        if (!facts) continue;
        bool added = false;
        podborka.AddItem2Podborka(c.articleId, facts->idbook, facts->wikiName, c.text, QString(),
                                  BookmarkNameFromTitle(facts->wikiName), &added);
        if (added) ++n;
    }
    return n;
}

}  // namespace velmar
