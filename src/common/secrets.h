#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

// Replaces every secret in text by "***": the literal values (and their
// URL-encoded forms), values of cookie headers and of password and access
// code fields ("wpPassword=…", "Password=…", "proxypassw=…",
// "buttonaccesscode=…"). Values shorter than 3 characters are only masked
// through the field patterns, so that a one-letter password does not
// blank out every such letter of the report.
QString MaskSecrets(const QString& text, const QStringList& secrets);

}  // namespace velmar
