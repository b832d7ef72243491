#pragma once

#include "sync/bot.h"
#include "sync/edit_form.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QTimer;

namespace velmar::ui {

class TForm4;
class TForm5;
class TZvMainForm;

// The main window's "Бот" menu (editor mode only): "Окно Бота" shows the
// bot's channel table, "Синонимы" writes redirect pages to one article, one
// bot task per title, at most as many at once as the bot has channels. The
// tasks' results come back to the UI thread: the log of the bot window,
// status panel 1, and one message when some redirects failed.
class TBotUi : public QObject {
    Q_OBJECT
public:
    explicit TBotUi(TZvMainForm& window);
    ~TBotUi() override;

    QMenu* pmBot;              // "Бот"
    QAction* acBotWindow;      // "Окно Бота"
    QAction* acSynonyms;       // "Синонимы"
    TForm4* botWindow = nullptr;  // made on first use
    // A second after the editor's window is first shown: the account window
    // opens by itself when the bot has no login.
    QTimer* Timer7;

    void ShowBotWindow();
    void Synonyms();
    // Redirects from titles to target as bot tasks; the number queued.
    int QueueSynonyms(const QString& target, const QStringList& titles);
    int pending() const { return m_pending; }

    // Run the windows (exec unless replaced by tests).
    std::function<int(TForm4&)> RunBotWindow;
    std::function<int(TForm5&)> RunSynonymsWindow;
    // The options of the edit-form writer (tests shorten the pauses).
    velmar::TEditFormOptions editOptions;

Q_SIGNALS:
    void botTaskFinished(const velmar::TBotTaskResult& result);
    // Every task of the last "Синонимы" run has ended.
    void synonymsFinished(int written, int failed);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onFinished(const velmar::TBotTaskResult& result);
    TForm4& form4();
    TZvMainForm& m_w;
    int m_pending = 0;
    int m_written = 0;
    QStringList m_failures;
};

}  // namespace velmar::ui
