#include "search/search_element.h"

#include "common/text_helpers.h"
#include "search/morphology.h"
#include "search/search_lists.h"
#include "search/text_primitives.h"
#include "search/word_chars.h"
#include "search/word_chars.h"

#include <algorithm>

namespace velmar {

namespace {

// 1-based character access.
QChar at1(const QString& text, qsizetype p) { return text[p - 1]; }

// The window of a word matched at the 1-based position: it reaches over the
// word before and the word after the match. Counted in tokens (runs between
// gaps), it is the match's own token and one to either side (NearInTokens).
TMatchIndex wordWindow(const QString& text, qsizetype position, qsizetype length) {
    const qsizetype len = text.size();
    qsizetype b = position;
    while (b > 1 && !IsWindowGap(at1(text, b))) --b;
    while (b > 1 && IsWindowGap(at1(text, b))) --b;
    while (b > 1 && !IsWindowGap(at1(text, b))) --b;
    qsizetype e = std::min(position + length, len);
    while (e < len && !IsWindowGap(at1(text, e))) ++e;
    while (e < len && IsWindowGap(at1(text, e))) ++e;
    while (e < len && !IsWindowGap(at1(text, e))) ++e;
    return TMatchIndex{e, position, b};
}

}  // namespace

bool InBraces(qsizetype p, const QString& text) {
    qsizetype open = 0, close = 0;
    const qsizetype n = std::min(p, text.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'(') ++open;
        else if (text[i] == u')') ++close;
    }
    return open != close;
}

// --- TSrchWord ---

void TSrchWord::GetMorphology(const TphpMorphy* phm) {
    morphos = GetMorphListForWord(phm, mainword);
    removeduplicates(morphos);
    if (!HardMode) RemoveIncludes(morphos);
}

const TSrchWord::Prepared& TSrchWord::prepared() const {
    // Copies share their text with the fields they came from, so a field
    // that still shares its data has not been changed. (Read the fields
    // through const access: a non-const one detaches them, and they would
    // look changed.)
    const Prepared* p = m_prepared.get();
    if (p && p->mainword.constData() == mainword.constData() && p->mainword.size() == mainword.size() &&
        p->morphos.constData() == morphos.constData() && p->morphos.size() == morphos.size() &&
        p->v1.constData() == v1.constData() && p->v1.size() == v1.size() && p->v2.constData() == v2.constData() &&
        p->v2.size() == v2.size() && p->HardMode == HardMode)
        return *p;
    const bool wordStart = HardMode && !v1.isEmpty(), wordEnd = HardMode && !v2.isEmpty();
    auto fresh = std::make_shared<Prepared>(
        Prepared{mainword, morphos, v1, v2, HardMode, TFormMatcher(morphos, wordStart, wordEnd), {}});
    if (!HardMode && !mainword.isEmpty() &&
        std::none_of(morphos.cbegin(), morphos.cend(),
                     [&](const QString& f) { return !f.isEmpty() && mainword.contains(f); }))
        fresh->mainwordAlone.emplace(mainword);
    m_prepared = std::move(fresh);
    return *m_prepared;
}

bool TSrchWord::FoundInText(const QString& text) const {
    const Prepared& p = prepared();
    if (p.mainwordAlone && p.mainwordAlone->containedIn(text)) return true;
    return p.forms.foundIn(text);
}

TFormMatcher::Hit TSrchWord::nearestHit(QStringView text, qsizetype from) const {
    return prepared().forms.find(text, std::max<qsizetype>(from, 1) - 1);
}

void TSrchWord::allPlaces(QStringView text, std::vector<TWordPlace>& out) const {
    const TFormMatcher& forms = prepared().forms;
    forms.findAll(text, m_hits);
    out.clear();
    for (const TFormMatcher::Hit& h : m_hits) out.push_back(TWordPlace{h.position + 1, forms.formLength(h.form)});
}

TSrchWord::Match TSrchWord::GetNearestMatch(const QString& text, qsizetype from) const {
    const TFormMatcher::Hit h = nearestHit(text, from);
    if (h.position < 0) return {};
    return Match{h.position + 1, morphos.at(h.form)};
}

bool NearInTokens(const std::vector<std::vector<qint32>>& members) {
    if (members.empty()) return false;
    for (const auto& m : members)
        if (m.empty()) return false;
    // The walk of matchNear counted in tokens: a window covers the tokens
    // from one before to one after each match it has taken in; each further
    // member takes its first match at or after the window's first token,
    // which must lie within the window.
    qint32 previous = 0;
    bool first = true;
    for (const qint32 anchor : members[0]) {
        if (!first && anchor == previous) continue;  // the same window again
        first = false;
        previous = anchor;
        qint32 lo = anchor - 1, hi = anchor + 1;
        bool fitted = true;
        for (size_t i = 1; i < members.size() && fitted; ++i) {
            const auto t = std::lower_bound(members[i].begin(), members[i].end(), lo);
            if (t == members[i].end() || *t > hi) {
                fitted = false;
            } else {
                lo = std::min(lo, *t - 1);
                hi = std::max(hi, *t + 1);
            }
        }
        if (fitted) return true;
    }
    return false;
}

