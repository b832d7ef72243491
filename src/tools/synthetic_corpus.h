#pragma once

#include <QString>

namespace velmar::cli {

struct SyntheticSize {
    qint64 cacheBytes = 0;  // stop at about this size of cache files (0: no limit)
    qint64 textChars = 0;   // or at about this many characters of article text (0: no limit)
};

struct SyntheticResult {
    qint64 cacheBytes = 0;
    qint64 textChars = 0;
    qint64 articles = 0;
};

// Writes a synthetic home (catalogue and book cache files), the same for the
// same seed: 60 books over the six groups, articles of natural length with
// markup, letters with dates.
SyntheticResult writeSyntheticHome(const QString& home, SyntheticSize size, quint32 seed);

}  // namespace velmar::cli
