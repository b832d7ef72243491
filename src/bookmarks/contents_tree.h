#pragma once

#include "bookmarks/bookmark_item.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace velmar {

// One node of the contents tree: a record and its children.
struct TContentsNode {
    TBookmarkItem* record = nullptr;
    TContentsNode* parent = nullptr;
    std::vector<std::unique_ptr<TContentsNode>> children;
    int level = 0;
};

// The table of contents of the corpus (data/soder.tv).
struct TContentsTree {
    std::vector<std::unique_ptr<TContentsNode>> roots;
    QHash<int, TContentsNode*> BmkBackIndex;  // article id -> its node

    void Clear() {
        roots.clear();
        BmkBackIndex.clear();
    }
    bool IsEmpty() const { return roots.empty(); }
};

// Builds the tree from lines: the leading tabs and spaces give the level;
// "caption" + U+0001 + value, where a value is an article id or "|" + kind
// letter + number (g: a group node). A line more than one level deeper than
// the one before is a conversion error "Invalid level (%d) for item "%s"";
// the tree keeps what was built before it.
void LoadContentsTree(const QStringList& lines, TContentsTree& tree, TBookmarkRecords& records);

// The same from a program text file (Windows-1251 or with a byte-order mark).
void MyLoadTreeFromFile(const QString& fileName, TContentsTree& tree, TBookmarkRecords& records);

}  // namespace velmar
