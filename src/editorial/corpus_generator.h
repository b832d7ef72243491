#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

struct TGeneratorOptions {
    qint64 chars = 30'000'000;  // characters of article text in all
    quint32 seed = 1;
    int books = 60;
    QStringList vocabulary;     // word forms drawn with Zipf's law; empty: made-up words
};

struct TGeneratorReport {
    qint64 articles = 0;
    qint64 chars = 0;
    int books = 0;
};

// Writes a synthetic corpus in the prepared-text format, the same for the
// same options: books over the six groups, sentences and paragraphs of
// natural length with markup at natural rates, letters with dates and
// near-duplicates listed in each other's duplicates.
TGeneratorReport GenerateCorpus(const TGeneratorOptions& options, const QString& folder);

}  // namespace velmar
