/*
 * Builds the "Создание ссылки" dialog as three tabs (an article picked from the corpus, an
 * encyclopedia article name, and an external address with its caption) and turns the tab shown
 * into link text. page() maps the current tab to a TEditLinkPage, and GetLink reads every field
 * whatever the tab, leaving it to velmar::GetLink to pick the ones that page uses. The corpus is
 * held by reference, so it must outlive the dialog.
 */
#include "ui/edit_link_dialog.h"

#include "corpus/corpus.h"
#include "ui/art_select.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace velmar::ui {

// m_corpus is kept by reference only; GetLink looks articles up in it every time it is called.
TfmEditLink::TfmEditLink(const TCorpus& corpus, QWidget* parent) : QDialog(parent), m_corpus(corpus) {
    setObjectName(QStringLiteral("fmEditLink"));
    setWindowTitle(QStringLiteral("Создание ссылки"));
    resize(520, 200);
    auto* root = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    auto* internal = new QWidget(pages);
    auto* il = new QFormLayout(internal);
    frArticle = new TfrmArtSelect(corpus, internal);
    il->addRow(QStringLiteral("Статья"), frArticle);
    pages->addTab(internal, QStringLiteral("Внутренняя ссылка"));

    auto* wiki = new QWidget(pages);
    auto* wl = new QFormLayout(wiki);
    edWikiName = new QLineEdit(wiki);
    edWikiName->setObjectName(QStringLiteral("edWikiName"));
    wl->addRow(QStringLiteral("Название статьи"), edWikiName);
    pages->addTab(wiki, QStringLiteral("Ссылка на статью энциклопедии"));

    auto* ext = new QWidget(pages);
    auto* el = new QFormLayout(ext);
    edUrl = new QLineEdit(ext);
    edUrl->setObjectName(QStringLiteral("edUrl"));
    edLinkName = new QLineEdit(ext);
    edLinkName->setObjectName(QStringLiteral("edLinkName"));
    el->addRow(QStringLiteral("Адрес (URL)"), edUrl);
    el->addRow(QStringLiteral("Название ссылки"), edLinkName);
    pages->addTab(ext, QStringLiteral("Внешняя ссылка"));
    root->addWidget(pages, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The mapping follows the order in which the constructor adds the tabs: index 1 is the
// encyclopedia tab and 2 the external one. Index 0, and -1 when no tab is current, both give
// Internal.
TEditLinkPage TfmEditLink::page() const {
    switch (pages->currentIndex()) {
    case 1: return TEditLinkPage::Encyclopedia;
    case 2: return TEditLinkPage::External;
    default: return TEditLinkPage::Internal;
    }
}

QString TfmEditLink::GetLink() const {
    QString wikiName;
    // The wiki name is read only when the corpus finds the id chosen in frArticle; otherwise
    // wikiName stays empty.
    if (const TZvSearchArticle* a = m_corpus.GetArticleByID(frArticle->article_id()))
        wikiName = a->GetWikiArticleName(false);
    // The encyclopedia name and the URL are passed trimmed of surrounding spaces; the link caption
    // is passed as typed.
    return velmar::GetLink(page(), wikiName, edWikiName->text().trimmed(), edUrl->text().trimmed(),
                           edLinkName->text());
}

}  // namespace velmar::ui
