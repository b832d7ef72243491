#include "reading/highlight.h"

#include "common/text_helpers.h"
#include "search/letters.h"

#include <algorithm>
#include <map>
#include <vector>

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

// For each position, whether it lies inside a tag: a ">" comes before the
// next "<" (or the position holds the ">" itself).
std::vector<bool> tagPositions(const QString& s) {
    std::vector<bool> inside(size_t(s.size()), false);
    bool nextIsGt = false;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s[i] == u'>') nextIsGt = true;
        else if (s[i] == u'<') nextIsGt = false;
        inside[size_t(i)] = nextIsGt;
    }
    return inside;
}

// One entry of the word list, as it is searched.
struct SearchEntry {
    QString searched;  // upper case, with the leading blank when it has one
    QString word;      // what the summary names: without blank and brackets
    bool leftBoundary = false;
    bool rightBoundary = false;
};

SearchEntry parseEntry(const QString& entry) {
    SearchEntry e;
    QString w = upperCaseSimple(entry);
    // The blank of an entry that must follow a blank stays part of what is
    // searched; the brackets after it still mean letter boundaries.
    const bool leadingBlank = w.startsWith(u' ');
    if (leadingBlank) w.remove(0, 1);
    e.leftBoundary = w.startsWith(u'[');
    if (e.leftBoundary) w.remove(0, 1);
    e.rightBoundary = w.endsWith(u']');
    if (e.rightBoundary) w.chop(1);
    e.word = w;
    e.searched = leadingBlank && !w.isEmpty() ? u' ' + w : w;
    return e;
}

struct Hit {
    qsizetype pos = 0;
    qsizetype len = 0;
    int number = 0;  // the N of its anchor
};

// Accepted hits never overlap; they are kept by start position.
class HitSet {
public:
    bool overlaps(qsizetype pos, qsizetype len) const {
        auto after = m_ends.lower_bound(pos + len);  // the first hit starting at or after the end
        if (after == m_ends.begin()) return false;
        return std::prev(after)->second > pos;
    }
    void add(qsizetype pos, qsizetype len) { m_ends.emplace(pos, pos + len); }

private:
    std::map<qsizetype, qsizetype> m_ends;  // start -> end
};

// The stress marks of Russian texts: an accented vowel written as a
// character reference, read as the plain upper-case vowel, and a combining
// acute (the character or its reference), read as nothing. Length of the
// mark at i, with the vowel it stands for (null for a combining acute); 0
// when none stands there.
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

struct Place {
    qsizetype pos = 0;
    qsizetype len = 0;
};

}  // namespace

THighlightResult HighlightSrchWords(const QString& page, const QStringList& words) {
    THighlightResult r;
    r.page = page;
    const QString upper = upperCaseSimple(page);
    const std::vector<bool> inTag = tagPositions(upper);

    std::vector<SearchEntry> entries;
    entries.reserve(size_t(words.size()));
    for (const QString& w : words) entries.push_back(parseEntry(w));

    // Every place where an entry may be marked. Words with stress marks are
    // marked too, the marks inside the span: the search finds them so.
    const bool stressed = upper.contains(QChar(0x0301)) || upper.contains(QStringLiteral("&#"));
    std::vector<std::vector<Place>> places(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const SearchEntry& e = entries[i];
        if (e.word.isEmpty()) continue;  // an empty word would match everywhere
        qsizetype len = 0;
        for (qsizetype p = findWord(upper, e.searched, 0, stressed, len); p >= 0;
             p = findWord(upper, e.searched, p + 1, stressed, len)) {
            const qsizetype end = p + len;
            if (insideEntity(upper, p, len) || inTag[size_t(p)]) continue;
            if (e.leftBoundary && p > 0 && IsAnyBukva(upper[p - 1])) continue;
            if (e.rightBoundary && end < upper.size() && IsAnyBukva(upper[end])) continue;
            places[i].push_back(Place{p, len});
        }
    }

    // Where entries overlap, the longest is marked ("ЗОЛУ" rather than the
    // "ЗОЛ" in it); of equally long ones the earlier in the list, and of one
    // entry's overlapping places the leftmost.
    std::vector<size_t> byLength(entries.size());
    for (size_t i = 0; i < byLength.size(); ++i) byLength[i] = i;
    std::stable_sort(byLength.begin(), byLength.end(), [&](size_t a, size_t b) {
        return entries[a].searched.size() > entries[b].searched.size();
    });
    HitSet taken;
    std::vector<std::vector<Place>> marked(entries.size());
    for (size_t i : byLength) {
        for (const Place& p : places[i]) {
            if (taken.overlaps(p.pos, p.len)) continue;
            taken.add(p.pos, p.len);
            marked[i].push_back(p);
        }
    }

    // Numbered entry by entry in list order, each from left to right.
    std::vector<Hit> hits;
    for (size_t i = 0; i < entries.size(); ++i) {
        for (const Place& p : marked[i]) hits.push_back(Hit{p.pos, p.len, ++r.count});
        if (!marked[i].empty())
            r.summary += entries[i].word + QStringLiteral(" (") + QString::number(marked[i].size()) + QStringLiteral(")  ");
    }
    if (hits.empty()) return r;

    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.pos < b.pos; });
    QString out;
    out.reserve(page.size() + qsizetype(hits.size()) * (hitOpen(r.count).size() + kHitEnd.size()));
    qsizetype copied = 0;
    for (const Hit& hit : hits) {
        out += QStringView(page).sliced(copied, hit.pos - copied);
        out += hitOpen(hit.number);
        out += QStringView(page).sliced(hit.pos, hit.len);
        out += kHitEnd;
        copied = hit.pos + hit.len;
    }
    out += QStringView(page).sliced(copied);
    r.page = out;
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
