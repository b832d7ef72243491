#pragma once

#include "reading/article_render.h"
#include "reading/highlight.h"

#include <QString>
#include <QStringList>

namespace velmar {

class TZvParameters;

// The head an article view puts before every article page: the code page and
// the reader's font and colours.
QString ArticlePageHead(const TZvParameters& params);

// An article page as an article view loads it: the head, the body of
// GenerateForWebBrowser (title as a link, letter box, footnotes) and, when
// the setting HighlightSearch is on, the words marked. deltags and ShowLinks
// are the view's hidetags and ShowWikiLinks.
THighlightResult BuildArticlePage(const TZvSearchArticle& a, const TRenderContext& ctx, const QStringList& words,
                                  bool deltags, bool ShowLinks);

}  // namespace velmar
