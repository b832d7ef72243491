#pragma once

#include "bookmarks/bookmark_ops.h"
#include "bookmarks/contents_tree.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmar {

// What the program's own drags carry onto the bookmark tree. The data is
// self-contained (no pointers into a view), so a drop whose source has
// changed meanwhile can only miss, never touch freed memory.

// Results dragged from a search panel: from its list (every selected result,
// dropped into the target's folder) or from its result tree (groups become
// folders under the target).
inline const QString kResultsDragFormat = QStringLiteral("application/x-velmar-search-results");
struct TResultDrag {
    bool fromTree = false;
    std::vector<TResultGroup> groups;  // from the list: one group without caption
};
QByteArray EncodeResultDrag(const TResultDrag& drag);
// Empty when the bytes are not a whole result drag.
std::optional<TResultDrag> DecodeResultDrag(const QByteArray& bytes);

// A node of the contents tree, as its path of child positions from the top.
inline const QString kContentsDragFormat = QStringLiteral("application/x-velmar-contents-node");
QByteArray EncodeContentsDrag(const TContentsTree& tree, const TContentsNode* node);
// The node the path leads to in tree; null when it leads nowhere.
const TContentsNode* DecodeContentsDrag(const TContentsTree& tree, const QByteArray& bytes);

// A row of the bookmark-set grid: the set's file name (UTF-8); the drop
// downloads that set into the place of the node under the pointer.
inline const QString kBookmarkSetDragFormat = QStringLiteral("application/x-velmar-bookmark-set");

}  // namespace velmar
