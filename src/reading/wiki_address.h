#pragma once

#include <QString>

namespace velmar {

class TZvParameters;

// The encyclopedia page address of a page name: the server of the settings,
// "/index.php?title=", then the name with blanks written as "_". A double
// quote or "&" would end the address early in an attribute or in the query,
// so they are escaped ("%22", "%26"); names already escaped stay as they are.
QString WikiPageAddress(const TZvParameters& params, const QString& pagename);

// A local file as the address the HTML views load: "file://localhost/" and
// the path (without a leading "/", so a Unix path is not doubled).
QString LocalFileAddress(const QString& path);

}  // namespace velmar
