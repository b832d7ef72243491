/*
 * Builds a dialog with a message, two answer buttons, a cancel button and a "don't ask again"
 * check box. Its texts, the minimum button widths and the gap before the second button come from
 * AskWithThreeAnswersTexts for one of three modes. Each button stores its number in klickid before
 * the dialog ends, and any reject sets klickid back to 0. After exec(), klickid alone tells the
 * answer.
 */
#include "ui/ask_three_answers.h"

#include "shell/exit_rules.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::ui {

TfmAskWithThreeAnswers::TfmAskWithThreeAnswers(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmAskWithThreeAnswers"));
    lbMessage = new QLabel(this);
    lbMessage->setWordWrap(true);
    lbMessage->setMinimumWidth(380);
    btn1 = new QPushButton(this);
    btn2 = new QPushButton(this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    chkDontAsk = new QCheckBox(QStringLiteral("не спрашивать в следующий раз"), this);

    auto* row = new QHBoxLayout;
    // A fixed-size spacer between the two answer buttons; each mode sets its width, which shifts
    // the second button to the right.
    m_shift = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    row->addWidget(btn1);
    row->addSpacerItem(m_shift);
    row->addWidget(btn2);
    row->addWidget(btnCancel);
    row->addStretch();
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbMessage);
    lay->addLayout(row);
    lay->addWidget(chkDontAsk);

    connect(btn1, &QPushButton::clicked, this, [this] { answer(1); });
    connect(btn2, &QPushButton::clicked, this, [this] { answer(2); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { answer(0); });
    // Closing the window counts as "Отмена".
    connect(this, &QDialog::rejected, this, [this] { klickid = 0; });
    // The dialog starts in the Podborka mode, so it has captions even if no mode is set.
    SetModePodborka();
}

void TfmAskWithThreeAnswers::answer(int id) {
    klickid = id;
    // Cancel goes through reject(), whose rejected signal sets klickid to 0 again; answers 1 and 2
    // end the dialog as accepted.
    if (id == 0)
        reject();
    else
        done(QDialog::Accepted);
}

bool TfmAskWithThreeAnswers::dontAskAgain() const { return chkDontAsk->isChecked(); }

namespace {

void applyTexts(TfmAskWithThreeAnswers& d, QSpacerItem* shift, const TAskWithThreeAnswersTexts& t) {
    d.setWindowTitle(t.caption);
    d.lbMessage->setText(t.message);
    d.btn1->setText(t.button1);
    d.btn2->setText(t.button2);
    d.btnCancel->setText(t.button3);
    d.chkDontAsk->setText(t.checkBox);
    d.btn1->setMinimumWidth(t.button1Width);
    d.btn2->setMinimumWidth(t.button2Width);
    shift->changeSize(t.button2Shift, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // Each mode switch shows and unchecks the box and forgets any earlier answer, so a reused
    // dialog starts fresh.
    d.chkDontAsk->setVisible(true);
    d.chkDontAsk->setChecked(false);
    d.klickid = 0;
}

}  // namespace

void TfmAskWithThreeAnswers::SetModeAskOnClose() {
    applyTexts(*this, m_shift, AskWithThreeAnswersTexts(TAskMode::SetModeAskOnClose));
}
void TfmAskWithThreeAnswers::SetModePodborka() {
    applyTexts(*this, m_shift, AskWithThreeAnswersTexts(TAskMode::SetModePodborka));
}
void TfmAskWithThreeAnswers::SetModeZakladki() {
    applyTexts(*this, m_shift, AskWithThreeAnswersTexts(TAskMode::SetModeZakladki));
}

}  // namespace velmar::ui
