// A collection file (the bookmark XML with one folder "temp" of items): any
// bytes load into a collection or are refused with an error, adding nothing;
// the items loaded save to a file that loads to items saving the same file;
// the browser export of them never fails. (The folder "temp" is dated when
// the file is saved; both saves give it the same date.)
#include "bookmarks/article_lookup.h"
#include "bookmarks/podborka.h"
#include "common/errors.h"
#include "fuzz_support.h"
#include "settings/parameters.h"

using namespace velmar;

namespace {

// The saved file of what bytes load to; null when they were refused.
QByteArray loadAndSave(const QByteArray& bytes, const TArticleLookup& articles, bool browser) {
    TBookmarkRecords records;
    TPodborka list(records, articles);
    try {
        LoadPodborkaXml(list, bytes);
    } catch (const EVelmarError&) {
        if (!list.isEmpty()) fuzz::roundTripBroken("a refused file added items");
        return {};
    }
    if (browser) PodborkaToFireFox(list.Items(), QStringLiteral("Подборка"), TZvParameters(), articles);
    return PodborkaToXml(list.Items(), articles, QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TNoArticles articles;
    const QByteArray first = loadAndSave(fuzz::bytesOf(data, size), articles, true);
    if (first.isNull()) return 0;
    const QByteArray second = loadAndSave(first, articles, false);
    if (second.isNull()) fuzz::roundTripBroken("the saved collection does not load");
    if (second != first) fuzz::roundTripBroken("collection save, load, save");
    return 0;
}
