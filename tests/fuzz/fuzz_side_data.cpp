// The side data of an article (otherdataxml: sections with their dates,
// corrections, scans, letter fields, duplicates). The first input byte picks
// the article: bit 0 a letter (group 2), bit 1 an id above 15 (one that keeps
// duplicates); the rest is the text, UTF-8. Any text reads. What was read
// writes a text that reads to the same fields and writes the same text again,
// unless a value read holds the format's own markup (an element whose name
// starts like one of its tags): the format stores values as they are, so
// such a value cannot be told from the structure around it.
#include "corpus/article.h"
#include "fuzz_support.h"

using namespace velmar;

namespace {

TZvSearchArticle articleOf(const QString& xml, quint8 kind) {
    TZvSearchArticle a((kind & 2) ? 40 : 7);
    a.id_group = (kind & 1) ? 2 : 3;
    a.ReadSideData(xml);
    return a;
}

bool holdsMarkup(const QString& value) {
    static const QStringList tags{
        QStringLiteral("comments"),   QStringLiteral("fromsymphony"), QStringLiteral("fromletters"),
        QStringLiteral("redactions"), QStringLiteral("othersources"), QStringLiteral("changedate"),
        QStringLiteral("corrections"), QStringLiteral("corritem"),    QStringLiteral("bylo"),
        QStringLiteral("stalo"),      QStringLiteral("scan"),         QStringLiteral("letter"),
        QStringLiteral("duplicates"), QStringLiteral("name"),         QStringLiteral("id"),
        QStringLiteral("perc"),       QStringLiteral("mark")};
    return fuzz::holdsMarkup(value, tags, /*digits=*/true);
}

bool anyMarkup(const TZvSearchArticle& a) {
    QStringList values{a.comments,   a.fromsymphony,   a.fromletters,    a.redactions, a.othersources,
                       a.letterfrom, a.letterto,       a.letterfromaddr, a.lettertoaddr, a.letterdate,
                       a.letterizd};
    values << a.scans << a.corr_bylo << a.corr_stalo << a.duplicatenames << a.duplicateIDs << a.duplicatePercs
           << a.duplicateMarks;
    return std::any_of(values.cbegin(), values.cend(), holdsMarkup);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const quint8 kind = data[0];
    const TZvSearchArticle read = articleOf(QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)), kind);
    const QString first = read.SideDataText({});
    if (anyMarkup(read)) return 0;
    if (articleOf(first, kind).SideDataText({}) != first) fuzz::roundTripBroken("side data write, read, write");
    return 0;
}
