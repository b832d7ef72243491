/*
 * Resolves found articles lazily, makes their list captions and streams result records. article()
 * fills the cached Fay from art_id on first use, and setArticle copies the ids back from an
 * article. caption() builds tolistbox only once, when makeCaptionFrom has left a corpus to build
 * it from. ResultCaption picks the caption's form by the book's group.
 */
#include "search/search_result.h"

#include "corpus/corpus.h"
#include "search/search_tree.h"

namespace velmar {

TZvSearchArticle* TZvSearchResult::article(const TCorpus& corpus) {
    if (!Fay) Fay = corpus.GetArticleByID(art_id);
    return Fay;
}

void TZvSearchResult::setArticle(TZvSearchArticle* a) {
    Fay = a;
    if (!a) return;
    book_id = qint16(a->id_book);
    art_id = a->Fid;
    order_id = a->id_order;
}

const QString& TZvSearchResult::caption() {
    if (m_captionFrom) {
        // If the article is not found, the stored caption stays as it was. The pending corpus is
        // dropped either way, so no lookup is tried again.
        if (const TZvSearchArticle* a = article(*m_captionFrom)) tolistbox = ResultCaption(*m_captionFrom, *a);
        m_captionFrom = nullptr;
    }
    return tolistbox;
}

QString TSearchListRow::caption() const { return result ? result->caption() : QString(); }

QString ResultCaption(const TCorpus& corpus, const TZvSearchArticle& a) {
    const TZvSearchBook* book = corpus.book(a.id_book);
    const qint32 group = book ? book->id_group : a.id_group;
    if (group == 6) return (book ? book->shortname : QString()) + QStringLiteral(", ") + a.parname;
    // For books 71 and 72 the caption skips the title's first 15 characters and keeps at most 150.
    if (group != 1) return a.id_book == 71 || a.id_book == 72 ? a.wikititle.mid(15, 150) : a.wikititle;
    const QString bookname = book ? book->bookname : QString();
    if (a.newpname.isEmpty()) return bookname;
    QString par = a.parname.isEmpty() ? QStringLiteral("без названия ") + QString::number(a.Fid)
                                      : ProceedParname(a.parname);
    if (a.id_book == 1) par = a.newpname;
    return bookname + QStringLiteral(", ") + par;
}

void TZvSearchResult::WriteByte(TStream& f) {
    TBaseItemClass::WriteByte(f);
    if (Fay) setArticle(Fay);
    WriteString(f, caption());
    WriteBoolean(f, hidden_as_duplicate);
    f.writeValue<qint16>(book_id);
    WriteInteger(f, art_id);
    WriteInteger(f, order_id);
}

void TZvSearchResult::ReadByte(TStream& f) {
    ReadVersion(f);
    Fay = nullptr;
    m_captionFrom = nullptr;
    tolistbox = ReadString(f);
    hidden_as_duplicate = ReadBoolean(f);
    book_id = f.readValue<qint16>("book id");
    art_id = ReadInteger(f);
    order_id = ReadInteger(f);
}

}  // namespace velmar
