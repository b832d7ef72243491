#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace velmar::ui {

// TForm5, "Синонимы": the article the redirects point to and the titles to
// redirect from. OK is refused (with a message) while the target is blank.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    QString target() const;
    QStringList titles() const;

    // "Добавить": a non-empty answer is appended to the list.
    void AddTitle();
    // "Удалить": the selected title goes; nothing when none is selected.
    void RemoveSelected();
    void accept() override;

    // Asks for a title (an input box unless replaced by tests); false when cancelled.
    std::function<bool(QString& title)> AskTitle;
    // Messages to the user (a message box unless replaced).
    std::function<void(const QString&)> ShowMessage;

    QLineEdit* edTarget;
    QListWidget* lbTitles;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

}  // namespace velmar::ui
