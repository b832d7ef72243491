#include "reading/highlight.h"

#include "common/text_helpers.h"
#include "search/letters.h"

#include <algorithm>

namespace velmar {

namespace {

const QString kHitOpenStart = QStringLiteral("<span id=\"#_srch");
const QString kHitEnd = QStringLiteral("</span></span><!--ends-->");

QString hitOpen(int n) {
    return kHitOpenStart + QString::number(n) + QStringLiteral("\"><span style=\"color:#ff0000; font-weight:bold;\">");
}

bool isEntityChar(QChar c) {
    const char16_t u = c.unicode();
    return IsBukvaEng(u) || IsDigit(u) || u == u'#';
}

// True when [p, p + len) lies within a character entity such as "&#1937;" or
// "&nbsp;": marking there would break the entity and the page.
bool insideEntity(const QString& s, qsizetype p, qsizetype len) {
    constexpr qsizetype kLongestEntity = 32;
    qsizetype a = p - 1;
    while (a >= 0 && p - a <= kLongestEntity && isEntityChar(s[a])) --a;
    if (a < 0 || s[a] != u'&') return false;
    for (qsizetype i = p; i < p + len; ++i)
        if (!isEntityChar(s[i])) return false;
    qsizetype z = p + len;
    while (z < s.size() && z - a <= kLongestEntity && isEntityChar(s[z])) ++z;
    return z < s.size() && s[z] == u';';
}

// A ">" follows before any "<": the position is inside a tag.
bool insideTag(const QString& s, qsizetype p) {
    const qsizetype gt = s.indexOf(u'>', p);
    if (gt < 0) return false;
    const qsizetype lt = s.indexOf(u'<', p);
    return lt < 0 || lt > gt;
}

// The stress marks of Russian texts: an accented vowel written as a
// character reference, read as the plain upper-case vowel, and a combining
// acute (the character or its reference), read as nothing. Length of the
// mark at i, with the vowel it stands for (0 for a combining acute); 0 when
// none stands there.
qsizetype stressMarkAt(const QString& s, qsizetype i, QChar& vowel) {
    if (i < s.size() && s[i].unicode() == 0x0301) {
        vowel = QChar();
        return 1;
    }
    if (i + 6 > s.size() || s[i] != u'&' || s[i + 1] != u'#' || s[i + 5] != u';') return 0;
    const QStringView digits = QStringView(s).mid(i + 2, 3);
    if (digits == u"225") vowel = QChar(u'А');
    else if (digits == u"233") vowel = QChar(u'Е');
    else if (digits == u"243") vowel = QChar(u'О');
    else if (digits == u"769") vowel = QChar();
    else return 0;
    return 6;
}

// Length of the text from p that reads as w when stress marks are read as
// above; 0 when it does not.
qsizetype stressedLength(const QString& s, qsizetype p, const QString& w) {
    qsizetype i = p;
    QChar vowel;
    for (const QChar c : w) {
        if (i < s.size() && s[i] == c) {
            ++i;
        } else if (const qsizetype len = stressMarkAt(s, i, vowel); len > 0 && !vowel.isNull() && vowel == c) {
            i += len;
        } else {
            return 0;
        }
        // Combining acutes after the letter belong to the word.
        for (qsizetype len; (len = stressMarkAt(s, i, vowel)) > 0 && vowel.isNull();) i += len;
    }
    return i - p;
}

// The next place at or after from where w stands, and its length in the
// text; with stress marks in the text they are read through.
qsizetype findWord(const QString& s, const QString& w, qsizetype from, bool stressed, qsizetype& length) {
    if (!stressed) {
        length = w.size();
        return s.indexOf(w, from);
    }
    for (qsizetype p = from; p < s.size(); ++p) {
        if (s[p] != w[0] && s[p] != u'&') continue;
        if ((length = stressedLength(s, p, w)) > 0) return p;
    }
    return -1;
}

}  // namespace

THighlightResult HighlightSrchWords(const QString& page, const QStringList& words) {
    THighlightResult r;
    r.page = page;
    QString upper = upperCaseSimple(page);
    // Words with stress marks are marked too: the search finds them so.
    const bool stressed = upper.contains(QChar(0x0301)) || upper.contains(QStringLiteral("&#"));
    for (const QString& entry : words) {
        QString w = upperCaseSimple(entry);
        // The blank of an entry that must follow a blank stays part of what is
        // searched; the brackets after it still mean letter boundaries.
        const bool leadingBlank = w.startsWith(u' ');
        if (leadingBlank) w.remove(0, 1);
        const bool leftBoundary = w.startsWith(u'[');
        if (leftBoundary) w.remove(0, 1);
        const bool rightBoundary = w.endsWith(u']');
        if (rightBoundary) w.chop(1);
        if (w.isEmpty()) continue;  // an empty word would match everywhere
        const QString word = w;
        if (leadingBlank) w.prepend(u' ');

        int hits = 0;
        qsizetype from = 0;
        for (;;) {
            qsizetype length = 0;
            const qsizetype p = findWord(upper, w, from, stressed, length);
            if (p < 0) break;
            const qsizetype end = p + length;
            from = p + 1;
            if (insideEntity(upper, p, length)) continue;
            if (insideTag(upper, p)) continue;
            if (leftBoundary && p > 0 && IsAnyBukva(upper[p - 1])) continue;
            if (rightBoundary && end < upper.size() && IsAnyBukva(upper[end])) continue;

            ++r.count;
            ++hits;
            const QString open = hitOpen(r.count);
            for (QString* s : {&r.page, &upper}) {
                s->insert(end, kHitEnd);
                s->insert(p, open);
            }
            from = p + open.size() + 1;
        }
        if (hits > 0) r.summary += word + QStringLiteral(" (") + QString::number(hits) + QStringLiteral(")  ");
    }
    return r;
}

QString RemoveSrchWords(const QString& page) {
    QString s = page;
    for (;;) {
        const qsizetype open = s.indexOf(kHitOpenStart);
        if (open < 0) break;
        const qsizetype end = s.indexOf(kHitEnd, open);
        if (end < 0) break;
        s.remove(end, kHitEnd.size());
        const qsizetype firstGt = s.indexOf(u'>', open);
        const qsizetype secondGt = firstGt < 0 ? -1 : s.indexOf(u'>', firstGt + 1);
        if (secondGt < 0) break;
        s.remove(open, secondGt + 1 - open);
    }
    return s;
}

QStringList MakeHighlightWordsList(const QStringList& words) {
    QStringList r = words;
    std::stable_sort(r.begin(), r.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    r.erase(std::unique(r.begin(), r.end(),
                        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
            r.end());
    return r;
}

}  // namespace velmar
