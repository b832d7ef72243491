/*
 * Finds "[[...]]" link elements in wiki markup and reads numeric ids out of link targets; both id
 * readers share idBetween, which takes the digits between a prefix and a final "#".
 */
#include "reading/wiki_link.h"

namespace velmar {

bool FindWikiLink(const QString& tx, qsizetype from, TWikiLink& link) {
    const qsizetype open = tx.indexOf(QStringLiteral("[["), from);
    if (open < 0) return false;
    const qsizetype close = tx.indexOf(QStringLiteral("]]"), open + 2);
    if (close < 0) return false;
    const QString inside = tx.mid(open + 2, close - open - 2);
    // Only the first "|" splits: "[[a|b|c]]" gives target "a" and shown "b|c".
    const qsizetype bar = inside.indexOf(u'|');
    link.begin = open;
    link.end = close + 2;
    if (bar >= 0) {
        link.target = inside.left(bar).trimmed();
        link.kept = inside.mid(bar + 1);
        link.shown = link.kept.trimmed();
    } else {
        link.target = inside.trimmed();
        link.kept = inside;
        link.shown = link.target;
    }
    return true;
}

namespace {

qint32 idBetween(const QString& target, const QString& prefix) {
    // At least one character must lie between the prefix and the final "#": "#artid#" gives -1 and
    // "#artid12#" gives 12. IndexLinkId on "#artid12#" reads "artid12", which is not a number, so
    // it also gives -1.
    if (!target.startsWith(prefix) || !target.endsWith(u'#') || target.size() <= prefix.size() + 1) return -1;
    bool ok = false;
    const qint32 id = target.mid(prefix.size(), target.size() - prefix.size() - 1).toInt(&ok);
    return ok && id >= 0 ? id : -1;
}

}  // namespace

qint32 CorpusLinkId(const QString& target) { return idBetween(target, QStringLiteral("#artid")); }
qint32 IndexLinkId(const QString& target) { return idBetween(target, QStringLiteral("#")); }

}  // namespace velmar
