#pragma once

#include "platform/http_client.h"
#include "settings/wiki_account.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmar {

// What a bot task reports when it ends.
struct TBotTaskResult {
    int taskid = 0;
    QString caption;  // what the task did ("Перенаправление «A» → «B»")
    bool ok = false;
    QString message;  // for the user; never a password, a cookie or an access code
};

// One bot task: work runs on a channel's worker thread and must not touch
// anything the UI thread owns (it gets copies).
struct TBotTask {
    QString caption;
    std::function<TBotTaskResult()> work;
};

// The state of one channel, as the channel table shows it.
struct TBotChannelInfo {
    int busy = 0;     // 0 free, 1 running
    int taskid = 0;   // the running task
    QDateTime timebeg;  // when it started
};

// The editors' robot: its own copy of the account and proxy settings, its
// own HTTP client and login, and numbered channels (1 to FMaxChannels) in
// which tasks run side by side. A channel holds a queue of at most 1000
// tasks, head first (the head is the running one), and one worker thread
// while it has work; so no more than FMaxChannels tasks ever run at once.
// All methods may be called from any thread; onFinished runs on the
// worker's thread.
class TBotClass {
public:
    static constexpr int kMaxChannels = 100;
    static constexpr int kDefaultChannels = 10;
    static constexpr int kMaxQueue = 1000;

    // The channel count a "maxprocesses" value gives: a value that is no
    // whole number is the default 10 (the settings reader already gives 10
    // for it); a number below 1 or above 100 is clamped to 1 or 100.
    static int ChannelCountFor(int maxprocesses);

    // server: scheme, host and port, without a trailing "/".
    TBotClass(QString server, std::unique_ptr<THttpClient> client);
    ~TBotClass();  // Stop()
    TBotClass(const TBotClass&) = delete;
    TBotClass& operator=(const TBotClass&) = delete;

    // ReadBotParams: the bot's copy of the account and proxy settings; the
    // channel count from its maxprocesses. A changed account or proxy clears
    // the bot's login state.
    void ReadBotParams(const TWikiAccount& account);
    TWikiAccount params() const;
    // Values hidden in every message the bot hands out, beside its own
    // passwords and cookies (the editors' access code).
    void SetExtraSecrets(const QStringList& secrets);

    void SetMaxChannels(int count);
    int FMaxChannels() const;

    // Logs the bot's own client in with the bot's account and proxy. Never
    // throws: a network error is a failed login whose reason (lastProblem)
    // holds no password, cookie or access code.
    bool LogIntoWiki();
    int connectstatus() const;
    void ClearLogin();
    QString lastProblem() const;

    // Queues a task in the channel (1..FMaxChannels) that is free, or else
    // has the shortest queue, and starts the channel's worker when autorun is
    // on. Returns the task's id (from 1), 0 when every queue is full or the
    // bot is stopping.
    int AddTask(TBotTask task);
    bool autorun() const;
    void SetAutorun(bool on);  // turning it on starts the channels that hold tasks

    // Called on a worker thread as each task ends.
    void SetOnFinished(std::function<void(const TBotTaskResult&)> onFinished);

    int processcount() const;  // busy channels
    int qcnt(int channel) const;
    TBotChannelInfo chinfo(int channel) const;
    int runningWorkers() const;
    int peakRunning() const;   // the most tasks that ran at once so far

    // The channel table: a header row and one row per channel (1..FMaxChannels).
    QList<QStringList> GridRows(const QDateTime& now = QDateTime::currentDateTime()) const;

    // Waits until no channel is busy and no task waits; false after timeoutMs.
    bool WaitIdle(int timeoutMs) const;
    // Drops the waiting tasks, lets the running ones end and joins the workers.
    void Stop();

    // The message with the bot's secrets hidden.
    QString HideSecrets(const QString& message) const;

private:
    struct Channel {
        std::deque<std::pair<int, TBotTask>> queue;
        TBotChannelInfo info;
        bool workerRunning = false;
        std::thread worker;
    };
    void startWorker(int channel);  // under m_lock
    void runChannel(int channel);
    QStringList secretsLocked() const;

    const QString m_server;
    std::unique_ptr<THttpClient> m_client;  // the bot's own; used only under m_clientLock
    mutable std::mutex m_clientLock;
    mutable std::mutex m_lock;  // everything below
    mutable std::condition_variable m_changed;
    TWikiAccount m_params;
    QStringList m_extraSecrets;
    QStringList m_cookies;  // the client's cookies after the last login, for hiding
    int m_connectstatus = 0;
    QString m_lastProblem;
    int m_maxChannels = kDefaultChannels;
    bool m_autorun = true;
    bool m_stopping = false;
    int m_nextTaskId = 1;
    int m_running = 0;
    int m_peak = 0;
    std::vector<Channel> m_channels;  // index 0 unused: channels are numbered from 1
    std::function<void(const TBotTaskResult&)> m_onFinished;
};

}  // namespace velmar
