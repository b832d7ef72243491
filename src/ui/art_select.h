#pragma once

#include <QList>
#include <QWidget>

class QComboBox;

namespace velmar {
class TCorpus;
}

namespace velmar::ui {

// The book and article selector of the link dialogs: books in catalogue
// order, and the articles of the chosen book with their ids.
class TfrmArtSelect : public QWidget {
    Q_OBJECT
public:
    explicit TfrmArtSelect(const velmar::TCorpus& corpus, QWidget* parent = nullptr);

    // The id of the chosen article, -1 when none is chosen.
    int article_id() const;
    // Selects the book of article id (the first book when it is in none)
    // and the article; none is chosen when the book does not list it.
    void SetArticleID(int id);
    // Keeps the book, chooses no article.
    void Clear();
    QString bookSelectorText() const;

    QComboBox* cbBooks;
    QComboBox* cbArticles;

Q_SIGNALS:
    void articleChosen(int id);

private:
    void FillBooksComboBox();
    void fillArticles(int bookIndex);

    const velmar::TCorpus& m_corpus;
    QList<int> m_ids;  // parallel to the entries of cbArticles
};

}  // namespace velmar::ui
