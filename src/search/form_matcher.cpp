#include "search/form_matcher.h"

#include "search/word_chars.h"

#include <algorithm>

namespace velmar {

namespace {

// Strings sharing at least this many first characters are found through one
// scan for what they share; shorter beginnings occur too often to pay.
constexpr qsizetype kMinStem = 4;

std::u16string_view u16(QStringView s) { return {reinterpret_cast<const char16_t*>(s.data()), size_t(s.size())}; }

qsizetype commonPrefix(std::u16string_view a, std::u16string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < n && a[k] == b[k]) ++k;
    return qsizetype(k);
}

}  // namespace

TFormMatcher::TFormMatcher(const QStringList& forms, bool wordStart, bool wordEnd)
    : m_forms(forms), m_wordStart(wordStart), m_wordEnd(wordEnd) {
    std::vector<Entry> entries;
    for (qsizetype i = 0; i < m_forms.size(); ++i)
        if (!m_forms[i].isEmpty()) entries.push_back(Entry{u16(m_forms[i]), i});
    // Code-unit order, and of equal strings the one listed first.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text != b.text ? a.text < b.text : a.form < b.form;
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.text == b.text; }),
                  entries.end());

    // Runs of neighbours in that order that keep a long enough common beginning.
    size_t start = 0;
    while (start < entries.size()) {
        qsizetype stem = qsizetype(entries[start].text.size());
        size_t end = start + 1;
        while (end < entries.size()) {
            const qsizetype k = std::min(stem, commonPrefix(entries[start].text, entries[end].text));
            if (k < kMinStem) break;
            stem = k;
            ++end;
        }
        Group g;
        g.stem = TTextFinder(QStringView(entries[start].text.data(), stem));
        g.sorted.assign(entries.begin() + qsizetype(start), entries.begin() + qsizetype(end));
        for (Entry& e : g.sorted) e.text.remove_prefix(size_t(stem));  // the order stays
        g.stemLength = stem;
        m_groups.push_back(std::move(g));
        start = end;
    }
}

bool TFormMatcher::boundaryBefore(QStringView text, qsizetype p) const {
    return !m_wordStart || p == 0 || !IsWorkingSymbol(text[p - 1]);
}

bool TFormMatcher::boundaryAfter(QStringView text, qsizetype end) const {
    return !m_wordEnd || end == text.size() || !IsWorkingSymbol(text[end]);
}

qsizetype TFormMatcher::formAt(const Group& g, QStringView text, qsizetype p) const {
    if (!boundaryBefore(text, p)) return -1;
    // The forms starting at p are those whose ends (what follows the common
    // beginning, found at p) are prefixes of the rest of the text. The
    // greatest end not above the rest is the longest such prefix if it is
    // one at all; if it is not, every one is a prefix of what the two share.
    // Each step shortens the rest, so the prefixes are met longest first.
    std::u16string_view rest = u16(text).substr(size_t(p + g.stemLength));
    const auto below = [](std::u16string_view s, const Entry& e) { return s < e.text; };
    qsizetype best = -1;
    for (;;) {
        auto it = std::upper_bound(g.sorted.begin(), g.sorted.end(), rest, below);
        if (it == g.sorted.begin()) break;
        const Entry& e = *--it;
        if (!rest.starts_with(e.text)) {
            rest = rest.substr(0, size_t(commonPrefix(e.text, rest)));
            continue;
        }
        if (boundaryAfter(text, p + g.stemLength + qsizetype(e.text.size())) && (best < 0 || e.form < best))
            best = e.form;
        if (e.text.empty()) break;
        rest = rest.substr(0, e.text.size() - 1);
    }
    return best;
}

TFormMatcher::Hit TFormMatcher::findInGroup(const Group& g, QStringView text, qsizetype from,
                                            qsizetype limit) const {
    // The beginning is searched only where it could start a match no later than limit.
    const QStringView area = text.left(std::min(text.size(), limit + g.stem.needle().size()));
    for (qsizetype p = g.stem.indexIn(area, from); p >= 0; p = g.stem.indexIn(area, p + 1)) {
        const qsizetype form = formAt(g, text, p);
        if (form >= 0) return Hit{p, form};
    }
    return {};
}

TFormMatcher::Hit TFormMatcher::find(QStringView text, qsizetype from) const {
    Hit best;
    for (const Group& g : m_groups) {
        const Hit h = findInGroup(g, text, from, best.position >= 0 ? best.position : text.size());
        if (h.position < 0) continue;
        if (best.position < 0 || h.position < best.position || (h.position == best.position && h.form < best.form))
            best = h;
    }
    return best;
}

void TFormMatcher::findAll(QStringView text, std::vector<Hit>& out) const {
    out.clear();
    for (const Group& g : m_groups)
        for (qsizetype p = g.stem.indexIn(text, 0); p >= 0; p = g.stem.indexIn(text, p + 1)) {
            const qsizetype form = formAt(g, text, p);
            if (form >= 0) out.push_back(Hit{p, form});
        }
    if (m_groups.size() < 2) return;
    // Groups with different beginnings may still match at one place (a
    // short form and a long one): the form listed first wins there.
    std::sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) {
        return a.position != b.position ? a.position < b.position : a.form < b.form;
    });
    out.erase(std::unique(out.begin(), out.end(), [](const Hit& a, const Hit& b) { return a.position == b.position; }),
              out.end());
}

bool TFormMatcher::foundIn(QStringView text) const {
    for (const Group& g : m_groups)
        if (findInGroup(g, text, 0, text.size()).position >= 0) return true;
    return false;
}

}  // namespace velmar
