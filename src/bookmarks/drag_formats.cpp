/*
 * Serializes the program's two internal drag payloads with QDataStream and reads them back
 * strictly. A result drag is a version byte, the fromTree flag, a group count, then per group its
 * caption, result count and each result's id, book and caption. A contents drag is a node's list
 * of child positions from the top, and decoding walks that path again in the current tree. Both
 * decoders reject wrong versions, stream errors and leftover bytes.
 */
#include "bookmarks/drag_formats.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace velmar {

namespace {
// Written first in each payload; a decoder refuses any other value.
constexpr quint8 kResultDragVersion = 1;
constexpr quint8 kContentsDragVersion = 1;
// Far above any result list; a larger count is damage, not data.
constexpr quint32 kMaxDragItems = 10'000'000;
}  // namespace

QByteArray EncodeResultDrag(const TResultDrag& drag) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kResultDragVersion << drag.fromTree << quint32(drag.groups.size());
    for (const TResultGroup& g : drag.groups) {
        out << g.caption << quint32(g.results.size());
        for (const TArticleRef& r : g.results) out << qint32(r.articleId) << qint32(r.idbook) << r.caption;
    }
    return bytes;
}

std::optional<TResultDrag> DecodeResultDrag(const QByteArray& bytes) {
    QDataStream in(bytes);
    quint8 version = 0;
    TResultDrag drag;
    quint32 groups = 0;
    in >> version >> drag.fromTree >> groups;
    // The count is checked before the loop, so a damaged count cannot drive the loop; a short
    // stream fails here through status.
    if (in.status() != QDataStream::Ok || version != kResultDragVersion || groups > kMaxDragItems) return {};
    for (quint32 i = 0; i < groups; ++i) {
        TResultGroup g;
        quint32 n = 0;
        in >> g.caption >> n;
        if (in.status() != QDataStream::Ok || n > kMaxDragItems) return {};
        for (quint32 k = 0; k < n; ++k) {
            qint32 id = 0, book = 0;
            TArticleRef r;
            in >> id >> book >> r.caption;
            if (in.status() != QDataStream::Ok) return {};
            r.articleId = id;
            r.idbook = book;
            g.results.push_back(std::move(r));
        }
        drag.groups.push_back(std::move(g));
    }
    // Leftover bytes mean the payload is not exactly one result drag, so none of it is used.
    if (!in.atEnd()) return {};
    return drag;
}

namespace {
// The position of node among siblings; -1 when it is not there.
qint32 PositionIn(const std::vector<std::unique_ptr<TContentsNode>>& siblings, const TContentsNode* node) {
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return qint32(i);
    return -1;
}
}  // namespace

QByteArray EncodeContentsDrag(const TContentsTree& tree, const TContentsNode* node) {
    std::vector<qint32> path;
    // Climbs to the top, recording each index among its siblings; the second child of the third
    // root gives [1, 2], reversed to [2, 1].
    for (; node; node = node->parent)
        path.push_back(PositionIn(node->parent ? node->parent->children : tree.roots, node));
    std::reverse(path.begin(), path.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kContentsDragVersion << quint32(path.size());
    for (qint32 p : path) out << p;
    return bytes;
}

const TContentsNode* DecodeContentsDrag(const TContentsTree& tree, const QByteArray& bytes) {
    QDataStream in(bytes);
    quint8 version = 0;
    quint32 depth = 0;
    in >> version >> depth;
    if (in.status() != QDataStream::Ok || version != kContentsDragVersion || depth == 0 || depth > 10'000)
        return nullptr;
    const TContentsNode* node = nullptr;
    for (quint32 i = 0; i < depth; ++i) {
        qint32 at = -1;
        in >> at;
        const auto& siblings = node ? node->children : tree.roots;
        // Each index is checked against the current sibling list, so a path into a tree that has
        // since lost nodes yields null.
        if (in.status() != QDataStream::Ok || at < 0 || size_t(at) >= siblings.size()) return nullptr;
        node = siblings[size_t(at)].get();
    }
    return in.atEnd() ? node : nullptr;
}

}  // namespace velmar
