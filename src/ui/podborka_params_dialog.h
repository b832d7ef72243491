#pragma once

#include "bookmarks/podborka_maker.h"

#include <QDialog>

class QCheckBox;
class QRadioButton;

namespace velmar::ui {

// "Параметры подборки": what a collection document includes and how. The
// panel keeps one instance, so the choices stay from one export to the next.
class TfmPodborkaParams : public QDialog {
    Q_OBJECT
public:
    explicit TfmPodborkaParams(QWidget* parent = nullptr);

    void SetChoices(const velmar::TPodborkaChoices& c);
    velmar::TPodborkaChoices Choices() const;

    QCheckBox* chkArtName;   // "Название статьи"
    QCheckBox* chkFullText;  // "полный текст статьи"
    QCheckBox* chkCite;      // "цитата"
    QCheckBox* chkComment;   // "комментарий"
    QRadioButton* rbLink;    // "ссылка"
    QRadioButton* rbText;    // "текст"
    QRadioButton* rbPlain;   // "текст" (format)
    QRadioButton* rbWiki;    // "вики-формат"
};

}  // namespace velmar::ui
