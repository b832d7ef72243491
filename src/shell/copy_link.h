#pragma once

#include <QString>

namespace velmar {

class TZvParameters;

// The texts the copy-link commands put on the clipboard for the open
// article. U is the article's page address, T its title in words.
struct TCopyLinkTexts {
    QString url;         // the button: U
    QString forumHtml;   // "…для форума (HTML)": an HTML fragment (text/html on the clipboard)
    QString bbCode;      // "[ZV]" + T + "[/ZV] " + selection
    QString urlAndText;  // U + " " + selection
    QString headerHtml;  // <a href="U"><span style="zv">T</span></a> + " " + selection
};

// wikiName is the article's encyclopedia title as used in addresses (with
// "_" for blanks, TZvSearchArticle::GetWikiArticleName(false)); selection is
// the plain text selected in the article view, possibly empty. The caller
// does nothing when no article is open.
TCopyLinkTexts CopyLinkTexts(const TZvParameters& params, const QString& wikiName, const QString& selection);

}  // namespace velmar
