// An article's files in selfdata/: the input is cut at "\n--8<--\n" into its
// link file lnk<id>.txt and its own comment sc<id>.txt. A link file loads or
// is refused with an error (and is then left alone); links that loaded write
// back and load again to the same links, and write the same bytes, unless a
// name or comment read holds the file's own markup ("<ilink", "<id", "<name",
// "<cmnt"): values are stored as they are, so such a value cannot be told
// from the elements around it. A comment
// writes back and reads again to the same text; the list of all comments
// reads whatever selfdata/ holds.
#include "bookmarks/bookmark_export.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "corpus/article.h"
#include "corpus/article_link.h"
#include "corpus/corpus.h"
#include "fuzz_support.h"

using namespace velmar;

namespace {

constexpr qint32 kId = 17;

QStringList linksOf(const TZvSearchArticle& a) {
    QStringList out;
    for (const auto& l : a.intralinks) out << l->CreateXML();
    return out;
}

bool anyMarkup(const TZvSearchArticle& a) {
    static const QStringList tags{QStringLiteral("ilink"), QStringLiteral("id"), QStringLiteral("name"),
                                  QStringLiteral("cmnt")};
    for (const auto& l : a.intralinks)
        if (fuzz::holdsMarkup(l->linkname, tags) || fuzz::holdsMarkup(l->comment, tags)) return true;
    return false;
}

void checkLinks(TCorpus& corpus, const QString& file) {
    TZvSearchArticle a(kId);
    try {
        a.LoadIntraLinks(corpus);
    } catch (const EVelmarError&) {
        return;
    }
    if (anyMarkup(a)) return;
    const QStringList links = linksOf(a);
    if (!a.UpdateLinksToFile(corpus)) fuzz::roundTripBroken("links that loaded are not written");
    const QByteArray first = QFileInfo::exists(file) ? readFileBytes(file) : QByteArray();
    TZvSearchArticle again(kId);
    try {
        again.LoadIntraLinks(corpus);
    } catch (const EVelmarError&) {
        fuzz::roundTripBroken("the written link file does not load");
    }
    if (linksOf(again) != links) fuzz::roundTripBroken("link file write, load");
    again.UpdateLinksToFile(corpus);
    if ((QFileInfo::exists(file) ? readFileBytes(file) : QByteArray()) != first)
        fuzz::roundTripBroken("link file write, load, write");
}

void checkComment(TCorpus& corpus) {
    TZvSearchArticle a(kId);
    a.LoadSelfComments(corpus);
    const QString text = a.selfcomments;
    a.UpdateSelfComments(corpus);
    TZvSearchArticle again(kId);
    again.LoadSelfComments(corpus);
    const QString expected = text.trimmed().isEmpty() ? QString() : text;
    if (again.selfcomments != expected) fuzz::roundTripBroken("own comment write, read");
    const std::vector<TSelfComment> all = ReadSelfComments(corpus.folders.selfdata());
    if (all.size() != (expected.isEmpty() ? 0u : 1u) || (!all.empty() && all[0].text != expected))
        fuzz::roundTripBroken("the list of own comments");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString home = fuzz::freshFolder("links");
    TCorpus corpus(home);
    corpus.ShowMessage = [](const QString&) {};
    const QString selfdata = corpus.folders.selfdata();
    QDir().mkpath(selfdata);
    const QList<QByteArray> parts = fuzz::cutParts(fuzz::bytesOf(data, size));
    const QString links = selfdata + QStringLiteral("lnk%1.txt").arg(kId);
    fuzz::putFile(links, parts[0]);
    if (parts.size() > 1) fuzz::putFile(selfdata + QStringLiteral("sc%1.txt").arg(kId), parts[1]);
    checkLinks(corpus, links);
    checkComment(corpus);
    return 0;
}
