/*
 * Builds a row of two combo boxes over a corpus. The first lists the books in the order of
 * combo2idbook, and each item carries its book id as data. The second lists the chosen book's
 * articles, and m_ids holds at the same position the article id parsed from sparids. Activating a
 * book refills the articles with none chosen, and activating an article emits articleChosen.
 * SetArticleID goes the other way: it finds the book of an id and selects both.
 */
#include "ui/art_select.h"

#include "corpus/corpus.h"

#include <QComboBox>
#include <QHBoxLayout>

namespace velmar::ui {

TfrmArtSelect::TfrmArtSelect(const TCorpus& corpus, QWidget* parent) : QWidget(parent), m_corpus(corpus) {
    setObjectName(QStringLiteral("frmArtSelect"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    cbBooks = new QComboBox(this);
    cbBooks->setObjectName(QStringLiteral("cbBook"));
    cbBooks->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbBooks->setMinimumContentsLength(12);
    cbArticles = new QComboBox(this);
    cbArticles->setObjectName(QStringLiteral("cbArticle"));
    cbArticles->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbArticles->setMinimumContentsLength(8);
    row->addWidget(cbBooks, 3);
    row->addWidget(cbArticles, 2);
    FillBooksComboBox();
    connect(cbBooks, &QComboBox::activated, this, [this](int i) { fillArticles(i); });
    connect(cbArticles, &QComboBox::activated, this, [this] { Q_EMIT articleChosen(article_id()); });
    // At start the first book's articles are listed, but no article is chosen.
    if (cbBooks->count() > 0) {
        cbBooks->setCurrentIndex(0);
        fillArticles(0);
    }
}

void TfrmArtSelect::FillBooksComboBox() {
    cbBooks->clear();
    for (qint32 id : m_corpus.combo2idbook) {
        const TZvSearchBook* b = m_corpus.book(id);
        cbBooks->addItem(b ? b->bookname : QString::number(id), id);
    }
}

void TfrmArtSelect::fillArticles(int bookIndex) {
    cbArticles->clear();
    m_ids.clear();
    // The book is found through the item's data rather than the index, so the combo order need not
    // match any corpus list.
    const TZvSearchBook* b = m_corpus.book(cbBooks->itemData(bookIndex).toInt());
    if (!b) return;
    for (qsizetype i = 0; i < b->slist.size(); ++i) {
        bool ok = false;
        // A missing or non-numeric entry becomes -1, which keeps m_ids as long as slist; " 42 "
        // gives 42, "x" gives -1.
        const int id = b->sparids.value(i).trimmed().toInt(&ok);
        m_ids << (ok ? id : -1);
    }
    cbArticles->addItems(b->slist);
    // With no article chosen, article_id() answers -1 until the reader picks one.
    cbArticles->setCurrentIndex(-1);
}

int TfrmArtSelect::article_id() const {
    const int i = cbArticles->currentIndex();
    return i >= 0 && i < m_ids.size() ? m_ids[i] : -1;
}

void TfrmArtSelect::SetArticleID(int id) {
    int bookId = -1;
    if (const TZvSearchArticle* a = m_corpus.GetArticleByID(id)) bookId = a->id_book;
    if (bookId < 0) {
        // An article that is not loaded may still be listed by its book.
        const QString text = QString::number(id);
        // When several books list the id, the last one in catalogue order wins, because each match
        // overwrites bookId.
        for (qint32 b : m_corpus.combo2idbook)
            if (const TZvSearchBook* book = m_corpus.book(b); book && book->sparids.contains(text)) bookId = b;
    }
    int pos = cbBooks->findData(bookId);
    // An id found in no book falls back to the first book; with no books at all nothing changes.
    if (pos < 0) pos = cbBooks->count() > 0 ? 0 : -1;
    if (pos < 0) return;
    cbBooks->setCurrentIndex(pos);
    fillArticles(pos);
    // indexOf gives -1 when the book does not list the id, which leaves no article chosen.
    cbArticles->setCurrentIndex(int(m_ids.indexOf(id)));
}

void TfrmArtSelect::Clear() { cbArticles->setCurrentIndex(-1); }

QString TfrmArtSelect::bookSelectorText() const { return cbBooks->currentText(); }

}  // namespace velmar::ui
