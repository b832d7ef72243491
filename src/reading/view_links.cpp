/*
 * Turns the href a view reports on a click into a TViewLink: a kind plus a number or a text.
 * Markers are tried in a fixed order and the first one found anywhere in the string wins. A number
 * that fails to parse throws EConvertError and does not fall through to later markers. A url that
 * matches nothing returns a default TViewLink.
 */
#include "reading/view_links.h"

#include "common/errors.h"

namespace velmar {

namespace {

// The text after the marker up to the end less its last character (the
// closing "]"), or a null string when the marker is absent.
QString markerArgument(const QString& url, QStringView marker) {
    const qsizetype at = url.indexOf(marker);
    if (at < 0) return QString();
    const qsizetype from = at + marker.size();
    // Example: in "[artid:42]" the argument is "42", the final "]" dropped. An empty argument
    // gives an empty but non-null string, so the marker still counts as found.
    const qsizetype len = url.size() - from - 1;
    return len > 0 ? url.mid(from, len) : QStringLiteral("");
}

int markerNumber(const QString& arg, const QString& url) {
    bool ok = false;
    // Blanks around the number are allowed; " 7 " gives 7.
    const int n = arg.trimmed().toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(arg, url));
    return n;
}

struct NumberedMarker {
    QStringView marker;
    TViewLinkKind kind;
};

bool tryNumbered(const QString& url, const NumberedMarker& m, TViewLink& out) {
    const QString arg = markerArgument(url, m.marker);
    if (arg.isNull()) return false;
    out.kind = m.kind;
    out.number = markerNumber(arg, url);
    return true;
}

// Both kinds of view open web addresses in the system's browser.
bool tryExternal(const QString& url, TViewLink& out) {
    if (!url.startsWith(u"http")) return false;
    out.kind = TViewLinkKind::External;
    out.text = url;
    return true;
}

}  // namespace

TViewLink ParseMainViewLink(const QString& url) {
    TViewLink link;
    if (tryExternal(url, link)) return link;
    if (tryNumbered(url, {u"[artidx:", TViewLinkKind::ArtIdx}, link)) return link;
    if (tryNumbered(url, {u"[showres:", TViewLinkKind::ShowRes}, link)) return link;
    // The search text is passed on as it is, without conversion.
    if (const QString t = markerArgument(url, u"[srchtxt:"); !t.isNull()) {
        link.kind = TViewLinkKind::SrchTxt;
        link.text = t;
        return link;
    }
    if (tryNumbered(url, {u"[artid:", TViewLinkKind::ArtId}, link)) return link;
    if (url.contains(u"[action:DeleteHistory]")) {
        link.kind = TViewLinkKind::DeleteHistory;
        return link;
    }
    if (url.contains(u"[action:DeleteSrchHistory]")) {
        link.kind = TViewLinkKind::DeleteSrchHistory;
        return link;
    }
    static const NumberedMarker rest[] = {
        {u"[SetDupe:", TViewLinkKind::SetDupe},
        {u"[UnsetDupe:", TViewLinkKind::UnsetDupe},
        {u"[editlink:", TViewLinkKind::EditLink},
        {u"[remlink:", TViewLinkKind::RemLink},
    };
    for (const NumberedMarker& m : rest)
        if (tryNumbered(url, m, link)) return link;
    return link;
}

TViewLink ParseSectionViewLink(const QString& url) {
    TViewLink link;
    if (tryExternal(url, link)) return link;
    if (tryNumbered(url, {u"[artid:", TViewLinkKind::ArtId}, link)) return link;
    // The result is returned whether or not the marker is present; when it is missing, the link
    // stays as constructed.
    tryNumbered(url, {u"[editbmk:", TViewLinkKind::EditBmk}, link);
    return link;
}

}  // namespace velmar
