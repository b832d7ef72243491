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
// that start there are picked out by binary search instead of comparing
// each in turn. Empty strings match nothing.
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
    struct Entry {
        std::u16string_view text;  // into m_forms; in a group, what follows the stem
        qsizetype form;
    };
    struct Group {
        TTextFinder stem;
        std::vector<Entry> sorted;  // by code unit, each string once
        qsizetype stemLength = 0;
    };

    // The form (lowest index) of group g matching at p, or -1.
    qsizetype formAt(const Group& g, QStringView text, qsizetype p) const;
    // The earliest match of group g at or after from and not after limit.
    Hit findInGroup(const Group& g, QStringView text, qsizetype from, qsizetype limit) const;
    bool boundaryBefore(QStringView text, qsizetype p) const;
    bool boundaryAfter(QStringView text, qsizetype end) const;

    QStringList m_forms;  // keeps the strings the entries point into
    std::vector<Group> m_groups;
    bool m_wordStart = false;
    bool m_wordEnd = false;
};

}  // namespace velmar