// --- TSearchElement ---

void TSearchElement::fillMembers(const QString& text, QChar separator, const TphpMorphy* phm, bool morph,
                                 int depth) {
    for (const QString& piece : text.split(separator)) {  // empty pieces stay: they match nothing
        auto member = std::make_unique<TSearchElement>();
        member->FillSrchElement(piece, phm, morph, depth + 1);
        srchelements.push_back(std::move(member));
    }
}

void TSearchElement::FillSrchElement(const QString& query, const TphpMorphy* phm, bool morph, int depth) {
    srchword.reset();
    srchelements.clear();
    QString text = query.trimmed();
    while (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')) text = text.mid(1, text.size() - 2);
    text.replace(u'/', u'|');
    text.replace(u'\\', u'|');

    if (depth < kMaxDepth) {
        struct Split {
            QChar separator;
            TSearchElemOperation op;
        };
        for (const Split s : {Split{u' ', SEO_AND}, Split{u'_', SEO_STRICT_AND}, Split{u'|', SEO_OR}}) {
            const qsizetype first = text.indexOf(s.separator);
            if (first >= 0 && !InBraces(first + 1, text)) {
                operation = s.op;
                fillMembers(text, s.separator, phm, morph, depth);
                return;
            }
        }
    }

    operation = SEO_NOOP;
    auto w = std::make_unique<TSrchWord>();
    if (text.startsWith(u'[')) {
        w->v1 = QStringLiteral("[");
        text.remove(0, 1);
    }
    if (text.endsWith(u']')) {
        w->v2 = QStringLiteral("]");
        text.chop(1);
    }
    w->UpdateHardMode();
    w->mainword = upperCaseSimple(GetOnlyRus(text));
    w->morphos = QStringList{w->mainword};
    if (morph && !w->mainword.isEmpty()) w->GetMorphology(phm);
    srchword = std::move(w);
}

bool TSearchElement::MatchToText(const QString& text) const {
    switch (operation) {
    case SEO_NOOP:
        return srchword && srchword->FoundInText(text);
    case SEO_AND:
        for (const auto& m : srchelements)
            if (!m->MatchToText(text)) return false;
        return !srchelements.empty();
    case SEO_OR:
        for (const auto& m : srchelements)
            if (m->MatchToText(text)) return true;
        return false;
    case SEO_STRICT_AND:
        return matchNear(text);
    }
    return false;
}

TMatchIndex TSearchElement::GetMatchIndex(const QString& text, qsizetype from) const {
    const qsizetype len = text.size();
    TMatchIndex r;
    switch (operation) {
    case SEO_NOOP: {
        if (!srchword) return r;
        const TSrchWord::Match m = srchword->GetNearestMatch(text, from);
        if (m.position == 0) return r;
        return wordWindow(text, m.position, m.form.size());
    }
    case SEO_OR:
        for (const auto& m : srchelements) {
            const TMatchIndex mi = m->GetMatchIndex(text, from);
            if (mi.position > 0 && (r.position == 0 || mi.position < r.position)) r = mi;
        }
        return r;
    case SEO_AND:
    case SEO_STRICT_AND:
        if (from < 1) from = 1;
        if (from > len || !MatchToText(text)) return r;
        return TMatchIndex{len, from, 1};
    }
    return r;
}

bool TSearchElement::collectMatches(const QString& text, std::vector<TWordPlace>& out) const {
    out.clear();
    switch (operation) {
    case SEO_NOOP:
        if (srchword) srchword->allPlaces(text, out);
        return true;
    case SEO_OR: {
        // The member matching earliest gives the window; at one place the
        // member listed first.
        m_places.resize(srchelements.size());
        for (size_t i = 0; i < srchelements.size(); ++i) {
            if (!srchelements[i]->collectMatches(text, m_places[i])) return false;
            out.insert(out.end(), m_places[i].begin(), m_places[i].end());
        }
        std::stable_sort(out.begin(), out.end(),
                         [](const TWordPlace& a, const TWordPlace& b) { return a.position < b.position; });
        out.erase(std::unique(out.begin(), out.end(),
                              [](const TWordPlace& a, const TWordPlace& b) { return a.position == b.position; }),
                  out.end());
        return true;
    }
    case SEO_AND:
    case SEO_STRICT_AND:
        return false;
    }
    return false;
}

bool TSearchElement::matchNear(const QString& text) const {
    if (srchelements.empty()) return false;
    // Members that are words or alternatives of words: list every place
    // where each matches, once, and walk the anchors over those lists. The
    // members after the first are listed first, since one that is absent
    // settles the matter before the first, often most frequent, is listed.
    const size_t n = srchelements.size();
    std::vector<std::vector<TWordPlace>>& places = m_places;
    places.resize(n);
    // Two members, the first a word: its matches are looked for only around
    // those of the second (see nearFirstAround).
    const bool aroundSecond = n == 2 && srchelements[0]->operation == SEO_NOOP && srchelements[0]->srchword;
    bool listed = true;
    for (size_t k = 1; k <= n && listed; ++k) {
        const size_t i = k % n;
        if (i == 0 && aroundSecond) break;
        listed = srchelements[i]->collectMatches(text, places[i]);
        // A member without a match fails every attempt, whatever the others do.
        if (listed && places[i].empty()) return false;
    }
    if (!listed) return matchNearByScanning(text);
    if (aroundSecond) return nearFirstAround(text, places[1]);
    // Windows are worked out only for the places an attempt looks at.
    for (const TWordPlace& anchor : places[0]) {
        TMatchIndex window = wordWindow(text, anchor.position, anchor.length);
        bool fitted = true;
        for (size_t i = 1; i < n && fitted; ++i) {
            const auto mi = std::lower_bound(places[i].begin(), places[i].end(), window.begin,
                                             [](const TWordPlace& m, qsizetype p) { return m.position < p; });
            if (mi == places[i].end() || mi->position > window.end) {
                fitted = false;
            } else {
                const TMatchIndex w = wordWindow(text, mi->position, mi->length);
                window.begin = std::min(window.begin, w.begin);
                window.end = std::max(window.end, w.end);
            }
        }
        if (fitted) return true;
    }
    return false;
}

namespace {

// Where a run of tokens (stretches between blanks, CRs and LFs) around the
// 1-based position p begins and ends: `tokens` whole tokens to either side
// of p's own.
qsizetype tokensBefore(const QString& text, qsizetype p, int tokens) {
    qsizetype b = std::min(p, text.size());
    while (b > 1 && !IsWindowGap(at1(text, b))) --b;
    for (int t = 0; t < tokens; ++t) {
        while (b > 1 && IsWindowGap(at1(text, b))) --b;
        while (b > 1 && !IsWindowGap(at1(text, b))) --b;
    }
    return std::max<qsizetype>(b, 1);
}

qsizetype tokensAfter(const QString& text, qsizetype p, int tokens) {
    const qsizetype len = text.size();
    qsizetype e = std::min(p, len);
    while (e < len && !IsWindowGap(at1(text, e))) ++e;
    for (int t = 0; t < tokens; ++t) {
        while (e < len && IsWindowGap(at1(text, e))) ++e;
        while (e < len && !IsWindowGap(at1(text, e))) ++e;
    }
    return e;
}

}  // namespace

bool TSearchElement::nearFirstAround(const QString& text, const std::vector<TWordPlace>& second) const {
    // An attempt fits when a place of the second member lies in the window
    // of a match of the first, and a window reaches one token to either side
    // of its match: so only matches of the first within a token of some
    // place of the second can fit (two tokens are searched, to spare the
    // edge cases). Each such match is tried as an attempt would try it.
    const TSrchWord& first = *srchelements[0]->srchword;
    qsizetype longest = 0;
    for (const QString& f : first.morphos) longest = std::max(longest, f.size());
    qsizetype tried = 1;  // matches before this position are tried already
    for (const TWordPlace& b : second) {
        const qsizetype from = std::max(tried, tokensBefore(text, b.position, 2));
        const qsizetype to = tokensAfter(text, b.position + b.length, 2);
        if (from > to) continue;
        // A match starting by `to` is judged entirely within this view,
        // the character after it included.
        const QStringView view = QStringView(text).left(std::min(text.size(), to + longest + 1));
        for (qsizetype p = from;;) {
            const TFormMatcher::Hit h = first.nearestHit(view, p);
            if (h.position < 0 || h.position + 1 > to) break;
            const TMatchIndex w = wordWindow(text, h.position + 1, first.morphos.at(h.form).size());
            const auto mi = std::lower_bound(second.begin(), second.end(), w.begin,
                                             [](const TWordPlace& m, qsizetype q) { return m.position < q; });
            if (mi != second.end() && mi->position <= w.end) return true;
            p = h.position + 2;
        }
        tried = to + 1;
    }
    return false;
}

bool TSearchElement::matchNearByScanning(const QString& text) const {
    if (srchelements.empty()) return false;
    for (const auto& m : srchelements)
        if (!m->MatchToText(text)) return false;
    // Each attempt anchors on the next occurrence of the first member; the
    // positions only grow, so the loop ends.
    for (qsizetype r = 1;;) {
        TMatchIndex window = srchelements.front()->GetMatchIndex(text, r);
        if (window.position == 0) return false;
        r = window.position + 1;
        bool fitted = true;
        for (size_t i = 1; i < srchelements.size() && fitted; ++i) {
            const TMatchIndex mi = srchelements[i]->GetMatchIndex(text, window.begin);
            if (mi.position == 0 || mi.position > window.end) {
                fitted = false;
            } else {
                window.begin = std::min(window.begin, mi.begin);
                window.end = std::max(window.end, mi.end);
            }
        }
        if (fitted) return true;
    }
}

}  // namespace velmar
