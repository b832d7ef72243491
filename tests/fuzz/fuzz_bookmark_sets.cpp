// Bookmark sets: the input is cut at "\n--8<--\n" into the list page
// "/listxml.php", selfdata/bcolls.txt and a set's file as the wiki hands it
// out. Any list gives rows with a status each; bcolls.txt reads (bad entries
// skipped); a downloaded set replaces the file in selfdata/ only when it is
// a whole XML document, else the old file stays as it was, and no other
// file is left behind; a stored set imports or is refused, adding nothing.
#include "bookmarks/article_lookup.h"
#include "bookmarks/bookmark_tree.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "fuzz_http.h"
#include "fuzz_support.h"
#include "sync/bookmark_sets.h"

using namespace velmar;

namespace {

const QString kName = QStringLiteral("Набор.xml");
const QByteArray kOldSet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZvSearchBookmarksTree/>\n";

void checkList(const QString& page, const QString& selfdata) {
    TBookmarkSets sets;
    const int fresh = sets.ReadList(page, selfdata);
    if (sets.sels.size() != sets.zakls.size()) fuzz::roundTripBroken("a status per row");
    int notHere = 0;
    for (quint8 s : sets.sels) notHere += s == kSetNotLoaded ? 1 : 0;
    if (notHere != fresh) fuzz::roundTripBroken("the count of sets not here");
    sets.SelectNew();
    for (int row : sets.SelectedRows()) {
        sets.StatusText(row);
        MysqlDateToDateTime(sets.zakls[size_t(row)].dt);
    }
}

void checkDownload(const QByteArray& set, const QString& selfdata) {
    const QString file = selfdata + kName;
    fuzz::putFile(file, kOldSet);
    const QByteArray api = "<?xml version=\"1.0\"?><api><query><pages><page title=\"File:Набор.xml\"><imageinfo>"
                           "<ii url=\"http://wiki.test/images/a/ab/Набор.xml\"/></imageinfo></page></pages></query></api>";
    fuzz::TCannedClient client;
    client.answers = {{QStringLiteral("/api.php"), fuzz::canned(200, api, QStringLiteral("text/xml"))},
                      {QStringLiteral("/images/"), fuzz::canned(200, set, QStringLiteral("application/xml"))}};
    QString problem;
    const bool ok = DownloadBookmarkSet(client, QStringLiteral("http://wiki.test"), selfdata, kName, &problem);
    const QStringList left = QDir(selfdata).entryList(QDir::Files | QDir::Hidden);
    if (!left.contains(kName) || left.size() != 2) fuzz::roundTripBroken("the download left other files");
    if (readFileBytes(file) != (ok ? set : kOldSet)) fuzz::roundTripBroken("the set file is neither old nor new");

    TBookmarkRecords records;
    TBookmarkTree tree(records);
    const TNoArticles articles;
    try {
        ImportBookmarkSet(tree, file, nullptr, articles, true);
    } catch (const EVelmarError&) {
        if (!tree.roots.empty()) fuzz::roundTripBroken("a refused set added bookmarks");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString selfdata = fuzz::freshFolder("sets");
    fuzz::putFile(selfdata + QStringLiteral("bcolls.txt"), QByteArray());
    const QList<QByteArray> parts = fuzz::cutParts(fuzz::bytesOf(data, size));
    if (parts.size() > 1) fuzz::putFile(selfdata + QStringLiteral("bcolls.txt"), parts[1]);
    for (const TWikiBookmarkCollection& c : LoadWikiBookmarkCollections(selfdata + QStringLiteral("bcolls.txt")))
        CheckWikiBookmarkCollections(selfdata, c.fname, {});
    checkList(QString::fromUtf8(parts[0]), selfdata);
    if (parts.size() > 2) checkDownload(parts[2], selfdata);
    return 0;
}
