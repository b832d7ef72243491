#include "common/secrets.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace velmar {

namespace {

const QString kMask = QStringLiteral("***");

}  // namespace

QString MaskSecrets(const QString& text, const QStringList& secrets) {
    QString out = text;
    // Field patterns first: they also catch values too short to mask literally.
    static const QRegularExpression cookieHeader(QStringLiteral("((?:Set-)?Cookie\\s*:)[^\\r\\n]*"),
                                                 QRegularExpression::CaseInsensitiveOption);
    out.replace(cookieHeader, QStringLiteral("\\1 ") + kMask);
    static const QRegularExpression field(
        QStringLiteral("\\b(wpPassword|password|passw|proxypassw|buttonaccesscode|session_id|sessionid)"
                       "(\\s*[=:]\\s*)[^&\\s;,\"']+"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(field, QStringLiteral("\\1\\2") + kMask);
    // Longest first, so that a secret inside another does not leave a part.
    QStringList values;
    for (const QString& s : secrets) {
        if (s.size() < 3) continue;
        values << s;
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(s));
        if (encoded != s) values << encoded;
    }
    std::sort(values.begin(), values.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& v : values) out.replace(v, kMask);
    return out;
}

}  // namespace velmar
