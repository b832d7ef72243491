// The XBEL import (browser bookmarks of this or another program): any bytes
// read into a tree or are refused with an error; a tree read exports to XBEL
// that imports to the same tree (every stored field, compared through the
// bookmark file's format) and exports to the same XBEL again.
#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_item.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "fuzz_support.h"

using namespace velmar;

namespace {

// Articles "Статья_1" … "Статья_50" in three books, so that bookmarks of
// other programs can match by their address.
const TTableArticles& articles() {
    static const TTableArticles table = [] {
        TTableArticles t;
        for (int id = 1; id <= 50; ++id)
            t.articles.insert(id, {QStringLiteral("Статья_") + QString::number(id), id % 3 + 1, id});
        t.books = {{1, QStringLiteral("Первая")}, {2, QStringLiteral("Вторая")}, {3, QStringLiteral("Третья")}};
        return t;
    }();
    return table;
}

TZvParameters server() {
    TZvParameters p;
    p.WikiServer = QStringLiteral("http://w/");
    return p;
}

struct TImported {
    bool accepted = false;
    QByteArray bookmarkFile;  // the tree in the bookmark file's format
    QByteArray xbel;          // the tree exported again
};

TImported import(const QByteArray& bytes) {
    TBookmarkRecords records;
    TBookmarkTree tree(records);
    try {
        Xbel2Tree(tree, bytes, nullptr, articles());
    } catch (const EVelmarError&) {
        return {};
    }
    return {true, Tree2XMLBytes(tree, nullptr, articles()), Tree2Xbel(tree, nullptr, server(), articles())};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TImported first = import(fuzz::bytesOf(data, size));
    if (!first.accepted) return 0;
    const TImported second = import(first.xbel);
    if (!second.accepted) fuzz::roundTripBroken("the exported XBEL does not import");
    if (second.bookmarkFile != first.bookmarkFile) fuzz::roundTripBroken("XBEL import, export, import: another tree");
    if (second.xbel != first.xbel) fuzz::roundTripBroken("XBEL export, import, export");
    return 0;
}
