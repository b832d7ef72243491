#pragma once

#include "common/errors.h"
#include "corpus/article.h"
#include "corpus/book.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmar {

class TCorpus;

// A corpus in the prepared-text format (docs/prepared-text-format.md), read
// into memory.
struct TPreparedCorpus {
    struct Book {
        TZvSearchBook book;
        TRecordList<TZvSearchArticle> articles;  // in reading order
        QString file;                             // for messages
    };
    QList<TGroupItem> groups;
    std::vector<std::unique_ptr<Book>> books;  // catalogue order
    QStringList artlist;                        // "id;title;status;flag" lines
    QByteArray soder;                           // soder.tv as it is; null when absent
    QString filesFolder;                        // SRC/files, or empty
    QString imagesFolder;                       // SRC/images (the home's pictures), or empty
    qint64 articleCount() const;
};

// Input that does not follow the format: the message starts with file:line.
class EImportError : public EVelmarError {
public:
    using EVelmarError::EVelmarError;
};

// Reads a prepared-text corpus; throws EImportError at the first problem.
// The articles get every stored field that the text gives or implies (their
// book's place and titles, page names, side-data text, letter dates); word
// ids come with the reindex.
TPreparedCorpus ReadPreparedCorpus(const QString& folder);

// Writes the corpus of a loaded home in the prepared-text format.
void WritePreparedCorpus(const TCorpus& corpus, const QString& folder);

}  // namespace velmar
