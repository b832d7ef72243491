#pragma once

#include "reading/article_commands.h"

#include <QDialog>

class QLineEdit;
class QTabWidget;

namespace velmar {
class TCorpus;
}

namespace velmar::ui {

class TfrmArtSelect;

// "Создание ссылки": a link for a bookmark's text — to an article of the
// corpus, to a page of the encyclopedia, or to any web address.
class TfmEditLink : public QDialog {
    Q_OBJECT
public:
    explicit TfmEditLink(const velmar::TCorpus& corpus, QWidget* parent = nullptr);

    // The link text of the page shown (see velmar::GetLink).
    QString GetLink() const;
    velmar::TEditLinkPage page() const;

    QTabWidget* pages;        // "Внутренняя ссылка", "Ссылка на статью энциклопедии", "Внешняя ссылка"
    TfrmArtSelect* frArticle;
    QLineEdit* edWikiName;
    QLineEdit* edUrl;
    QLineEdit* edLinkName;

private:
    const velmar::TCorpus& m_corpus;
};

}  // namespace velmar::ui
