/*
 * Builds the small HTML pages shown beside an article: one reading-history line that links to an
 * article id, the styled page of a section panel, and the pages of read articles and of search
 * queries, plus the history reset. Both history pages come from one shared builder that prints the
 * stored lines in reverse, so the last stored line shows first.
 */
#include "reading/frame_pages.h"

#include "common/ole_date.h"
#include "common/text_helpers.h"
#include "reading/article_page.h"
#include "reading/section_text.h"
#include "settings/color2html.h"
#include "settings/parameters.h"

namespace velmar {

QString ArtHistoryLine(const QDateTime& when, int id, const QString& bookText, const QString& articleText) {
    // The link target "[artid:N]" is a bracketed pseudo-URL, not a file or web address.
    return QStringLiteral("<b>") + DateTimeToStr(QDateTimeToDateTime(when), true) +
           QStringLiteral("</b> <a href=\"[artid:") + QString::number(id) + QStringLiteral("]\">") + bookText +
           u' ' + articleText + QStringLiteral("</a>");
}

QString SectionPageText(const QString& content, TCorpus& corpus, const TZvParameters& params) {
    if (IsEmptyPP(content)) return QString();
    QString tx = content;
    // Links are rewritten on a copy, before the wiki conversion, so the caller's content stays
    // unchanged.
    UpdateLinksToWWW(tx, corpus, params);
    QString body = WikiToHTML(tx);
    // Only CR LF pairs become breaks; a lone LF stays in the text.
    body.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    const QString fontColor = Color2HTML(params.FontColor);
    // The font colour goes both into the body style and into a font element around the text.
    return QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                          "<html><body bgcolor=\"") +
           Color2HTML(params.BgColor) + QStringLiteral("\" style=\"font-size:") + QString::number(params.FontSize) +
           QStringLiteral("pt; color:") + fontColor + QStringLiteral("; font-family:") + params.FontName +
           QStringLiteral(";\"><font color=\"") + fontColor + QStringLiteral("\">") + body +
           QStringLiteral("</font></body></html>");
}

void ClearReadingHistory(QStringList& art_history) {
    // With one line or none the list is left as it is; otherwise only the last line survives, so
    // three lines leave just the third.
    if (art_history.size() > 1) art_history = QStringList{art_history.last()};
}

namespace {

QString historyPage(const QStringList& lines, const TZvParameters& params, const QString& title,
                    const QString& clearLink) {
    QString page = ArticlePageHead(params);
    page += QStringLiteral("<h3>") + title + QStringLiteral("</h3><p><a href=\"") + clearLink +
            QStringLiteral("\">Очистить историю</a></p>");
    // Walks from the end so the last stored line is printed first; each line ends with a break and
    // CR LF.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) page += lines[i] + QStringLiteral("<br>\r\n");
    return page;
}

}  // namespace

QString ReadingHistoryPage(const QStringList& art_history, const TZvParameters& params) {
    return historyPage(art_history, params, QStringLiteral("История открытых статей"),
                       QStringLiteral("[action:DeleteHistory]"));
}

QString SearchHistoryPage(const QStringList& srch_history, const TZvParameters& params) {
    return historyPage(srch_history, params, QStringLiteral("История поисковых запросов"),
                       QStringLiteral("[action:DeleteSrchHistory]"));
}

}  // namespace velmar
