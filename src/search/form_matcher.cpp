/*
 * Searches a text for many strings at once. The constructor sorts the strings and splits them into
 * groups of neighbours that share a beginning of at least kMinStem units. A lone string becomes
 * its own group, with its whole text as the beginning. Each group keeps a TTextFinder for that
 * beginning and a letter tree of the remainders, stored as flat node and edge arrays. A search
 * scans for each beginning and then walks the tree along the text, so the form chosen at a place
 * is the lowest-indexed one that passes the boundary checks.
 */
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
        // For equal texts the lowest index sorts first, so the erase below keeps the form listed
        // first.
        return a.text != b.text ? a.text < b.text : a.form < b.form;
    });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.text == b.text; }),
                  entries.end());

    // Runs of neighbours in that order that keep a long enough common beginning.
    size_t start = 0;
    // The stem shrinks to what each new neighbour shares with the first string. Example:
    // "kolokol", "kolokola", "kolos" give stems 7, 7 and then 4, so the group's stem is "kolo". A
    // neighbour sharing fewer than 4 units starts a new group.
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
        g.stemLength = stem;
        std::vector<Entry> ends(entries.begin() + qsizetype(start), entries.begin() + qsizetype(end));
        // All members share the stem, so cutting it off keeps the sorted order that addNodes
        // relies on.
        for (Entry& e : ends) e.text.remove_prefix(size_t(stem));  // the order stays
        addNodes(g, ends, 0, ends.size(), 0);
        m_groups.push_back(std::move(g));
        start = end;
    }
}

quint32 TFormMatcher::addNodes(Group& g, const std::vector<Entry>& sorted, size_t lo, size_t hi, size_t depth) {
    // sorted[lo, hi) share their first depth units; the one of exactly that
    // length, if any, sorts first.
    const quint32 index = quint32(g.nodes.size());
    g.nodes.emplace_back();
    // Duplicates are gone, so at most one string ends exactly at this depth, and it sorts at lo.
    if (lo < hi && sorted[lo].text.size() == depth) g.nodes[index].form = sorted[lo++].form;
    std::vector<std::pair<size_t, size_t>> runs;  // by the unit at depth
    for (size_t i = lo; i < hi;) {
        size_t j = i + 1;
        while (j < hi && sorted[j].text[depth] == sorted[i].text[depth]) ++j;
        runs.emplace_back(i, j);
        i = j;
    }
    // This node's edge slots are reserved before recursing, so its edges stay contiguous; the
    // children's edges are appended after them.
    const quint32 first = quint32(g.edgeUnit.size());
    g.nodes[index].firstEdge = first;
    g.nodes[index].edgeCount = quint32(runs.size());
    g.edgeUnit.resize(first + runs.size());
    g.edgeNode.resize(first + runs.size());
    for (size_t k = 0; k < runs.size(); ++k) {
        g.edgeUnit[first + k] = sorted[runs[k].first].text[depth];
        const quint32 child = addNodes(g, sorted, runs[k].first, runs[k].second, depth + 1);
        g.edgeNode[first + k] = child;
    }
    return index;
}

bool TFormMatcher::boundaryBefore(QStringView text, qsizetype p) const {
    return !m_wordStart || p == 0 || !IsWorkingSymbol(text[p - 1]);
}

bool TFormMatcher::boundaryAfter(QStringView text, qsizetype end) const {
    return !m_wordEnd || end == text.size() || !IsWorkingSymbol(text[end]);
}

qsizetype TFormMatcher::formAt(const Group& g, QStringView text, qsizetype p, bool firstOnly) const {
    if (!boundaryBefore(text, p)) return -1;
    qsizetype best = -1;
    quint32 node = 0;
    // Each node reached may end a form. The lowest index that has a boundary after it is kept, and
    // firstOnly stops at the first such form.
    for (qsizetype at = p + g.stemLength;; ++at) {
        const Node& n = g.nodes[node];
        if (n.form >= 0 && boundaryAfter(text, at) && (best < 0 || n.form < best)) {
            best = n.form;
            if (firstOnly) break;
        }
        // The walk ends at the end of the text or when no edge carries the next unit.
        if (at == text.size()) break;
        const char16_t unit = text[at].unicode();
        const char16_t* edges = g.edgeUnit.data() + n.firstEdge;
        const char16_t* edge = std::find(edges, edges + n.edgeCount, unit);
        if (edge == edges + n.edgeCount) break;
        node = g.edgeNode[n.firstEdge + quint32(edge - edges)];
    }
    return best;
}

TFormMatcher::Hit TFormMatcher::findInGroup(const Group& g, QStringView text, qsizetype from, qsizetype limit,
                                            bool firstOnly) const {
    // The beginning is searched only where it could start a match no later than limit.
    const QStringView area = text.left(std::min(text.size(), limit + g.stem.needle().size()));
    for (qsizetype p = g.stem.indexIn(area, from); p >= 0; p = g.stem.indexIn(area, p + 1)) {
        const qsizetype form = formAt(g, text, p, firstOnly);
        if (form >= 0) return Hit{p, form};
    }
    return {};
}

TFormMatcher::Hit TFormMatcher::find(QStringView text, qsizetype from) const {
    Hit best;
    for (const Group& g : m_groups) {
        // The best position so far becomes the limit, so later groups stop scanning past it. The
        // limit is inclusive, so a tie at the same position is still found and then settled by the
        // lower form.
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
    // With one group, each stem position is met once and in ascending order, so there is nothing
    // to sort or merge.
    if (m_groups.size() < 2) return;
    // Groups with different beginnings may still match at one place (a
    // short form and a long one): the form listed first wins there.
    std::sort(out.begin(), out.end(), [](const Hit& a, const Hit& b) {
        return a.position != b.position ? a.position < b.position : a.form < b.form;
    });
    // After sorting, unique keeps the lowest form at each position.
    out.erase(std::unique(out.begin(), out.end(), [](const Hit& a, const Hit& b) { return a.position == b.position; }),
              out.end());
}

bool TFormMatcher::foundIn(QStringView text) const {
    for (const Group& g : m_groups)
        if (findInGroup(g, text, 0, text.size(), /*firstOnly=*/true).position >= 0) return true;
    return false;
}

}  // namespace velmar
