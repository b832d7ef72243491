/*
 * Builds and runs the internal-link dialog: a list of link types taken from the corpus, a target
 * and a source article selector, and a comment box. Messages, name prompts and yes/no questions go
 * through replaceable function members, which the constructor sets to Qt dialogs, so TryAccept and
 * the type buttons reach the reader only through them. Each type row keeps its number in
 * Qt::UserRole, and link_id and SetLinkID work by that number, not by row. Adding, renaming or
 * deleting a type changes the corpus first, then fillTypes rebuilds the list and reselects a
 * number.
 */
#include "ui/link_edit_dialog.h"

#include "corpus/corpus.h"
#include "ui/art_select.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::ui {

TfmiLinkEdit::TfmiLinkEdit(TCorpus& corpus, QWidget* parent) : QDialog(parent), m_corpus(corpus) {
    setObjectName(QStringLiteral("fmiLinkEdit"));
    setWindowTitle(QStringLiteral("Внутренняя связь"));
    resize(560, 420);
    // The default hooks show Qt boxes parented to the dialog; as plain members they can be swapped
    // after construction.
    ShowMessage = [this](const QString& m) { QMessageBox::warning(this, QStringLiteral("Внимание"), m); };
    AskName = [this](const QString& title, const QString& prompt, QString& name) {
        bool ok = false;
        // The current name is the box's start text, so a rename begins from the old name; name
        // changes only on OK, so a cancel leaves the caller's string untouched.
        const QString n = QInputDialog::getText(this, title, prompt, QLineEdit::Normal, name, &ok);
        if (ok) name = n;
        return ok;
    };
    AskYesNo = [this](const QString& text, const QString& caption) {
        return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };

    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* typeRow = new QHBoxLayout;
    lbTypes = new QListWidget(this);
    lbTypes->setObjectName(QStringLiteral("lbTypes"));
    lbTypes->setMaximumHeight(120);
    auto* typeButtons = new QVBoxLayout;
    btAddType = new QPushButton(QStringLiteral("Добавить"), this);
    btAddType->setToolTip(QStringLiteral("Добавить тип связи"));
    btEditType = new QPushButton(QStringLiteral("Редактировать"), this);
    btEditType->setToolTip(QStringLiteral("Редактировать тип связи"));
    btDeleteType = new QPushButton(QStringLiteral("Удалить"), this);
    btDeleteType->setToolTip(QStringLiteral("Удалить тип связи"));
    for (QPushButton* b : {btAddType, btEditType, btDeleteType}) typeButtons->addWidget(b);
    typeButtons->addStretch(1);
    typeRow->addWidget(lbTypes, 1);
    typeRow->addLayout(typeButtons);
    form->addRow(QStringLiteral("Тип связи"), typeRow);
    // Both selectors read articles from the same corpus whose link types the list edits.
    frTarget = new TfrmArtSelect(corpus, this);
    frTarget->setObjectName(QStringLiteral("frTarget"));
    form->addRow(QStringLiteral("Связать с"), frTarget);
    frSource = new TfrmArtSelect(corpus, this);
    frSource->setObjectName(QStringLiteral("frSource"));
    form->addRow(QStringLiteral("Статью"), frSource);
    root->addLayout(form);
    root->addWidget(new QLabel(QStringLiteral("Комментарий"), this));
    edComment = new QPlainTextEdit(this);
    edComment->setObjectName(QStringLiteral("edComment"));
    root->addWidget(edComment, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    btOk = buttons->button(QDialogButtonBox::Ok);
    root->addWidget(buttons);
    // OK goes to TryAccept, not accept, so the dialog closes only once its checks pass; Cancel
    // rejects directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmiLinkEdit::TryAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btAddType, &QPushButton::clicked, this, &TfmiLinkEdit::AddType);
    connect(btEditType, &QPushButton::clicked, this, &TfmiLinkEdit::EditType);
    connect(btDeleteType, &QPushButton::clicked, this, &TfmiLinkEdit::DeleteType);
    // -1 matches no type number, so the list starts with nothing selected until Clear or setValues
    // picks a type.
    fillTypes(-1);
}

// The list is rebuilt from scratch, so rows always mirror the corpus; a select number no longer
// present leaves nothing selected.
void TfmiLinkEdit::fillTypes(int select) {
    lbTypes->clear();
    for (const auto& [name, number] : LinkTypeEntries(m_corpus.linktypes)) {
        auto* item = new QListWidgetItem(name, lbTypes);
        item->setData(Qt::UserRole, number);
    }
    SetLinkID(select);
}

// A current item that is not selected, as after clearSelection, counts as none and gives -1; the
// number comes from the row's data, not its index.
int TfmiLinkEdit::link_id() const {
    const QListWidgetItem* item = lbTypes->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

// Search is by stored number: rows holding 3, 7 and 5 with idl 7 select row 1. When nothing
// matches, both the current row and the selection are cleared, so link_id then returns -1.
void TfmiLinkEdit::SetLinkID(int idl) {
    for (int i = 0; i < lbTypes->count(); ++i) {
        if (lbTypes->item(i)->data(Qt::UserRole).toInt() == idl) {
            lbTypes->setCurrentRow(i);
            return;
        }
    }
    lbTypes->setCurrentRow(-1);
    lbTypes->clearSelection();
}

void TfmiLinkEdit::Clear() {
    edComment->clear();
    frTarget->Clear();
    // A type the reader already chose is kept; only an empty choice falls back to row 0, and an
    // empty list stays unselected.
    if (link_id() < 0 && lbTypes->count() > 0) lbTypes->setCurrentRow(0);
}

TLinkDialogValues TfmiLinkEdit::values() const {
    // Brace order fills target, type and comment; the source is not part of these values and is
    // read through sourceId.
    return {frTarget->article_id(), link_id(), edComment->toPlainText()};
}

void TfmiLinkEdit::setValues(const TLinkDialogValues& v) {
    // A target of 0 or less means none, so the selector is cleared rather than asked for that id.
    if (v.target > 0)
        frTarget->SetArticleID(v.target);
    else
        frTarget->Clear();
    // An unknown type number leaves the list unselected.
    SetLinkID(v.type);
    edComment->setPlainText(v.comment);
}

void TfmiLinkEdit::SetSource(int id, bool changeable) {
    frSource->SetArticleID(id);
    // Disabled rather than hidden, so a fixed source still shows which article the link starts
    // from.
    frSource->setEnabled(changeable);
}

int TfmiLinkEdit::sourceId() const { return frSource->article_id(); }

// Three checks in turn, each only if the previous one passed: the shared refusal of the values, a
// source id below 1, then the Check hook with the source. The first non-empty text is shown and
// the dialog stays open with everything typed.
bool TfmiLinkEdit::TryAccept() {
    QString refusal = LinkDialogRefusal(values());
    if (refusal.isEmpty() && sourceId() < 1) refusal = QStringLiteral("Не указана статья для связи.");
    if (refusal.isEmpty() && Check) refusal = Check(values(), sourceId());
    if (!refusal.isEmpty()) {
        if (ShowMessage) ShowMessage(refusal);
        return false;
    }
    accept();
    return true;
}

// A blank name is refused here, where the reader sees why.
bool TfmiLinkEdit::askTypeName(QString& name) {
    // A missing AskName hook counts as a cancel. A name of only spaces is refused, but an accepted
    // name is passed on untrimmed.
    if (!AskName || !AskName(QStringLiteral("Название связи"), QStringLiteral("Укажите название связи"), name))
        return false;
    if (!name.trimmed().isEmpty()) return true;
    if (ShowMessage) ShowMessage(QStringLiteral("Название связи не может быть пустым."));
    return false;
}

void TfmiLinkEdit::AddType() {
    QString name;
    if (!askTypeName(name)) return;
    // A negative number means no type was added; the list is then left as it was.
    const int n = AddLinkType(m_corpus, name);
    if (n >= 0) fillTypes(n);
}

void TfmiLinkEdit::EditType() {
    // With no type selected the button does nothing.
    const int n = link_id();
    if (n < 0) return;
    QString name = m_corpus.linktypes.value(n);
    if (!askTypeName(name)) return;
    // The list is rebuilt only when the rename succeeded, reselecting the same number.
    if (RenameLinkType(m_corpus, n, name)) fillTypes(n);
}

void TfmiLinkEdit::DeleteType() {
    const int n = link_id();
    if (n < 0) return;
    // A missing AskYesNo hook counts as No, so nothing is deleted without a confirmation.
    if (!AskYesNo ||
        !AskYesNo(QStringLiteral("При удалении названия связи все созданные связи данного типа останутся без "
                                 "названия. Удалить тип связи?"),
                  QStringLiteral("Подтверждение")))
        return;
    // After a delete nothing is selected, since the old number is gone from the list.
    if (DeleteLinkType(m_corpus, n)) fillTypes(-1);
}

}  // namespace velmar::ui
