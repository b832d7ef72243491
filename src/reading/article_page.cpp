/*
 * Builds the whole HTML page an article view shows. It places a style head with the reader's font
 * and colours before the body from GenerateForWebBrowser, and highlights the search words in that
 * body when the setting is on.
 */
#include "reading/article_page.h"

#include "settings/color2html.h"
#include "settings/parameters.h"

namespace velmar {

QString ArticlePageHead(const TZvParameters& params) {
    // The settings values go in unescaped; for example, FontSize 12 gives "font-size:12pt; ".
    return QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><style> body{ color:") +
           Color2HTML(params.FontColor) + QStringLiteral("; ") + QStringLiteral("font-size:") +
           QString::number(params.FontSize) + QStringLiteral("pt; ") + QStringLiteral("font-family:") + params.FontName +
           QStringLiteral("; ") + QStringLiteral("background-color:") + Color2HTML(params.BgColor) + QStringLiteral("; ") +
           QStringLiteral("}</style>");
}

THighlightResult BuildArticlePage(const TZvSearchArticle& a, const TRenderContext& ctx, const QStringList& words,
                                  bool deltags, bool ShowLinks) {
    TGenerateOptions o;
    o.deltags = deltags;
    o.ShowLinks = ShowLinks;
    const QString body = GenerateForWebBrowser(a, ctx, o);
    // The head is prepended only after highlighting, so its style text is never searched for
    // words. Without highlighting the result is the body with an empty list and 0.
    THighlightResult r = ctx.params.HighlightSearch ? HighlightSrchWords(body, words) : THighlightResult{body, {}, 0};
    r.page.prepend(ArticlePageHead(ctx.params));
    return r;
}

}  // namespace velmar
