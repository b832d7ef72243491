#include "reading/wiki_address.h"

#include "settings/parameters.h"

namespace velmar {

QString WikiPageAddress(const TZvParameters& params, const QString& pagename) {
    QString server = params.WikiServer;
    while (server.endsWith(u'/')) server.chop(1);
    QString name = pagename;
    name.replace(u' ', u'_');
    name.replace(u'"', QStringLiteral("%22"));
    name.replace(QStringLiteral("&amp;"), QStringLiteral("%26"));
    name.replace(u'&', QStringLiteral("%26"));
    return server + QStringLiteral("/index.php?title=") + name;
}

QString LocalFileAddress(const QString& path) {
    QString p = path;
    while (p.startsWith(u'/')) p.remove(0, 1);
    return QStringLiteral("file://localhost/") + p;
}

}  // namespace velmar
