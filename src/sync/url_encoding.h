#pragma once

#include <QString>

namespace velmar {

// Percent-encodes a whole URL for a request. Characters that give a URL its
// shape (":/?#[]@!$&'()*+,;=") and the unreserved ones stay; every other
// character is encoded, non-ASCII ones as their UTF-8 bytes. A "%" that
// starts a valid escape ("%D0") is left alone, so an address that was
// already encoded is not encoded again; any other "%" becomes "%25".
QString EncodeURL(const QString& url);

// Percent-encodes one value of a query string (a page title, a user name):
// only the unreserved characters "A-Za-z0-9-._~" stay, so "&", "=", "+", "|"
// and blanks cannot split the query. Valid escapes are kept as in EncodeURL
// (a wiki title never contains one).
QString EncodeURLComponent(const QString& value);

}  // namespace velmar
