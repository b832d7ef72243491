#pragma once

#include "search/text_finder.h"

#include <QStringList>
#include <QStringView>

#include <string_view>
#include <vector>

namespace velmar {

// Several strings (the forms of a word, the words of a list) searched for in
// a text together. Strings that share a beginning form a group found through
// one scan for that beginning; where it occurs, the strings of the group
// that start there are picked out by one walk along the text instead of
// comparing each in turn. Empty strings match nothing.
class TFormMatcher {
public:
    TFormMatcher() = default;
    // forms in priority order: of several forms matching at one place the
    // one listed first wins. wordStart (wordEnd): a match counts only with a
    // word boundary before (after) it.
    TFormMatcher(const QStringList& forms, bool wordStart, bool wordEnd);

    struct Hit {
        qsizetype position = -1;  // 0-based; -1 when none
        qsizetype form = -1;      // index into the forms given
    };
    // The earliest match at or after the 0-based index from.
    Hit find(QStringView text, qsizetype from) const;
    // Whether any form matches anywhere in text.
    bool foundIn(QStringView text) const;
    // Every place where a form matches, in text order, each with the form
    // that find would give there; one scan of the text per group.
    void findAll(QStringView text, std::vector<Hit>& out) const;
    qsizetype formLength(qsizetype form) const { return m_forms.at(form).size(); }

    bool empty() const { return m_groups.empty(); }

private:
    // The ends of a group's strings (what follows the common beginning) as a
    // letter tree: walking it along the text after a place where the
    // beginning occurs meets every string that starts there, shortest first.
    struct Node {
        qsizetype form = -1;  // the string ending here (lowest index), or -1
        quint32 firstEdge = 0;
        quint32 edgeCount = 0;
    };
    struct Group {
        TTextFinder stem;
        qsizetype stemLength = 0;
        std::vector<Node> nodes;  // the root first
        std::vector<char16_t> edgeUnit;
        std::vector<quint32> edgeNode;
    };
    struct Entry {
        std::u16string_view text;
        qsizetype form;
    };
    static quint32 addNodes(Group& g, const std::vector<Entry>& sorted, size_t lo, size_t hi, size_t depth);

    // The form (lowest index) of group g matching at p, where the group's
    // beginning occurs, or -1; with firstOnly, any matching form.
    qsizetype formAt(const Group& g, QStringView text, qsizetype p, bool firstOnly = false) const;
    // The earliest match of group g at or after from and not after limit.
    Hit findInGroup(const Group& g, QStringView text, qsizetype from, qsizetype limit, bool firstOnly = false) const;
    bool boundaryBefore(QStringView text, qsizetype p) const;
    bool boundaryAfter(QStringView text, qsizetype end) const;

    QStringList m_forms;
    std::vector<Group> m_groups;
    bool m_wordStart = false;
    bool m_wordEnd = false;
};

}  // namespace velmar
