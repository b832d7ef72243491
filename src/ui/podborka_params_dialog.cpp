/*
 * Builds the collection parameters dialog, with four check boxes for what a document includes and
 * two pairs of radio buttons for how article names and the output are written. SetChoices copies a
 * TPodborkaChoices into the widgets and Choices reads them back, so a caller sets the choices,
 * runs the dialog and reads the result only when it was accepted.
 */
#include "ui/podborka_params_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmar::ui {

TfmPodborkaParams::TfmPodborkaParams(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmPodborkaParams"));
    setWindowTitle(QStringLiteral("Параметры подборки"));
    auto* root = new QVBoxLayout(this);

    auto* include = new QGroupBox(QStringLiteral("В подборку включаются"), this);
    auto* incLay = new QVBoxLayout(include);
    chkArtName = new QCheckBox(QStringLiteral("Название статьи"), include);
    chkFullText = new QCheckBox(QStringLiteral("полный текст статьи"), include);
    chkCite = new QCheckBox(QStringLiteral("цитата"), include);
    chkComment = new QCheckBox(QStringLiteral("комментарий"), include);
    for (QCheckBox* c : {chkArtName, chkFullText, chkCite, chkComment}) incLay->addWidget(c);
    root->addWidget(include);

    // Each pair gets its own group box as parent, so Qt's auto-exclusive radio buttons make the
    // two of a pair exclude each other without touching the other pair.
    auto radioGroup = [this, root](const QString& caption, const QString& a, const QString& b, QRadioButton*& ra,
                                   QRadioButton*& rb) {
        auto* box = new QGroupBox(caption, this);
        auto* lay = new QHBoxLayout(box);
        ra = new QRadioButton(a, box);
        rb = new QRadioButton(b, box);
        lay->addWidget(ra);
        lay->addWidget(rb);
        lay->addStretch();
        root->addWidget(box);
    };
    radioGroup(QStringLiteral("Название статьи"), QStringLiteral("ссылка"), QStringLiteral("текст"), rbLink, rbText);
    radioGroup(QStringLiteral("Формат выгрузки"), QStringLiteral("текст"), QStringLiteral("вики-формат"), rbPlain,
               rbWiki);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);
    // Starts from a default-constructed TPodborkaChoices, so each pair already has one button
    // checked before any caller's SetChoices.
    SetChoices(TPodborkaChoices{});
}

// Checking one button of a pair unchecks its partner, so one flag per pair is enough. For example,
// artnamelink false checks the text button and wikiformat false checks the plain one.
void TfmPodborkaParams::SetChoices(const TPodborkaChoices& c) {
    chkArtName->setChecked(c.addartname);
    chkFullText->setChecked(c.addfulltext);
    chkCite->setChecked(c.addcites);
    chkComment->setChecked(c.addcomments);
    (c.artnamelink ? rbLink : rbText)->setChecked(true);
    (c.wikiformat ? rbWiki : rbPlain)->setChecked(true);
}

TPodborkaChoices TfmPodborkaParams::Choices() const {
    TPodborkaChoices c;
    c.addartname = chkArtName->isChecked();
    c.addfulltext = chkFullText->isChecked();
    c.addcites = chkCite->isChecked();
    c.addcomments = chkComment->isChecked();
    // rbText and rbPlain are never read, because a pair's flag is false whenever its other button
    // is the checked one.
    c.artnamelink = rbLink->isChecked();
    c.wikiformat = rbWiki->isChecked();
    return c;
}

}  // namespace velmar::ui
