#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace velmar::ui {

// "Личные комментарии": the reader's own comment on an article.
class TfmSelfComments : public QDialog {
    Q_OBJECT
public:
    explicit TfmSelfComments(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);  // CR LF or LF line ends

    QPlainTextEdit* edComment;
};

}  // namespace velmar::ui
