/*
 * Builds the "Синонимы" dialog: a target line, a list of titles, add and remove buttons, and OK
 * and Cancel. AskTitle and ShowMessage start as an input box and a message box; tests can replace
 * these public function members. OK goes through accept, which asks PlanSynonyms to judge the
 * target and titles and keeps the dialog open while it reports a problem.
 */
#include "ui/synonyms_window.h"

#include "sync/synonyms.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::ui {

TForm5::TForm5(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Синонимы"));
    edTarget = new QLineEdit(this);
    edTarget->setObjectName(QStringLiteral("edTarget"));
    lbTitles = new QListWidget(this);
    lbTitles->setObjectName(QStringLiteral("lbTitles"));
    btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
    btnRemove = new QPushButton(QStringLiteral("Удалить"), this);
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnOk->setDefault(true);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(btnAdd);
    listButtons->addWidget(btnRemove);
    listButtons->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Создать перенаправления на "), this));
    lay->addWidget(edTarget);
    lay->addWidget(new QLabel(QStringLiteral("Со статей:"), this));
    lay->addWidget(lbTitles, 1);
    lay->addLayout(listButtons);
    lay->addLayout(buttons);

    // Writes the typed answer into title and returns false when the input box is cancelled.
    AskTitle = [this](QString& title) {
        bool ok = false;
        title = QInputDialog::getText(this, QStringLiteral("Название статьи"), QStringLiteral("Введите название статьи"),
                                      QLineEdit::Normal, QString(), &ok);
        return ok;
    };
    ShowMessage = [this](const QString& t) { QMessageBox::information(this, QStringLiteral("Внимание"), t); };
    connect(btnAdd, &QPushButton::clicked, this, &TForm5::AddTitle);
    connect(btnRemove, &QPushButton::clicked, this, &TForm5::RemoveSelected);
    connect(btnOk, &QPushButton::clicked, this, &TForm5::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TForm5::target() const { return edTarget->text().trimmed(); }

QStringList TForm5::titles() const {
    QStringList list;
    for (int i = 0; i < lbTitles->count(); ++i) list << lbTitles->item(i)->text();
    return list;
}

void TForm5::AddTitle() {
    QString title;
    // When AskTitle has been cleared, nothing is added. The answer is trimmed, so "  Веда " is
    // stored as "Веда"; repeated titles are not checked.
    if (!AskTitle || !AskTitle(title)) return;
    if (title.trimmed().isEmpty()) return;
    lbTitles->addItem(title.trimmed());
}

void TForm5::RemoveSelected() {
    const QList<QListWidgetItem*> selected = lbTitles->selectedItems();
    if (selected.isEmpty()) return;
    // Deleting a QListWidgetItem takes it out of the list widget; only the first selected item is
    // removed.
    delete selected.first();
}

void TForm5::accept() {
    // Gets the untrimmed target text, unlike target(). Only the plan's problem text is used; the
    // plan itself is dropped after the check.
    const TSynonymsPlan plan = PlanSynonyms(edTarget->text(), titles());
    if (!plan.problem.isEmpty()) {
        if (ShowMessage) ShowMessage(plan.problem);
        return;
    }
    QDialog::accept();
}

}  // namespace velmar::ui
