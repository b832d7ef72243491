/*
 * Builds the new-version notice: a message, a link to the program site, a "Больше не показывать"
 * check box and a close button. Clicking the button or the link both accept the dialog.
 */
#include "ui/new_version_dialog.h"

#include "ui/link_label.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::ui {

TfmNewVersion::TfmNewVersion(const TProgramLinks& links, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmNewVersion"));
    setWindowTitle(QStringLiteral("Новая версия"));
    lbMessage = new QLabel(QStringLiteral("Доступна новая версия программы!"), this);
    lnkSite = new TLinkLabel(links.programSite, QUrl(links.programSite), this);
    btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
    chkDontShow = new QCheckBox(QStringLiteral("Больше не показывать"), this);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbMessage);
    lay->addWidget(lnkSite);
    lay->addWidget(chkDontShow);
    lay->addWidget(btnClose, 0, Qt::AlignRight);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Going to the site is the answer to the notice.
    connect(lnkSite, &TLinkLabel::clicked, this, &QDialog::accept);
}

// Reads the check box as it stands, so the answer can be taken after the dialog closes by either
// route.
bool TfmNewVersion::dontShowAgain() const { return chkDontShow->isChecked(); }

}  // namespace velmar::ui
