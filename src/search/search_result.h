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

    // The caption the result list shows (tolistbox). A search leaves it to
    // be made from the article when first asked for: the list asks only for
    // the rows on screen, and a search may find tens of thousands.
    const QString& caption();
    void makeCaptionFrom(const TCorpus* corpus) { m_captionFrom = corpus; }

    // Refreshes book_id, art_id and order_id from the article when it is
    // set; writes the caption, made first if it is still to be made.
    void WriteByte(TStream& f) override;
    void ReadByte(TStream& f) override;

    TZvSearchArticle* Fay = nullptr;  // not owned
    QString tolistbox;
    bool hidden_as_duplicate = false;
    qint16 book_id = 0;
    qint32 art_id = 0;
    qint32 order_id = 0;

private:
    const TCorpus* m_captionFrom = nullptr;  // set while the caption is still to be made
};

// The caption a found article has in the result list, and wherever else an
// article is named by it (the excerpt page, the index tab): the book and the
// verse for the first group, the book's short name and the title for the
// last, the encyclopedia title for the others.
QString ResultCaption(const TCorpus& corpus, const TZvSearchArticle& a);

}  // namespace velmar
