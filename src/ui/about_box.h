#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace velmar::ui {

class TLinkLabel;

// The web addresses behind the about box and the new-version notice; all on
// the encyclopedia's server, whose address is a setting.
struct TProgramLinks {
    explicit TProgramLinks(const QString& wikiServer);
    QString encyclopedia, programSite, forum, forumQuestions;
};

// "О программе".
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    TfmAbout(const TProgramLinks& links, QWidget* parent = nullptr);

    // Shows the line "доступна новая версия программы" (when the server
    // announced a newer version).
    void ShowNewVersionLine();

    QLabel* lbProduct;
    QLabel* lbVersion;
    QLabel* lbNewVersion;
    QPlainTextEdit* mmFeatures;
    TLinkLabel* lnkEncyclopedia;
    TLinkLabel* lnkSite;
    TLinkLabel* lnkForum;
    TLinkLabel* lnkQuestions;
};

}  // namespace velmar::ui
