#include "shell/copy_link.h"

#include "reading/wiki_address.h"

namespace velmar {

TCopyLinkTexts CopyLinkTexts(const TZvParameters& params, const QString& wikiName, const QString& selection) {
    const QString u = WikiPageAddress(params, wikiName);
    QString t = wikiName;
    t.replace(u'_', u' ');
    const QString q = QStringLiteral("\"");

    TCopyLinkTexts r;
    r.url = u;
    // This one goes to the clipboard as HTML, so the plain selection is
    // escaped; unescaped, a "<" in the text would swallow what follows it.
    r.forumHtml = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">") +
                  QStringLiteral("<body><a href=") + q + u + q + u'>' + t + QStringLiteral("</a> ") +
                  selection.toHtmlEscaped() + QStringLiteral("</body>");
    r.bbCode = QStringLiteral("[ZV]") + t + QStringLiteral("[/ZV] ") + selection;
    r.urlAndText = u + u' ' + selection;
    r.headerHtml = QStringLiteral("<a href=") + q + u + q + QStringLiteral("><span style=") + q +
                   QStringLiteral("zv") + q + u'>' + t + QStringLiteral("</span></a> ") + selection;
    return r;
}

}  // namespace velmar
