#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpacerItem;

namespace velmar::ui {

// A question with two answers, "Отмена" and the check box "не спрашивать в
// следующий раз". klickid: 1 first button, 2 second, 0 "Отмена" or closed.
class TfmAskWithThreeAnswers : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskWithThreeAnswers(QWidget* parent = nullptr);

    void SetModeAskOnClose();
    void SetModePodborka();
    void SetModeZakladki();

    int klickid = 0;
    bool dontAskAgain() const;

    QLabel* lbMessage;
    QPushButton* btn1;
    QPushButton* btn2;
    QPushButton* btnCancel;
    QCheckBox* chkDontAsk;

private:
    void answer(int id);
    QSpacerItem* m_shift;
};

}  // namespace velmar::ui
