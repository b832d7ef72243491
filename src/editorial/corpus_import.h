#pragma once

#include <QString>

namespace velmar {

struct TImportReport {
    int groups = 0;
    int books = 0;
    qint64 articles = 0;
    int indexTitles = 0;
    int words = 0;
    QString reindexMessage;
};

// Builds the home's data/ folder from a prepared-text corpus: the catalogue
// and article lists, the book cache files, the index titles, soder.tv, the
// English texts and the extra files, then runs the full reindex. Everything
// is built beside the home's data/ and put in its place only when complete;
// the compiled dictionary (data/morph/) is kept. Throws EImportError (or
// EVelmarError) and leaves the home as it was when anything fails.
TImportReport ImportPreparedCorpus(const QString& sourceFolder, const QString& home);

}  // namespace velmar
