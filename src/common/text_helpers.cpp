#include "common/text_helpers.h"

#include "common/ole_date.h"
#include "common/errors.h"

namespace velmar {

QString GetNextCSVVal(QString& s) {
    const qsizetype p = s.indexOf(u';');
    if (p < 0) {
        QString field = s;
        s.clear();
        return field;
    }
    QString field = s.left(p);
    s.remove(0, p + 1);
    return field;
}

bool IsEmptyPP(QStringView s) {
    const QStringView t = s.trimmed();
    return t.isEmpty() || t == u"<p></p>";
}

QString removetags(QStringView s) {
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype lt = s.indexOf(u'<', i);
        if (lt < 0) break;
        const qsizetype gt = s.indexOf(u'>', lt + 1);
        if (gt < 0) break;
        out.append(s.mid(i, lt - i));
        i = gt + 1;
    }
    out.append(s.mid(i));
    return out;
}

double MyStrToFloat(const QString& s) {
    const QString t = s.trimmed();
    bool ok = false;
    QString dotted = t;
    dotted.replace(u',', u'.');
    const double v = dotted.toDouble(&ok);
    if (ok) return v;
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

QString DateTimeToFileName(const QDateTime& when) {
    QString s = DateTimeToStr(QDateTimeToDateTime(when), /*alwaysTime=*/true);
    s.remove(u'.').remove(u':').remove(u'/').remove(u'\\');
    s.replace(u' ', u'_');
    return s;
}

QString upperCaseSimple(QStringView s) {
    QString out(s.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = reinterpret_cast<const char16_t*>(s.data());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = src[i];
        if (c < 0x80) {
            dst[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
        } else if (c >= 0x0430 && c <= 0x044F) {
            dst[i] = char16_t(c - 0x20);
        } else if (c >= 0x0450 && c <= 0x045F) {
            dst[i] = char16_t(c - 0x50);
        } else {
            const char32_t u = QChar::toUpper(char32_t(c));
            dst[i] = u <= 0xFFFF ? char16_t(u) : c;
        }
    }
    return out;
}

QString GetTagContent(const QString& tagname, QString& xmlsrc, bool remove, bool withmaintag) {
    const QString open = u'<' + tagname;
    const qsizetype start = xmlsrc.indexOf(open);
    if (start < 0) return {};

    const qsizetype gt = xmlsrc.indexOf(u'>', start + open.size());
    if (gt < 0) return {};
    if (xmlsrc[gt - 1] == u'/' && gt - 1 >= start + open.size()) {
        return withmaintag ? xmlsrc.mid(start, gt - start + 1) : QString();
    }

    const qsizetype close = xmlsrc.indexOf(QStringLiteral("</") + tagname, gt + 1);
    if (close < 0) return {};
    const qsizetype closeEnd = xmlsrc.indexOf(u'>', close + 2 + tagname.size());
    if (closeEnd < 0) return {};

    QString result = withmaintag ? xmlsrc.mid(start, closeEnd - start + 1)
                                 : xmlsrc.mid(gt + 1, close - gt - 1);
    if (remove) xmlsrc.remove(start, closeEnd - start + 1);
    return result;
}

QString GetTagContent(const QString& tagname, const QString& xmlsrc) {
    QString copy = xmlsrc;
    return GetTagContent(tagname, copy, false, false);
}

}  // namespace velmar
