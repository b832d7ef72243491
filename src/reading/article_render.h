#pragma once

#include "reading/render_context.h"

#include <QString>

namespace velmar {

class TZvSearchArticle;

// How an article's text is rendered (GenerateForWebBrowser's switches).
struct TGenerateOptions {
    bool addtext = true;        // the text itself, not only the title
    bool deltags = true;        // links become HTML (or plain text); else they stay markup
    bool artnameislink = true;  // the title links to the encyclopedia page
    bool ShowLinks = true;      // links stay links; else only their shown text remains
    bool wikiformat = false;    // wiki markup for an upload instead of an HTML body
    bool addletterinfo = true;  // the letter box before the text
    bool ispodborka = false;    // a collection: never the English text
    bool RefsToHTML = true;     // footnotes numbered with a notes list
};

// The HTML body (or, in wiki format, the wiki text) of an article: its title,
// the letter box and its rendered text; in editor mode also the English text.
QString GenerateForWebBrowser(const TZvSearchArticle& a, const TRenderContext& ctx, const TGenerateOptions& o);

// Rendering of a text of article a: heading removed, footnotes, links, line
// breaks of the early books, picture sources made absolute. A picture without
// a recognisable source shows "Ошибка при обработке картинки"; the pictures
// after it are left as they are.
QString StandartChangings(const TZvSearchArticle& a, const TRenderContext& ctx, const QString& tx, bool deltgs,
                          bool wikiformat, bool ShowLinks, bool RefsToHTML);

}  // namespace velmar
