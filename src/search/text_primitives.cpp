/*
 * Small text and number helpers for the search code: joining and filtering strings, a likeness
 * percentage for two word lists, an in-place range sort, a rounded point distance, pulling one
 * attribute value out of a tag, and assembling a result body from six sources under headings. Each
 * function stands alone and shares no state with the others.
 */
#include "search/text_primitives.h"

#include "search/letters.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velmar {

QString SpaceSeparated(const QStringList& items) {
    QString s;
    // Each item gets a trailing blank, and trimmed() then drops the last one, along with any
    // whitespace at the outer ends of the first and last items; an empty list gives an empty
    // string.
    for (const QString& item : items) s += item + u' ';
    return s.trimmed();
}

QString GetOnlyRus(const QString& text) {
    QString out;
    for (QChar c : text)
        if (IsBukvaRus(c)) out += c;
    return out;
}

double CalcWordListEquity(const QStringList& w1, const QStringList& w2) {
    if (w1.isEmpty() && w2.isEmpty()) return 0;
    // w2 becomes a set, so its repeats count once, while each item of w1 is counted every time it
    // occurs; e.g. w1 = {A, B} and w2 = {B, C, D} give c = 1 and 2·1/5·100 = 40.
    const QSet<QString> second(w2.cbegin(), w2.cend());
    qsizetype common = 0;
    for (const QString& w : w1) common += second.contains(w);
    return 2.0 * double(common) / double(w1.size() + w2.size()) * 100.0;
}

void QuickSort(TIntArray& ar, qsizetype Low, qsizetype High) {
    // High is inclusive; an out-of-range bound or a range of fewer than two items leaves ar
    // unchanged.
    if (Low < 0 || High >= ar.size() || Low >= High) return;
    std::sort(ar.begin() + Low, ar.begin() + High + 1);
}

int dist(int x1, int y1, int x2, int y2) {
    // The differences are taken in double so that extreme coordinates cannot overflow int.
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    return int(std::lround(std::sqrt(dx * dx + dy * dy)));
}

QString GetParamvalFromTag(const QString& resp, const QString& tg, const QString& parname, qsizetype p2) {
    // p2 is 1-based, so p2 - 1 is the 0-based start, clamped at 0.
    const qsizetype start = resp.indexOf(tg, std::max<qsizetype>(p2 - 1, 0));
    if (start < 0) return QStringLiteral("not find");
    // The tag ends at whichever comes first of "/>" and the next "<"; with neither, it runs to the
    // end of resp.
    const qsizetype selfClose = resp.indexOf(QLatin1String("/>"), start + 1);
    const qsizetype nextTag = resp.indexOf(u'<', start + 1);
    qsizetype end = resp.size();
    if (selfClose >= 0 && nextTag >= 0)
        end = std::min(selfClose, nextTag);
    else if (selfClose >= 0)
        end = selfClose;
    else if (nextTag >= 0)
        end = nextTag;

    const qsizetype attr = resp.indexOf(parname + QLatin1String("=\""), start);
    // The attribute counts only if it starts inside that tag; its value runs to the next quote, or
    // to the end of resp when no quote follows.
    if (attr < 0 || attr > end) return {};
    const qsizetype valueStart = attr + parname.size() + 2;
    const qsizetype valueEnd = resp.indexOf(u'"', valueStart);
    return valueEnd < 0 ? resp.mid(valueStart) : resp.mid(valueStart, valueEnd - valueStart);
}

QString CombineWithDividers(const QString& c1, const QString& c2, const QString& c3, const QString& c4,
                            const QString& c5, const QString& c6) {
    const std::pair<const QString*, const char16_t*> sections[] = {
        {&c1, u"== Индекс == "},
        {&c2, u"== Из Писем семьи Тарвен == "},
        {&c3, u"== Из Тайной Доктрины == "},
        {&c4, u"== Из трудов Лавра Тарвена == "},
        {&c5, u"== Из Писем Махатм == "},
        {&c6, u"== Из Учения Храма == "},
    };
    QString out;
    for (const auto& [text, heading] : sections) {
        // An empty text gets no heading, and the separator goes only between sections that are
        // kept.
        if (text->isEmpty()) continue;
        if (!out.isEmpty()) out += QLatin1String("<br><br>");
        out += QString::fromUtf16(heading) + QLatin1String("<br>") + *text;
    }
    return out;
}

}  // namespace velmar
