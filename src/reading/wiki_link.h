#pragma once

#include <QString>

namespace velmar {

// One "[[target|shown]]" or "[[target]]" element of the markup.
struct TWikiLink {
    qsizetype begin = 0;  // index of "[["
    qsizetype end = 0;    // index just after "]]"
    QString target;       // trimmed
    QString shown;        // trimmed; the target when there is no "|"
    QString kept;         // what remains of the element once its opening part is deleted
};

// The first link element that starts at or after from; false when there is
// none or its "]]" is missing (the scan ends there).
bool FindWikiLink(const QString& tx, qsizetype from, TWikiLink& link);

// The id of a target in id form: "#artid" N "#" (a corpus article) or "#" N
// "#" (an index article); -1 when the target is not of that form.
qint32 CorpusLinkId(const QString& target);
qint32 IndexLinkId(const QString& target);

}  // namespace velmar
