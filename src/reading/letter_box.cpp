/*
 * Renders a letter article's metadata either as an HTML side box or as a wiki template call. The
 * box lists each non-empty metadata field with its caption. When there are similar letters that
 * pass the likeness filter, it then lists each of them with a link that toggles its duplicate mark
 * and a link that opens it. The similar letters are read index by index from parallel lists of
 * ids, names, marks and percents, and the id list decides how many there are.
 */
#include "reading/letter_box.h"

#include "common/errors.h"
#include "common/text_helpers.h"
#include "corpus/article.h"
#include "settings/parameters.h"

namespace velmar {

namespace {

struct Duplicate {
    QString name, id, mark;
    // Likeness in percent, parsed from the stored text.
    double percent = 0;
};

// A stored likeness that is not a number counts as none, so that one bad
// value cannot keep the article from being shown.
double percentOf(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const EConvertError&) {
        return 0;
    }
}

QList<Duplicate> listedDuplicates(const TZvSearchArticle& a, const TZvParameters& params) {
    QList<Duplicate> r;
    for (qsizetype i = 0; i < a.duplicateIDs.size(); ++i) {
        Duplicate d{a.duplicatenames.value(i), a.duplicateIDs[i], a.duplicateMarks.value(i),
                    percentOf(a.duplicatePercs.value(i))};
        // A marked duplicate is listed whatever its likeness; with minpercent 70, a letter at 45 %
        // shows only if its mark is "1".
        if (d.percent >= params.minpercent || d.mark == QStringLiteral("1")) r << d;
    }
    return r;
}

}  // namespace

QString LetterInfoGenerateWWW(const TZvSearchArticle& a, const TZvParameters& params) {
    const std::pair<const char16_t*, const QString*> fields[] = {
        {u"От кого", &a.letterfrom},         {u"Кому", &a.letterto},
        {u"Дата", &a.letterdate},            {u"Издание", &a.letterizd},
        {u"Адрес отправителя", &a.letterfromaddr}, {u"Адрес получателя", &a.lettertoaddr},
    };
    bool any = false;
    for (const auto& f : fields) any = any || !f.second->isEmpty();
    // Without any letter field there is no box at all, even if the article has similar letters.
    if (!any) return QString();

    const QList<Duplicate> dupes = listedDuplicates(a, params);
    QString s = QStringLiteral("<table class=\"collapsible\" style=\"margin:0 0 .5em .5em; border:1px solid #aaa;\" align=\"right\"");
    // A fixed width is set only when the similar-letters list is shown.
    if (!dupes.isEmpty()) s += QStringLiteral(" width=300");
    s += QStringLiteral(">") + QStringLiteral("<tr>") +
         QStringLiteral("<th style=\"background: #E7EDF9; text-align:left; font-weight:normal; color:#000099;\">") +
         QStringLiteral(" <b>Информация о письме</b>") + QStringLiteral("</th></tr>") + QStringLiteral("<tr>") +
         QStringLiteral("<td style=\"text-align:left; font-weight:normal; color:#000099; margin:0 0 0 0;\">") +
         QStringLiteral("<ul>");
    for (const auto& [caption, value] : fields)
        if (!value->isEmpty())
            s += QStringLiteral("<li><b>") + QString::fromUtf16(caption) + QStringLiteral("</b>: ") + *value +
                 QStringLiteral("</li>");
    if (!dupes.isEmpty()) {
        s += QStringLiteral("<li> <b>Похожие письма:</b> <br></li>");
        for (const Duplicate& d : dupes) {
            // A marked letter gets an "UnsetDupe" link and green text, an unmarked one a "SetDupe"
            // link, so each link offers the opposite state.
            const bool marked = d.mark == QStringLiteral("1");
            s += QStringLiteral("<li>");
            s += marked ? QStringLiteral("<a href=\"[UnsetDupe:") + d.id + QStringLiteral("]\">д</a>&nbsp")
                        : QStringLiteral("<a href=\"[SetDupe:") + d.id + QStringLiteral("]\">п</a>&nbsp");
            s += QStringLiteral("<a href=\"[artid:") + d.id + QStringLiteral("]\" ") +
                 (marked ? QStringLiteral("style=\"color:#008800;\"") : QString()) + QStringLiteral(" >") + d.name;
            // Rounded to no decimals and padded to two characters, so 7.6 shows as " 8%".
            if (params.showpercent) s += QStringLiteral(" (") + QString::number(d.percent, 'f', 0).rightJustified(2) + QStringLiteral("%)");
            s += QStringLiteral("</a></li>");
        }
    }
    s += QStringLiteral("</ul></td></tr>") + QStringLiteral("</table>");
    return s;
}

QString LetterInfoGenerate(const TZvSearchArticle& a) {
    // Fields are joined in a fixed order, empty ones included, so the template's positional
    // parameters keep their places.
    return QStringLiteral("{{LetterInfo|") + a.letterfrom + u'|' + a.letterto + u'|' + a.letterdate + u'|' +
           a.letterizd + u'|' + a.letterfromaddr + u'|' + a.lettertoaddr + QStringLiteral("}}");
}

}  // namespace velmar
