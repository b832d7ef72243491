#pragma once

#include <QString>

namespace velmar {

class TZvSearchArticle;
class TCorpus;

// HTML fragments of an article's section panels; "" when there is nothing to
// show.
// The page scans kept on disk (scans listed but not downloaded are skipped).
QString HTMLScans(const TZvSearchArticle& a, const TCorpus& corpus);
// The corrections as a two-column table "В оригинале" / "В текущем тексте".
QString HTMLCorrections(const TZvSearchArticle& a);
// The article's own links (with edit and delete pictures), then, when links
// made from other articles exist, the list of those and the untyped ones.
QString HTMLIntraLinks(const TZvSearchArticle& a, const TCorpus& corpus);

// The name of the article's corrections template page.
QString GetIspravlTemplatePage(const TZvSearchArticle& a);

}  // namespace velmar
