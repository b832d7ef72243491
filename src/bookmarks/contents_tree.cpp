/*
 * Builds the contents tree from indented text lines. Each non-blank line is parsed into its
 * indentation level, caption and an article or group number. LoadContentsTree places it by
 * comparing its level with the previous node's, creates a record for it and indexes article nodes
 * by shlokaid in BmkBackIndex. A line may go one level deeper than the previous line, or back to
 * any shallower level.
 */
#include "bookmarks/contents_tree.h"

#include "common/errors.h"
#include "common/text_file.h"

namespace velmar {

namespace {

// level counts the leading tabs and spaces, one level each.
struct TParsedLine {
    int level = 0;
    QString caption;
    int shlokaid = 0;
    int group = -1;  // >= 0 for a group node
};

// Throws EConvertError quoting the text and its line when the trimmed text is not an integer.
int parseNumber(QStringView digits, const QString& line) {
    bool ok = false;
    const int n = digits.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(digits.toString(), line));
    return n;
}

// The caption may be followed by U+0001 and then either a plain number, which is the shlokaid, or
// text, a bar and a kind letter with a number. For example, "7|g3" gives group 3 and "7|s12" gives
// shlokaid 12; the part before the bar is not read.
TParsedLine parseLine(const QString& line) {
    TParsedLine p;
    int i = 0;
    while (i < line.size() && (line[i] == u'\t' || line[i] == u' ')) ++i;
    p.level = i;
    const QString text = line.mid(i);
    const qsizetype sep = text.indexOf(QChar(1));
    if (sep < 0) {
        p.caption = text;
        return p;
    }
    p.caption = text.left(sep);
    const QStringView value = QStringView(text).mid(sep + 1);
    const qsizetype bar = value.indexOf(u'|');
    if (bar < 0) {
        p.shlokaid = parseNumber(value, text);
        return p;
    }
    const QStringView kind = value.mid(bar + 1);
    if (kind.isEmpty()) throw EConvertError(QStringLiteral("'' is not a valid integer value (%1)").arg(text));
    const int n = parseNumber(kind.mid(1), text);
    if (kind[0] == u'g')
        p.group = n;
    else
        p.shlokaid = n;
    return p;
}

}  // namespace

void LoadContentsTree(const QStringList& lines, TContentsTree& tree, TBookmarkRecords& records) {
    TContentsNode* prev = nullptr;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        const TParsedLine p = parseLine(line);

        TContentsNode* parent = nullptr;
        if (prev) {
            // A line more than one level deeper than the previous one has no parent and is
            // refused: after a line at level 1, a line at level 3 throws.
            if (p.level > prev->level + 1)
                throw EConvertError(QStringLiteral("Invalid level (%1) for item \"%2\"").arg(p.level).arg(p.caption));
            if (p.level == prev->level + 1) {
                parent = prev;
            } else {
                // Climb to the node at this level; its parent is ours.
                TContentsNode* sibling = prev;
                while (sibling && sibling->level > p.level) sibling = sibling->parent;
                // Climbing past the top, when no node is at that level, makes the new node a
                // top-level node.
                parent = sibling ? sibling->parent : nullptr;
            }
        }

        auto node = std::make_unique<TContentsNode>();
        node->parent = parent;
        // Levels are depths in the tree: a first line that is indented still
        // becomes a top-level node, and later lines count from it.
        node->level = parent ? parent->level + 1 : 0;

        // A group line gets cite "group", idbook set to the group number and shlokaid 0. An
        // article line gets idbook 1. Both get idorder 1.
        TBookmarkItem* r = records.Create();
        r->name = p.caption;
        r->idorder = 1;
        if (p.group >= 0) {
            r->cite = QStringLiteral("group");
            r->shlokaid = 0;
            r->idbook = p.group;
        } else {
            r->shlokaid = p.shlokaid;
            r->idbook = 1;
        }
        node->record = r;

        TContentsNode* raw = node.get();
        if (parent)
            parent->children.push_back(std::move(node));
        else
            tree.roots.push_back(std::move(node));
        // Group nodes and lines without a number (shlokaid 0) are not indexed.
        if (r->shlokaid > 0) tree.BmkBackIndex.insert(r->shlokaid, raw);
        // prev is the last node added, whatever its depth, and the next line's level is measured
        // against it.
        prev = raw;
    }
}

// Errors from reading or parsing propagate, and nodes added before a bad line stay in the tree.
void MyLoadTreeFromFile(const QString& fileName, TContentsTree& tree, TBookmarkRecords& records) {
    LoadContentsTree(splitLines(MyReadFile(fileName)), tree, records);
}

}  // namespace velmar
