#pragma once

#include "corpus/base_item.h"
#include "search/form_matcher.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace velmar {

class TphpMorphy;

// True when, among the first p characters of text (1-based), "(" and ")"
// do not balance.
bool InBraces(qsizetype p, const QString& text);

// Where a word matched: 1-based position and the length of the form.
struct TWordPlace {
    qsizetype position = 0;
    qsizetype length = 0;
};

// One word of a query with the forms searched for. Matching works on the
// upper-case plain text of an article, by substring; brackets ask for a word
// boundary on their side.
class TSrchWord : public TBaseItemClass {
public:
    // Records only their version word.
    void WriteByte(TStream& f) override { TBaseItemClass::WriteByte(f); }
    void ReadByte(TStream& f) override { ReadVersion(f); }

    void UpdateHardMode() { HardMode = !v1.isEmpty() || !v2.isEmpty(); }
    // Every form of mainword, sorted, each once; without brackets the forms
    // that contain a shorter form are dropped.
    void GetMorphology(const TphpMorphy* phm);
    bool FoundInText(const QString& text) const;

    struct Match {
        qsizetype position = 0;  // 1-based; 0 when none
        QString form;
    };
    // The earliest occurrence at or after from (1-based) of any form; ties go
    // to the form listed first.
    Match GetNearestMatch(const QString& text, qsizetype from) const;
    // The same as GetNearestMatch: the 0-based position (-1 when none) and
    // the index of the form in morphos.
    TFormMatcher::Hit nearestHit(QStringView text, qsizetype from) const;
    // Every place where a form matches, in text order: the 1-based position
    // and the length of the form GetNearestMatch would give there.
    void allPlaces(QStringView text, std::vector<TWordPlace>& out) const;

    QString mainword;
    QStringList morphos;
    bool HardMode = false;
    QString v1;  // "[": the match begins at a word boundary
    QString v2;  // "]": the match ends at a word boundary

private:
    // What matching needs, built from the fields above on first use and
    // built again whenever one of them has been changed since.
    struct Prepared {
        QString mainword;
        QStringList morphos;
        QString v1, v2;
        bool HardMode;
        TFormMatcher forms;
        // Set when mainword itself must be searched for: without brackets
        // it counts besides the forms, unless a form occurs inside it.
        std::optional<TTextFinder> mainwordAlone;
    };
    const Prepared& prepared() const;

    mutable std::shared_ptr<const Prepared> m_prepared;
    mutable std::vector<TFormMatcher::Hit> m_hits;  // scratch of allPlaces
};

// Whether the members of a nearness group are near, given for each member
// the tokens (runs of characters between blanks, CRs and LFs, numbered from
// 0) where it matches, ascending, repeats allowed: the same answer as the
// group's MatchToText on the text those tokens come from, for members that
// are words or alternatives of words.
bool NearInTokens(const std::vector<std::vector<qint32>>& members);

enum TSearchElemOperation : quint8 {
    SEO_NOOP = 0,        // a single word
    SEO_AND = 1,         // all members
    SEO_STRICT_AND = 2,  // all members near one another
    SEO_OR = 3,          // any member
};

// Where a query node matches, 1-based; position 0 means no match.
struct TMatchIndex {
    qsizetype end = 0;
    qsizetype position = 0;
    qsizetype begin = 0;
};

// A node of a parsed query.
class TSearchElement : public TBaseItemClass {
public:
    // Deeper nesting than this (only reachable through many parentheses) is
    // taken as one word, so a hostile query cannot exhaust the stack.
    static constexpr int kMaxDepth = 64;

    void WriteByte(TStream& f) override { TBaseItemClass::WriteByte(f); }
    void ReadByte(TStream& f) override { ReadVersion(f); }

    // Parses query into this node; phm non-null searches word forms.
    void FillSrchElement(const QString& query, const TphpMorphy* phm, bool morph, int depth = 0);

    bool MatchToText(const QString& text) const;

    // Word nodes: the window from the word before the match to the word after
    // it. Alternatives: the member matching earliest. All-words and nearness
    // groups report the whole text, at position from, when they match the
    // text at all; this keeps a nearness group holding them finite, since
    // every retry starts after the previous position.
    TMatchIndex GetMatchIndex(const QString& text, qsizetype from) const;

    TSearchElemOperation operation = SEO_NOOP;
    std::unique_ptr<TSrchWord> srchword;
    std::vector<std::unique_ptr<TSearchElement>> srchelements;
    bool exact = false;

private:
    bool matchNear(const QString& text) const;
    // Two members, the first a word, the second's places listed.
    bool nearFirstAround(const QString& text, const std::vector<TWordPlace>& second) const;
    // The general walk for nearness groups holding groups of all words.
    bool matchNearByScanning(const QString& text) const;
    // Every place where this word or alternative matches, as GetMatchIndex
    // finds them, in text order; false for other nodes.
    bool collectMatches(const QString& text, std::vector<TWordPlace>& out) const;

    // Lists of places per member, kept between texts so that matching an
    // article allocates nothing; matching is therefore not reentrant.
    mutable std::vector<std::vector<TWordPlace>> m_places;
    void fillMembers(const QString& text, QChar separator, const TphpMorphy* phm, bool morph, int depth);
};

}  // namespace velmar
