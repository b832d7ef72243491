/*
 * Holds the bookmark tree. Each node owns its children through unique_ptr, the top level lives in
 * roots, and each node points at a TBookmarkItem record kept alive by m_records. Adding a node
 * attaches and revives its record. Deleting a branch detaches every record in it, marks them
 * deleted, clears any cut or root-folder mark pointing into it, and frees the nodes without
 * recursion. Structural changes call Changed. SetUseZaklRoot wraps the whole top level into a root
 * folder (shlokaid -1000) or unwraps it again.
 */
#include "bookmarks/bookmark_tree.h"

#include <QSet>

#include <algorithm>

namespace velmar {

TNodeImages NodeImages(const TBookmarkItem& r) {
    // Checked before IsFolder, which is also true for the root folder.
    if (r.IsRootFolder()) return {4, 4, 4};
    if (r.IsFolder()) return r.isimport ? TNodeImages{6, 7} : TNodeImages{1, 2};
    return r.HasCiteOrComment() ? TNodeImages{3, 3} : TNodeImages{0, 0};
}

// For example, priority 0 gives 0, priority 3 gives 2 and priority 9 gives 6.
int PriorityColorIndex(int prior) { return std::clamp(prior, 1, 7) - 1; }

namespace {

// Frees a subtree without recursion, so that no depth can exhaust the stack.
void destroy(std::unique_ptr<TBookmarkNode> node) {
    std::vector<std::unique_ptr<TBookmarkNode>> pending;
    pending.push_back(std::move(node));
    while (!pending.empty()) {
        std::unique_ptr<TBookmarkNode> n = std::move(pending.back());
        pending.pop_back();
        // The children move to pending before n goes out of scope, so each destructor frees only
        // an empty list.
        for (auto& c : n->children) pending.push_back(std::move(c));
    }
}

}  // namespace

TBookmarkTree::~TBookmarkTree() {
    for (auto& r : roots) destroy(std::move(r));
}

std::vector<std::unique_ptr<TBookmarkNode>>& TBookmarkTree::ChildrenOf(TBookmarkNode* parent) {
    return parent ? parent->children : roots;
}

const std::vector<std::unique_ptr<TBookmarkNode>>& TBookmarkTree::ChildrenOf(const TBookmarkNode* parent) const {
    return parent ? parent->children : roots;
}

TBookmarkNode* TBookmarkTree::AddNode(TBookmarkNode* parent, TBookmarkItem* record, int index) {
    auto node = std::make_unique<TBookmarkNode>();
    node->record = record;
    node->parent = parent;
    if (record) {
        // Reviving puts a record removed earlier back into the live list, so a record can move to
        // a new node.
        record->assigned = node.get();
        m_records.Revive(record);
    }
    TBookmarkNode* raw = node.get();
    auto& list = ChildrenOf(parent);
    // An out-of-range index, such as -1 or anything past the end, appends.
    if (index < 0 || size_t(index) > list.size()) index = int(list.size());
    list.insert(list.begin() + index, std::move(node));
    Changed();
    return raw;
}

void TBookmarkTree::detachRecords(TBookmarkNode* node) {
    // One pass over the live list for the whole subtree, not one per record.
    QSet<TBookmarkItem*> gone;
    ForEachIn(node, [&](TBookmarkNode* n) {
        // Clearing these marks keeps node2cut and ZaklRootNode from pointing at nodes about to be
        // freed.
        if (n == node2cut) {
            node2cut = nullptr;
            need2cut = false;
        }
        if (n == ZaklRootNode) ZaklRootNode = nullptr;
        if (!n->record) return;
        n->record->assigned = nullptr;
        n->record->deleted = true;
        gone.insert(n->record);
    });
    auto& live = m_records.bmks;
    live.erase(std::remove_if(live.begin(), live.end(), [&](TBookmarkItem* r) { return gone.contains(r); }),
               live.end());
}

void TBookmarkTree::DeleteNode(TBookmarkNode* node) {
    if (!node) return;
    // Records are detached while the subtree still exists, before it is freed below.
    detachRecords(node);
    auto& list = ChildrenOf(node->parent);
    const auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == node; });
    if (it == list.end()) return;
    std::unique_ptr<TBookmarkNode> owned = std::move(*it);
    list.erase(it);
    destroy(std::move(owned));
    Changed();
}

void TBookmarkTree::DeleteNodes(const std::vector<TBookmarkNode*>& nodes) {
    const QSet<TBookmarkNode*> chosen(nodes.begin(), nodes.end());
    std::vector<TBookmarkNode*> tops;
    for (TBookmarkNode* n : nodes) {
        // The root folder is never deleted here, though its children can be chosen one by one.
        if (!n || n->IsRootFolder()) continue;
        bool underChosen = false;
        // A node under a chosen ancestor is freed with that ancestor, so deleting it again
        // afterwards would touch freed memory.
        for (TBookmarkNode* p = n->parent; p && !underChosen; p = p->parent) underChosen = chosen.contains(p);
        if (!underChosen && std::find(tops.begin(), tops.end(), n) == tops.end()) tops.push_back(n);
    }
    for (TBookmarkNode* n : tops) DeleteNode(n);
}

