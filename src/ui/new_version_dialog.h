#pragma once

#include "ui/about_box.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velmar::ui {

// "Новая версия": the notice that the server announces a newer program.
class TfmNewVersion : public QDialog {
    Q_OBJECT
public:
    explicit TfmNewVersion(const TProgramLinks& links, QWidget* parent = nullptr);

    bool dontShowAgain() const;

    QLabel* lbMessage;
    TLinkLabel* lnkSite;
    QPushButton* btnClose;
    QCheckBox* chkDontShow;
};

}  // namespace velmar::ui
