#pragma once

#include "shell/wiki_connection.h"

#include <QObject>

#include <functional>

class QAction;
class QLabel;

namespace velmar {
class TZvSearchArticle;
}

namespace velmar::ui {

class TForm2;
class TZvMainForm;

// The main window's side of the encyclopedia connection: it starts the
// session's connection with the window, shows the server watch's state in
// the fifth status panel (handed over to the UI thread), keeps the commands
// that need the server ("Открыть статью в онлайн-энциклопедии",
// "Загрузить") enabled exactly while it is reachable, and applies the
// results of checks and downloads to the views. Ends the connection when
// the window goes.
class TWikiUi : public QObject {
    Q_OBJECT
public:
    // startWatch: false leaves the watch to the caller (tests drive Pass()).
    explicit TWikiUi(TZvMainForm& window, bool startWatch = true);
    ~TWikiUi() override;

    QAction* acOpenInWiki;  // "Открыть статью в онлайн-энциклопедии"
    QAction* acLoad;        // "Загрузить"
    QAction* acBotSettings; // "Настройка Бота": the account window TForm2
    QLabel* imgYes;
    QLabel* imgNo;

    // Status panel 4, the images and the commands after a watch pass; the
    // newest announced program version is taken over (loadvers).
    void UpdateConnectIndicator(bool reachable);
    // Shows the new-version bar in every tab that shows this article.
    void EnableVersionPanelsFor(const velmar::TZvSearchArticle& article);
    // Every finished task (the main window's handler of the task manager):
    // a check or a download is applied to the article (status panel 1
    // cleared; a check that found a newer version shows the bars; a download
    // that changed the article reloads its open views); a failed task clears
    // status panel 1; a written page (kind 4) shows "Статья "T" сохранена в
    // энциклопедию". The clean-up of temp/ and the tree saves end silently;
    // the bookmark sets are the panel's (its tasks' own handler).
    void OnTermination(velmar::TTaskInfoItem& task);
    // "Настройка Бота": TForm2 over the session's account; OK writes
    // settings.ini and the session logs in with the new account.
    void ShowAccountWindow();
    // Runs the account window (exec unless replaced by tests).
    std::function<int(TForm2&)> RunAccountWindow;
    // The account window without waiting for it, when the bot has no login
    // yet (a second after an editor's window is shown).
    void OpenAccountWindowIfNoLogin();

    // Stops the watch and drops results still to come (at shutdown).
    void Stop();

Q_SIGNALS:
    void indicatorChanged(bool reachable);
    void taskHandled(const velmar::TTaskOutcome& outcome);

protected:
    // The images follow the panel's right end when the window is resized.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void placeImages();
    void prepareAccountWindow(TForm2& dlg);
    // OK: the fields into the bot's copy, settings.ini and the session's
    // account; otherwise the bot's copy back from settings.ini.
    void applyAccountWindow(TForm2& dlg, int result);
    void applyArticleTask(velmar::TTaskInfoItem& task);
    TZvMainForm& m_w;
    bool m_stopped = false;
};

}  // namespace velmar::ui
