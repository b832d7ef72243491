#pragma once

#include "sync/bookmark_sets.h"
#include "sync/task_info.h"

#include <QPoint>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;
class QToolButton;

namespace velmar {
class THttpClient;
struct TSession;
struct TBookmarkNode;
}  // namespace velmar

namespace velmar::ui {

class TBookmarkPanel;

// pnDownloadZaklSets: the bookmark sets the encyclopedia offers, checked
// 5 s after start and then hourly; the grid StringGrid1 with a row per set
// (Space selects, "Выделить новые", "Скачать выделенные"), the download into
// selfdata/ and the import into the bookmark tree. The network work runs as
// tasks of the session's task manager (the list: kinds 7 and 10, the sets:
// kind 6) with a client of their own; the result comes back to this object
// on the UI thread, and is dropped when the panel is gone.
class TBookmarkSetsPanel : public QWidget {
    Q_OBJECT
public:
    TBookmarkSetsPanel(velmar::TSession& session, TBookmarkPanel& bookmarks, QWidget* parent = nullptr);

    // --- hooks (tests replace them) ---
    std::function<void(const QString&)> ShowMessage;
    std::function<bool(const QString& text, const QString& caption)> AskYesNo;
    // The category for a multi-set import; false when cancelled.
    std::function<bool(QString& name)> AskCategory;
    // Replace the tasks' own network work when set (on a worker, with the
    // task's client): the list page's text, false with the reason on failure;
    // one set fetched into selfdata/.
    std::function<bool(velmar::THttpClient& client, const QString& server, QString& text, QString& problem)>
        FetchList;
    std::function<bool(velmar::THttpClient& client, const QString& server, const QString& selfdata,
                       const QString& name, QString& problem)>
        FetchSet;

    // The toolbar button of the bookmark panel: opens the panel and fetches
    // the list at once (kind 7).
    void OpenPanel();
    // TimerCheckForBmkColl: a quiet check (kind 10).
    void QuietCheck();
    // The list text arrived (kinds 7 and 10); true when sets that are not
    // here yet exist (needtonotify).
    bool ListArrived(const QString& text, bool quiet);
    void SelectNew();
    // "Скачать выделенные".
    void DownloadSelected();
    // A row dragged onto the bookmark tree: that set into the node's place
    // (null: where additions go), marked as imported.
    void DownloadDropped(const QString& xml, velmar::TBookmarkNode* node);
    // Space in the grid.
    void ToggleCurrentRow();

    const velmar::TBookmarkSets& sets() const { return m_sets; }
    bool busy() const { return m_running > 0; }

    QTableWidget* StringGrid1;
    QPushButton* btSelectNew;   // "Выделить новые"
    QPushButton* btDownload;    // "Скачать выделенные"
    QToolButton* imgClose;
    QTimer* TimerCheckForBmkColl;
    QTimer* TimerAnimation;
    QToolButton* button = nullptr;  // the bookmark panel's toolbar button

Q_SIGNALS:
    // Work started or ended (for a busy indication and the tests).
    void idle();
    void bookmarksImported();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The list page, fetched in the background (kind 7, or quiet: kind 10).
    void fetchList(bool quiet);
    void fillGrid();
    void paintRow(int row);
    void updateDownloadButton();
    void setButtonNotice(bool on);
    // Queues a task of the panel; done gets it here when it has ended.
    bool queue(velmar::TTaskInfoItem task, std::function<void(velmar::TTaskInfoItem&)> done);
    // The hook FetchSet as a kind-6 work; empty when not set.
    velmar::TTaskWork setsWork() const;
    void importSelected(const QStringList& fetched);
    QString selfdata() const;

    velmar::TSession& m_session;
    TBookmarkPanel& m_bookmarks;
    velmar::TBookmarkSets m_sets;
    int m_running = 0;
    bool m_noticeShown = false;
    QPoint m_pressAt;
    int m_pressRow = -1;
};

}  // namespace velmar::ui
