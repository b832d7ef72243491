// The bookmark file zvsearch.xml (and its backups and error copies): any
// bytes read into a tree or are refused with an error; a tree read writes a
// document that reads to a tree writing the same document.
#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_item.h"
#include "bookmarks/bookmark_tree.h"
#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "fuzz_support.h"

using namespace velmar;

namespace {

// The document written for what bytes read to; null when they were refused.
QByteArray readAndWrite(const QByteArray& bytes, const TArticleLookup& articles) {
    TBookmarkRecords records;
    TBookmarkTree tree(records);
    try {
        XML2Tree(tree, bytes, nullptr, articles);
    } catch (const EVelmarError&) {
        return {};
    }
    return Tree2XMLBytes(tree, nullptr, articles);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TNoArticles articles;
    const QByteArray first = readAndWrite(fuzz::bytesOf(data, size), articles);
    if (first.isNull()) return 0;
    const QByteArray second = readAndWrite(first, articles);
    if (second.isNull()) fuzz::roundTripBroken("the written bookmark file does not read");
    if (second != first) fuzz::roundTripBroken("bookmark file write, read, write");
    return 0;
}