// Walks up from b to the top; a node counts as its own ancestor.
bool TBookmarkTree::IsAncestorOrSelf(const TBookmarkNode* a, const TBookmarkNode* b) {
    for (const TBookmarkNode* p = b; p; p = p->parent)
        if (p == a) return true;
    return false;
}

bool TBookmarkTree::MoveNode(TBookmarkNode* node, TBookmarkNode* newParent, int index) {
    // Refuses moving the root folder, or moving a node into its own subtree.
    if (!node || node->IsRootFolder() || (newParent && IsAncestorOrSelf(node, newParent))) return false;
    auto& from = ChildrenOf(node->parent);
    const auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == node; });
    const int oldIndex = int(it - from.begin());
    std::unique_ptr<TBookmarkNode> owned = std::move(*it);
    from.erase(it);
    // An index counted before the move shifts when the node left the same list.
    if (node->parent == newParent && index > oldIndex) --index;
    node->parent = newParent;
    auto& to = ChildrenOf(newParent);
    if (index < 0 || size_t(index) > to.size()) index = int(to.size());
    to.insert(to.begin() + index, std::move(owned));
    Changed();
    return true;
}

// Going through DeleteNode detaches every record and clears the marks, which clearing roots
// directly would not do.
void TBookmarkTree::Clear() {
    while (!roots.empty()) DeleteNode(roots.back().get());
}

void TBookmarkTree::AdoptRoots(TBookmarkTree& other, TBookmarkNode* parent) {
    auto& to = ChildrenOf(parent);
    for (auto& n : other.roots) {
        // Only parent links change; the moved nodes keep their record pointers.
        n->parent = parent;
        to.push_back(std::move(n));
    }
    other.roots.clear();
    // The other tree now has no nodes, so its marks must not point into the adopted ones.
    other.ZaklRootNode = nullptr;
    other.node2cut = nullptr;
    other.need2cut = false;
    other.Changed();
    Changed();
}

int TBookmarkTree::IndexOf(const TBookmarkNode* node) const {
    const auto& list = ChildrenOf(node->parent);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node) return int(i);
    return -1;
}

void TBookmarkTree::SetUseZaklRoot(bool on) {
    // Nothing happens when the tree is already in the requested state.
    if (on == (ZaklRootNode != nullptr)) return;
    if (on) {
        TBookmarkItem* r = m_records.Create();
        r->name = kZaklRootCaption;
        r->shlokaid = -1000;
        r->prior = 1;
        TBookmarkNode* root = AddNode(nullptr, r, 0);
        while (roots.size() > 1) MoveNode(roots[1].get(), root);
        ZaklRootNode = root;
    } else {
        TBookmarkNode* root = ZaklRootNode;
        int at = IndexOf(root);
        while (!root->children.empty()) MoveNode(root->children.front().get(), nullptr, ++at);
        DeleteNode(root);
        ZaklRootNode = nullptr;
    }
    Changed();
}

void TBookmarkTree::ForEachIn(TBookmarkNode* branch, const std::function<void(TBookmarkNode*)>& f) {
    // Iterative, so a deeply nested file cannot exhaust the stack.
    std::vector<TBookmarkNode*> stack{branch};
    while (!stack.empty()) {
        TBookmarkNode* n = stack.back();
        stack.pop_back();
        f(n);
        // Children are pushed in reverse so the first child pops first, which gives pre-order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
    }
}

void TBookmarkTree::ForEach(const std::function<void(TBookmarkNode*)>& f) const {
    for (const auto& r : roots) ForEachIn(r.get(), f);
}

int TBookmarkTree::NodeCount() const {
    int n = 0;
    ForEach([&](TBookmarkNode*) { ++n; });
    return n;
}

TBookmarkItem* TBookmarkTree::FindBookmarkByUID(int uid, const std::vector<TBookmarkItem*>& collection) const {
    TBookmarkItem* found = nullptr;
    ForEach([&](TBookmarkNode* n) {
        // Tree nodes take precedence over the collection. After a hit the walk still visits every
        // node but ignores further matches.
        if (!found && n->record && n->record->uid == uid) found = n->record;
    });
    if (found) return found;
    for (TBookmarkItem* r : collection)
        if (r && r->uid == uid) return r;
    return nullptr;
}

QString TBookmarkTree::PathOf(const TBookmarkNode* node) {
    QStringList parts;
    // Node texts are joined here without HTML escaping.
    for (const TBookmarkNode* p = node; p; p = p->parent) parts.prepend(p->text());
    return parts.join(QStringLiteral("&#62;"));
}

}  // namespace velmar
