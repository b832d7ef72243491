#include "reading/wiki_address.h"

#include "settings/parameters.h"

#include <QUrl>

namespace velmar {

QString WikiPageAddress(const TZvParameters& params, const QString& pagename) {
    QString server = params.WikiServer;
    while (server.endsWith(u'/')) server.chop(1);
    // Names come as plain titles (possibly with "&amp;" from a page) or as
    // articles' page names, whose '"' and '&' are already "%22" and "%26":
    // both become the plain title first, so nothing is encoded twice.
    QString name = pagename;
    name.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    name.replace(QStringLiteral("%22"), QStringLiteral("\""));
    name.replace(QStringLiteral("%26"), QStringLiteral("&"));
    name.replace(u' ', u'_');
    // The characters MediaWiki itself leaves unencoded in its addresses.
    static const QByteArray kKept = QByteArrayLiteral(";@$!*(),/:");
    return server + QStringLiteral("/index.php?title=") + QString::fromLatin1(QUrl::toPercentEncoding(name, kKept));
}

QString LocalFileAddress(const QString& path) {
    QString p = path;
    while (p.startsWith(u'/')) p.remove(0, 1);
    return QStringLiteral("file://localhost/") + p;
}

}  // namespace velmar
