#include "search/search_element.h"

#include "common/text_helpers.h"
#include "search/morphology.h"
#include "search/search_lists.h"
#include "search/text_primitives.h"
#include "search/word_chars.h"

namespace velmar {

namespace {

bool IsWindowGap(QChar c) { return c == u' ' || c == u'\r' || c == u'\n'; }

// 1-based character access.
QChar at1(const QString& text, qsizetype p) { return text[p - 1]; }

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

bool TSrchWord::boundariesHold(const QString& text, qsizetype p, const QString& form) const {
    if (!HardMode) return true;
    const qsizetype last = p + form.size() - 1;
    const bool before = v1.isEmpty() || p == 0 || !IsWorkingSymbol(text[p - 1]);
    const bool after = v2.isEmpty() || last == text.size() - 1 || !IsWorkingSymbol(text[last + 1]);
    return before && after;
}

qsizetype TSrchWord::findForm(const QString& text, const QString& form, qsizetype from) const {
    if (form.isEmpty()) return -1;  // a word without Russian letters matches nothing
    for (qsizetype p = text.indexOf(form, from); p >= 0; p = text.indexOf(form, p + 1))
        if (boundariesHold(text, p, form)) return p;
    return -1;
}

QStringView TSrchWord::commonStem() const {
    const QString& first = HardMode || morphos.isEmpty() ? (morphos.isEmpty() ? mainword : morphos.first()) : mainword;
    qsizetype length = first.size();
    for (const QString& form : morphos) {
        qsizetype k = 0;
        const qsizetype n = std::min(length, form.size());
        while (k < n && first[k] == form[k]) ++k;
        length = k;
    }
    return QStringView(first).left(length);
}

bool TSrchWord::FoundInText(const QString& text) const {
    // Every form holds the common stem: a text without it holds none of them,
    // which spares a scan per form of most texts.
    const QStringView stem = commonStem();
    if (stem.size() >= 2 && !text.contains(stem)) return false;
    if (!HardMode && findForm(text, mainword, 0) >= 0) return true;
    for (const QString& form : morphos)
        if (findForm(text, form, 0) >= 0) return true;
    return false;
}

TSrchWord::Match TSrchWord::GetNearestMatch(const QString& text, qsizetype from) const {
    Match best;
    const qsizetype start = std::max<qsizetype>(from, 1) - 1;
    const QStringView stem = commonStem();
    if (stem.size() >= 2) {
        // Every occurrence of a form begins with an occurrence of the stem:
        // walk those in order and take the first form (in list order) that
        // matches there, instead of scanning the text once per form.
        const QStringView view(text);
        for (qsizetype p = text.indexOf(stem, start); p >= 0; p = text.indexOf(stem, p + 1))
            for (const QString& form : morphos)
                if (!form.isEmpty() && view.mid(p).startsWith(form) && boundariesHold(text, p, form)) {
                    best.position = p + 1;
                    best.form = form;
                    return best;
                }
        return best;
    }
    for (const QString& form : morphos) {
        const qsizetype p = findForm(text, form, start);
        if (p >= 0 && (best.position == 0 || p + 1 < best.position)) {
            best.position = p + 1;
            best.form = form;
        }
    }
    return best;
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
        r.position = m.position;
        // The window reaches over the word before and the word after the match.
        qsizetype b = m.position;
        while (b > 1 && !IsWindowGap(at1(text, b))) --b;
        while (b > 1 && IsWindowGap(at1(text, b))) --b;
        while (b > 1 && !IsWindowGap(at1(text, b))) --b;
        qsizetype e = std::min(m.position + m.form.size(), len);
        while (e < len && !IsWindowGap(at1(text, e))) ++e;
        while (e < len && IsWindowGap(at1(text, e))) ++e;
        while (e < len && !IsWindowGap(at1(text, e))) ++e;
        r.begin = b;
        r.end = e;
        return r;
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

bool TSearchElement::matchNear(const QString& text) const {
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
