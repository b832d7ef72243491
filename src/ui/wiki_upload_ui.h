#pragma once

#include "sync/article_upload.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace velmar::ui {

class TZvMainForm;

// The editors' upload commands: "Сохранить шлоку в вики" writes the main
// page of the article the current tab shows, "Переименовать статью" writes
// its text page under a new name. The page text is made on the UI thread, the
// writes run as page-writing tasks (kind 4, TT_SAVE_ARTICLE_2) of the
// session's task manager with a client carrying a copy of the session's
// cookies, and the result (the article's new version date, a message) comes
// back to the UI thread; a result for a window that is gone is dropped.
// Status panel 1 shows "Сохранение в вики ..." meanwhile; the main window's
// task handler then clears it or names the page written.
class TWikiUploadUi : public QObject {
    Q_OBJECT
public:
    explicit TWikiUploadUi(TZvMainForm& window);

    QAction* acSaveShlokaToWiki;  // "Сохранить шлоку в вики"
    QAction* acRenameArticle;     // "Переименовать статью"
    // "Создать статью на основе шаблона": a new encyclopedia article from
    // data/shablon1.txt, written only when no page of that title exists.
    QAction* acCreateTemplateArticle;
    // The menu "Администрирование", shown in editor mode only.
    QMenu* pmAdmin = nullptr;
    void AttachMenu(QMenu* menu);

    void SaveShlokaToWiki();
    void RenameArticle();
    void CreateTemplateArticle();
    bool busy() const { return m_running > 0; }

    // The title of the article to create from the template; false when cancelled.
    std::function<bool(QString& title)> AskTemplateTitle;
    // The new page name, asked with the current one shown; false when cancelled.
    std::function<bool(const QString& current, QString& newName)> AskNewName;
    // The options of the edit-form writer (tests shorten the pauses).
    velmar::TEditFormOptions editOptions;

Q_SIGNALS:
    void uploadFinished(bool ok, const QString& message);

private:
    // Counts the job, shows "Сохранение в вики ...", queues work(context)
    // as a kind-4 task about page title and runs done with its result on the
    // UI thread — unless the window is gone by then.
    template <typename Work, typename Done>
    void start(const QString& title, Work work, Done done);
    void finish(bool ok, const QString& message);
    TZvMainForm& m_w;
    int m_running = 0;
};

}  // namespace velmar::ui
