#pragma once

#include "bookmarks/bookmark_ops.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace velmar {
struct TBookmarkItem;
}

namespace velmar::ui {

// The editor of bookmarks, folders and collection items. The mode (trasf_id)
// decides which fields show: 1 a bookmark (comment, cite, priority,
// "выгружать"), 2 a folder (comment and priority), 3 a collection item
// (comment and cite).
class TfmEditBookmark : public QDialog {
    Q_OBJECT
public:
    explicit TfmEditBookmark(const std::array<qint32, 7>& priorityColors, QWidget* parent = nullptr);

    // Fills the fields from a record: a folder takes mode 2 and the caption
    // "Редактирование категории", a bookmark mode 1 and "Редактирование
    // закладки"; a non-empty proposedCite replaces the cite.
    void FillFrom(const velmar::TBookmarkItem& r, const QString& proposedCite = QString());
    // The fields as they stand (name and texts not yet cleaned).
    velmar::TBookmarkFields Fields() const;
    void SetFields(const velmar::TBookmarkFields& f);
    // Shows the fields of a mode; each mode starts with empty texts.
    void SetLayoutMode(int mode);
    int trasf_id = 1;

    velmar::TBookmarkItem* HostedBmk = nullptr;

    // "Добавить ссылку": the link editor's text (empty when cancelled). The
    // text goes to the clipboard and, when the comment or the cite field was
    // the last one typed in, is inserted at its cursor and selected.
    std::function<QString()> AskLink;
    void AddLink();
    QPushButton* btAddLink;

    QLineEdit* edName;
    QComboBox* cbPriority;  // "Важность": 1..7 on their colours
    QCheckBox* chkExport;   // "выгружать"
    QTextEdit* edComment;
    QTextEdit* edCite;
    QLabel* lbCreated;      // "Создан:" and the date, only when there is one

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QLabel* m_lbPriority;
    QLabel* m_lbComment;
    QLabel* m_lbCite;
    QTextEdit* m_lastText = nullptr;  // the text field that had the focus last
};

// A Windows colour value (red + 256 × green + 65536 × blue) as a QColor.
QColor ColorFromWin(int color);

}  // namespace velmar::ui
