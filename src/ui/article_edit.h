#pragma once

#include "common/ole_date.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace velmar::ui {

class TZvMainForm;

// The controls of the article editor: the text with its undo history, the
// English text, the find box and the command buttons. The text commands
// ("Найти", "Удалить Span", "Слова", "Переносы", "заменить") act here; the
// saving belongs to the window.
class TfrArticleEdit : public QWidget {
    Q_OBJECT
public:
    explicit TfrArticleEdit(QWidget* parent = nullptr);

    QLabel* lbId;
    QPlainTextEdit* memo;     // the article's text
    QPlainTextEdit* memoEng;  // its English text
    QLineEdit* edFind;
    QPushButton* btFind;         // "Найти"
    QPushButton* btSave;         // "Сохранить"
    QPushButton* btSaveEng;      // "Сохранить Анг"
    QPushButton* btRemoveSpans;  // "Удалить Span"
    QPushButton* btWords;        // "Слова"
    QPushButton* btHyphens;      // "Переносы"
    QPushButton* btReplace;      // "заменить"
    QListWidget* lbHyphenWords;  // the words with soft hyphens; Delete drops the selected one

    // Writes a text file of the temp folder and opens it (set by the window).
    std::function<void(const QString& name, const QString& text)> ShowTempFile;

    // Selects the next occurrence of the find box's text after the caret
    // (from the start when the caret is at the start); false when none.
    bool Find();
    void RemoveSpansCommand();
    void WordsCommand();
    void HyphensCommand();
    void ReplaceCommand();
    // Puts text in place of the whole text as one edit that undo takes back.
    void SetTextUndoable(const QString& text);
    // Shows the commands that need the editors' database.
    void SetDatabaseCommandsVisible(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// "Редактировать статью": a window (on top, not modal) with one article's
// text loaded as stored, saved with "Сохранить" (the window then closes) and
// "Сохранить Анг". Closing it with unsaved changes asks first.
class TfmArticleEdit : public QWidget {
    Q_OBJECT
public:
    // Null (the reason shown) when the article cannot be loaded.
    static TfmArticleEdit* Open(TZvMainForm& window, qint32 id);

    qint32 shlokaid = 0;
    TfrArticleEdit* frame;

    // False when nothing was stored (the editor stays open with its text).
    bool Save();
    bool SaveEng();
    bool modified() const;

Q_SIGNALS:
    void saved(qint32 id);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TfmArticleEdit(TZvMainForm& window, qint32 id, const QString& text, const QString& eng, TDateTime version);
    void showMessage(const QString& text) const;
    bool ask(const QString& question) const;

    TZvMainForm& m_w;
    TDateTime m_openedVersion = 0;
};

}  // namespace velmar::ui
