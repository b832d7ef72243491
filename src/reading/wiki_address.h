#pragma once

#include <QString>

namespace velmar {

class TZvParameters;

// The encyclopedia page address of a page name: the server of the settings,
// "/index.php?title=", then the name with blanks written as "_" and
// percent-encoded as UTF-8, as MediaWiki writes its own addresses. So the
// address is plain ASCII: a page in Windows-1251 cannot turn the title into
// other bytes, and '"', "'", "&", "?", "#" and "+" cannot end or change the
// attribute or the query. Names whose '"' and '&' are already "%22" and
// "%26" (TZvSearchArticle::GetWikiArticleName) give the same address.
QString WikiPageAddress(const TZvParameters& params, const QString& pagename);

// A local file as the address the HTML views load: "file://localhost/" and
// the path (without a leading "/", so a Unix path is not doubled).
QString LocalFileAddress(const QString& path);

}  // namespace velmar
