/*
 * String helpers for imported text: removing bracketed runs and body tags, pulling a footnote out
 * of word-processor HTML, normalising a written date, splitting by a delimiter and decoding
 * bookmark-name codes.
 */
#include "reading/markup_helpers.h"

#include "common/text_helpers.h"

namespace velmar {

QString removebraces(const QString& s) {
    QString r = s;
    for (;;) {
        // Each pass removes the first "[" together with the first "]" after it, so "a[b[c]d]"
        // becomes "ad]".
        const qsizetype open = r.indexOf(u'[');
        if (open < 0) break;
        const qsizetype close = r.indexOf(u']', open);
        if (close < 0) break;  // nothing closes it: deleting more would loop forever
        r.remove(open, close - open + 1);
    }
    return r;
}

QString getftntxt(int ftnum, const QString& ftsrc) {
    // The footnote is found by this exact marker text, quotes and spacing included.
    const QString marker = QStringLiteral("<div style='mso-element:footnote' id=ftn%1>").arg(ftnum);
    const qsizetype begin = ftsrc.indexOf(marker);
    if (begin < 0) return QString();
    const qsizetype from = begin + marker.size();
    const qsizetype end = ftsrc.indexOf(QStringLiteral("</div>"), from);
    // With no closing "</div>" the rest of the source is taken.
    const QString body = end < 0 ? ftsrc.mid(from) : ftsrc.mid(from, end - from);
    return removebraces(removetags(body));
}

QString StrDate2NormalDate(const QString& s) {
    static constexpr const char16_t* kMonths[] = {u"января", u"февраля", u"марта",    u"апреля",
                                                  u"мая",    u"июня",    u"июля",     u"августа",
                                                  u"сентября", u"октября", u"ноября", u"декабря"};
    QString r = s;
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    // Dots are removed first, so the only dots left are the ones put around the month number: "5
    // марта 1935 г." becomes "5 .03. 1935 г", then "5.03.1935" once "г" and blanks are gone.
    r.remove(u'.');
    for (int m = 0; m < 12; ++m)
        r.replace(QString::fromUtf16(kMonths[m]), QStringLiteral(".%1.").arg(m + 1, 2, 10, QChar(u'0')));
    r = r.trimmed();
    // Every "г" is removed, not only the year abbreviation; by this point the month names are
    // already numbers.
    r.remove(u'г');
    r.remove(u' ');
    return r;
}

QString DelBodyTag(const QString& s) {
    QString r = s;
    const qsizetype open = r.indexOf(QStringLiteral("<BODY"), 0, Qt::CaseInsensitive);
    if (open >= 0) {
        const qsizetype gt = r.indexOf(u'>', open);
        if (gt >= 0) r.remove(open, gt - open + 1);
    }
    const qsizetype close = r.indexOf(QStringLiteral("</BODY>"), 0, Qt::CaseInsensitive);
    // 7 is the length of "</BODY>"; only the first opening tag and the first closing tag are
    // removed.
    if (close >= 0) r.remove(close, 7);
    return r;
}

void Split(QChar Delimiter, const QString& input, QStringList& Strings) {
    Strings = input.split(Delimiter, Qt::KeepEmptyParts);
}

QStringList Split2(QChar Delimiter, const QString& input) {
    QStringList r;
    Split(Delimiter, input, r);
    return r;
}

QString ChangeCodeSymbols(const QString& s) {
    QString r = s;
    r.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
    r.replace(QStringLiteral("&#60;"), QStringLiteral("<"));
    r.replace(QStringLiteral("&#62;"), QStringLiteral(">"));
    r.replace(u'_', u' ');
    return r;
}

}  // namespace velmar
