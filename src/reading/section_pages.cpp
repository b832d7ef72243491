/*
 * Builds the HTML fragments of an article's section panels from its fields: scans found on disk,
 * corrections as a striped table, and links between articles. The links carry href markers such as
 * [artid:], [editlink:] and [remlink:] that the view's link parser reads back on a click. Each
 * function only reads the article and the corpus it is passed and returns a new string.
 */
#include "reading/section_pages.h"

#include "corpus/corpus.h"
#include "reading/markup_helpers.h"
#include "reading/wiki_address.h"

#include <QFileInfo>

namespace velmar {

QString HTMLScans(const TZvSearchArticle& a, const TCorpus& corpus) {
    // Scans sit in a folder per book; for book 12 this is the scans folder plus "12/".
    const QString folder = corpus.folders.scans() + QString::number(a.id_book) + u'/';
    QString s;
    // Listed scans missing on disk are skipped; each image is followed by a blank so the images
    // flow in a line.
    for (const QString& name : a.scans)
        if (QFileInfo::exists(folder + name))
            s += QStringLiteral("<img src=\"") + LocalFileAddress(folder + name) + QStringLiteral("\"> ");
    return s;
}

QString HTMLCorrections(const TZvSearchArticle& a) {
    // Rows are driven by corr_bylo, so with no original readings no table is produced at all.
    if (a.corr_bylo.isEmpty()) return QString();
    QString s = QStringLiteral(
        "<table align=\"center\" cellspacing=\"0\" cellpadding=\"0\" width=\"85%\" style=\"border: 1px solid #aaa; "
        "font-size: 80%;\">"
        "<tr><th style=\"background:#ced7df; border-right:1px solid #aaa; border-top:0px solid #aaa; "
        "border-bottom:1px solid #aaa; padding:0 5px;\">В оригинале</th><th style=\"background:#ced7df; "
        "border-top:0px solid #aaa; border-bottom:1px solid #aaa; padding:0 5px;\">В текущем тексте</th></tr>");
    for (qsizetype i = 0; i < a.corr_bylo.size(); ++i) {
        // Rows alternate in colour, starting with white at row 0.
        const QString colour = i % 2 == 0 ? QStringLiteral("fff") : QStringLiteral("EBEEF2");
        // value(i) gives an empty string when corr_stalo is shorter, so the row is still built
        // with an empty right cell.
        s += QStringLiteral("<tr><td style=\"padding:0 5px; text-align:center; border-right:1px solid #aaa; background:#") +
             colour + QStringLiteral(";\">") + a.corr_bylo[i] +
             QStringLiteral("</td><td style=\"padding:0 5px; text-align:center; background:#") + colour +
             QStringLiteral(";\">") + a.corr_stalo.value(i) + QStringLiteral("</td></tr>");
    }
    return s + QStringLiteral("</table>");
}

QString HTMLIntraLinks(const TZvSearchArticle& a, const TCorpus& corpus) {
    if (a.intralinks.empty()) return QString();
    const QString images = corpus.folders.program + QStringLiteral("images/");
    const QString editPicture = QStringLiteral("<img style=\"border: none;\" alt=\"Редактировать связь\" src=\"") +
                                LocalFileAddress(images + QStringLiteral("pencil.png")) + QStringLiteral("\">");
    const QString deletePicture = QStringLiteral("<img style=\"border: none;\" alt=\"Удалить связь\" src=\"") +
                                  LocalFileAddress(images + QStringLiteral("cross.png")) + QStringLiteral("\">");
    QString s;
    bool anyMirror = false;
    for (const auto& l : a.intralinks) {
        // A negative link_id marks a link listed only in the second block; the flag decides
        // whether that block is written at all.
        anyMirror = anyMirror || l->link_id < 0;
        if (l->link_id < 0) continue;
        const QString id = QString::number(l->art_id);
        s += QStringLiteral("<p><a href=\"[artid:") + id + QStringLiteral("]\">") + l->linkname + QStringLiteral("</a> ") +
             l->LinkTypeName(corpus.linktypes) + QStringLiteral(" <a href=\"[editlink:") + id + QStringLiteral("]\">") +
             editPicture + QStringLiteral("</a> <a href=\"[remlink:") + id + QStringLiteral("]\">") + deletePicture +
             QStringLiteral("</a><br>") + l->comment + QStringLiteral("</p><br>");
    }
    if (anyMirror) {
        for (const auto& l : a.intralinks) {
            // The second pass takes every link with link_id of 0 or below, without the edit and
            // delete pictures.
            if (l->link_id > 0) continue;
            s += QStringLiteral("<p><a href=\"[artid:") + QString::number(l->art_id) + QStringLiteral("]\">") +
                 l->linkname + QStringLiteral("</a>") + l->LinkTypeName(corpus.linktypes) + QStringLiteral(" <br>") +
                 l->comment + QStringLiteral("</p>");
        }
    }
    return s;
}

QString GetIspravlTemplatePage(const TZvSearchArticle& a) {
    // For book 3 this is "Template:Исправления3." followed by ProceedParname of the article's
    // parname.
    return QStringLiteral("Template:Исправления") + QString::number(a.id_book) + u'.' + ProceedParname(a.parname);
}

}  // namespace velmar
