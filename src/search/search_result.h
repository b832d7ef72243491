#pragma once

#include "corpus/base_item.h"

#include <QString>

namespace velmar {

class TCorpus;
class TZvSearchArticle;

// One found article.
class TZvSearchResult : public TBaseItemClass {
public:
    // The article, looked up by art_id on first use; null when the corpus no
    // longer holds it.
    TZvSearchArticle* article(const TCorpus& corpus);
    void setArticle(TZvSearchArticle* a);

    // Refreshes book_id, art_id and order_id from the article when it is set.
    void WriteByte(TStream& f) override;
    void ReadByte(TStream& f) override;

    TZvSearchArticle* Fay = nullptr;  // not owned
    QString tolistbox;
    bool hidden_as_duplicate = false;
    qint16 book_id = 0;
    qint32 art_id = 0;
    qint32 order_id = 0;
};

// The caption a found article has in the result list, and wherever else an
// article is named by it (the excerpt page, the index tab): the book and the
// verse for the first group, the book's short name and the title for the
// last, the encyclopedia title for the others.
QString ResultCaption(const TCorpus& corpus, const TZvSearchArticle& a);

}  // namespace velmar
