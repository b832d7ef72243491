#pragma once

#include "corpus/book.h"

#include <QList>
#include <QString>
#include <vector>

namespace velmar {

class TZvSearchArticle;

// What the corpus needs of the editors' database. Without one (the normal
// reader's case) every caller takes its file-based path.
class TEditorialDatabase {
public:
    struct BookRow {
        qint32 id = 0;
        QString bookname;
        qint32 id_group = 0;
        qint32 id_order = 0;
        QString shortname;
        QString izdname;
    };
    struct IndexRow {
        qint32 id = 0;
        QString artname;
        QString artstatus;
        QString shablon;
    };

    virtual ~TEditorialDatabase() = default;

    virtual std::vector<TGroupItem> ActiveGroups() = 0;  // ordered by id
    virtual std::vector<BookRow> ActiveBooks() = 0;      // ordered by id_order
    virtual QList<qint32> BookIdsToLoad() = 0;
    virtual std::vector<IndexRow> IndexArticles() = 0;
    // Inserts a title with status 1 and template flag 0; returns its id.
    virtual qint32 InsertIndexArticle(const QString& title) = 0;
    virtual void UpdateIndexArticle(qint32 id, const QString& title, const QString& status) = 0;
    // Reloads the stored columns of article a from its row; false when the
    // row does not exist.
    virtual bool LoadArticle(TZvSearchArticle& a) = 0;
    // The stored text, its date and side data of one article; the side data
    // alone. Each changes exactly one row or throws, changing nothing.
    virtual void UpdateText(qint32 id, const QString& parcont1, double versiondate, const QString& otherdataxml) = 0;
    virtual void UpdateXML(qint32 id, const QString& otherdataxml) = 0;
    // An edited article: text, date and side data, then its word ids (wrds2)
    // with slovex = 1, in one transaction that must change exactly one row;
    // throws and changes nothing when any of it fails.
    virtual void SaveEditedText(qint32 id, const QString& parcont1, double versiondate, const QString& otherdataxml,
                                const QList<qint32>& wrds2) = 0;
};

}  // namespace velmar
