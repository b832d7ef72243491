#pragma once

#include "bookmarks/bookmark_item.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace velmar {

// One node of the bookmark tree. Nodes own their children; a node keeps its
// address while it moves, so a view can map its items to nodes.
struct TBookmarkNode {
    TBookmarkItem* record = nullptr;
    TBookmarkNode* parent = nullptr;
    std::vector<std::unique_ptr<TBookmarkNode>> children;

    bool IsFolder() const { return record && record->IsFolder(); }
    bool IsBookmark() const { return record && record->IsBookmark(); }
    bool IsRootFolder() const { return record && record->IsRootFolder(); }
    QString text() const { return record ? record->name : QString(); }
};

// The image a view shows for a node (indexes into the bookmark image list).
struct TNodeImages {
    int image = 0;
    int selected = 0;
    int state = -1;
};
TNodeImages NodeImages(const TBookmarkItem& r);

// The caption of the root folder.
inline const QString kZaklRootCaption = QStringLiteral("закладки");

// The reader's bookmark tree (or a detached one: an import, a clipboard
// branch). Every change goes through these methods, which bump `revision`, so
// a view and the deferred save can tell that something changed.
class TBookmarkTree {
public:
    explicit TBookmarkTree(TBookmarkRecords& records) : m_records(records) {}
    ~TBookmarkTree();
    TBookmarkTree(const TBookmarkTree&) = delete;
    TBookmarkTree& operator=(const TBookmarkTree&) = delete;

    TBookmarkRecords& records() const { return m_records; }

    std::vector<std::unique_ptr<TBookmarkNode>> roots;  // the top level
    TBookmarkNode* ZaklRootNode = nullptr;               // the root folder "закладки" when used
    // The cut mark of "Вырезать": the node the next paste deletes.
    TBookmarkNode* node2cut = nullptr;
    bool need2cut = false;
    quint64 revision = 0;

    void Changed() { ++revision; }

    // The children list of parent; null means the top level.
    std::vector<std::unique_ptr<TBookmarkNode>>& ChildrenOf(TBookmarkNode* parent);
    const std::vector<std::unique_ptr<TBookmarkNode>>& ChildrenOf(const TBookmarkNode* parent) const;
    // Where additions go when no node is given: the root folder when there
    // is one, else the top level (null).
    TBookmarkNode* DefaultParent() const { return ZaklRootNode; }

    // A new node for record under parent (null: top level), at index (-1: last).
    TBookmarkNode* AddNode(TBookmarkNode* parent, TBookmarkItem* record, int index = -1);
    // Removes node with its subtree: the records leave the live list and are
    // marked deleted (they stay alive); a cut mark inside it is cleared; the
    // root folder is unset when it is the node.
    void DeleteNode(TBookmarkNode* node);
    // Deletes every node of the list once: a node whose ancestor is in the
    // list goes with that ancestor. The root folder is never deleted.
    void DeleteNodes(const std::vector<TBookmarkNode*>& nodes);
    // Moves node (with its subtree) under newParent at index (-1: last).
    // Refused (false) when newParent is node itself or one of its
    // descendants, or when node is the root folder.
    bool MoveNode(TBookmarkNode* node, TBookmarkNode* newParent, int index = -1);
    // Removes every node; records are detached as by DeleteNode.
    void Clear();
    // Moves the top level of other (a detached tree over the same records,
    // such as a checked import) under parent (null: the top level), in order.
    void AdoptRoots(TBookmarkTree& other, TBookmarkNode* parent);

    int IndexOf(const TBookmarkNode* node) const;
    // True when a is b or one of b's ancestors.
    static bool IsAncestorOrSelf(const TBookmarkNode* a, const TBookmarkNode* b);

    // Creates or removes the root folder: switched on, a root folder node is
    // made and every other top-level node moves into it as its last child, in
    // order; switched off, its children move to the top level in order and it
    // is deleted.
    void SetUseZaklRoot(bool on);

    // Every node in tree order (a node before its children), from the top
    // level or from one branch.
    void ForEach(const std::function<void(TBookmarkNode*)>& f) const;
    static void ForEachIn(TBookmarkNode* branch, const std::function<void(TBookmarkNode*)>& f);
    int NodeCount() const;

    // The record with this uid among the tree's nodes in tree order, then in
    // the collection list; null when none.
    TBookmarkItem* FindBookmarkByUID(int uid, const std::vector<TBookmarkItem*>& collection = {}) const;

    // The captions from the top down to node, joined by "&#62;".
    static QString PathOf(const TBookmarkNode* node);

private:
    TBookmarkRecords& m_records;
    void detachRecords(TBookmarkNode* node);
};

// The priority as an index into the colour list: priorities outside 1..7 are
// clamped, so a stray value in a file never indexes past it.
int PriorityColorIndex(int prior);

}  // namespace velmar
