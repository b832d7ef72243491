/*
 * Dialog for editing a personal comment as plain text, with OK and Cancel. setText turns CR LF
 * into LF for the editor, and text turns LF back into CR LF, so the text keeps the file's line
 * ends on both sides.
 */
#include "ui/self_comments_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::ui {

TfmSelfComments::TfmSelfComments(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmSelfComments"));
    setWindowTitle(QStringLiteral("Личные комментарии"));
    resize(480, 320);
    auto* root = new QVBoxLayout(this);
    edComment = new QPlainTextEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    root->addWidget(edComment, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    root->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The comment file keeps CR LF line ends, as every text file of the program.
QString TfmSelfComments::text() const {
    QString t = edComment->toPlainText();
    // The editor yields LF only, so each LF becomes CR LF: "a\nb" returns "a\r\nb".
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

void TfmSelfComments::setText(const QString& text) {
    QString t = text;
    // Only CR LF pairs are collapsed; a lone CR or LF passes through unchanged.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edComment->setPlainText(t);
}

}  // namespace velmar::ui
