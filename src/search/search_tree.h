#pragma once

#include <QString>

#include <vector>

namespace velmar {

class TZvSearchResult;

// One row of the result list. The caption is the result's, made when first
// asked for.
struct TSearchListRow {
    TZvSearchResult* result = nullptr;
    QString caption() const;
};

// A node of the result tree: a book group, a year node under the letters
// group, or a result.
struct TSearchTreeNode {
    QString caption;
    TZvSearchResult* result = nullptr;  // result nodes only
    qint32 year = -1;                   // year nodes only; 0 is "без даты"
    bool expanded = true;
    std::vector<TSearchTreeNode> children;
};

using TSearchTree = std::vector<TSearchTreeNode>;

}  // namespace velmar
