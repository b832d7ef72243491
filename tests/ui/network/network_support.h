#pragma once

// Helpers of the widget tests against the test wiki (fixture "wiki").

#include <QFile>
#include <QString>

namespace velmar::test {

// The running test wiki's address; "" when it is not running.
inline QString wikiUrl() {
    QFile file(QStringLiteral(VELMAR_WIKI_DIR) + QStringLiteral("/url"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace velmar::test
