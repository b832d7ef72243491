#pragma once

#include "sync/task_info.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;

namespace velmar {

class TWikiSession;

// Workers of the task manager: tasks beyond this many wait for a free one.
constexpr int kTaskWorkers = 4;

// The background tasks of the program. AddTask copies the task and queues
// it; a bounded pool of worker threads (made as needed, at most `workers`)
// runs each task's work — the task's own, or the one registered for its
// kind — with an HTTP client of its own. The start and the end of every task
// are handed to the thread that created the manager (the UI thread, which
// needs a running Qt event loop), where OnStart and OnTermination run, then
// the task's own done handler. Workers never show anything: a failure, an
// exception included, comes back as errors and problem.
//
// Close() is the MainFormDestroyed guard: from then on queued tasks are
// dropped, nothing more is queued and no notice is delivered. The destructor
// closes and waits for the tasks under way (each bounded by its client's
// timeouts).
class TTaskManager {
public:
    // Tasks get clients from the session (NewClient with its cookies); the
    // wiki kinds 0, 2, 4, 6, 7, 10 and the tree saves are registered.
    explicit TTaskManager(const TWikiSession& session, int workers = kTaskWorkers);
    // The same with clients from factory (tests), without a session.
    TTaskManager(QString server, TTaskContext::TClientFactory clients, int workers = kTaskWorkers);
    ~TTaskManager();
    TTaskManager(const TTaskManager&) = delete;
    TTaskManager& operator=(const TTaskManager&) = delete;

    // On the manager's thread; exceptions from them are swallowed.
    std::function<void(const TTaskInfoItem&)> OnStart;  // a worker took the task
    TTaskDone OnTermination;                             // the task has ended

    // The work of a kind (replaces what was registered for it).
    void RegisterWork(TTaskType kind, TTaskWork work);

    // Queues a copy of task; false after Close(), or when neither the task
    // nor its kind has work.
    bool AddTask(TTaskInfoItem task);
    // Queues a tree save (TThreadTask); done runs with its result.
    bool AddTreeSave(const TThreadTask& save, TTaskDone done = {});

    void Close();
    bool MainFormDestroyed() const;

    // Tasks whose start has been handled and whose end has not (ProcessCount1).
    int ProcessCount1() const { return m_processCount; }
    // Tasks queued or running whose end has not been handled yet.
    int Pending() const { return m_pending; }
    // Most workers that ran tasks at the same time so far.
    int PeakRunning() const;

    // The registered work of the standard kinds, for a task on the calling
    // thread (tests and the command line).
    static void RunWork(TTaskInfoItem& task, TTaskContext& context, const TTaskWork& work);

private:
    struct TNotice {
        bool start = false;
        std::shared_ptr<TTaskInfoItem> task;
    };
    // A queued task and the copy of its inputs that its start notice shows
    // (made when queued: the worker changes the task itself).
    struct TQueued {
        std::shared_ptr<TTaskInfoItem> task;
        std::shared_ptr<TTaskInfoItem> inputs;
    };
    void registerStandardKinds();
    void workerLoop();
    void post(TNotice notice);
    void deliver();

    const TWikiSession* m_session = nullptr;
    const QString m_server;
    TTaskContext::TClientFactory m_clients;
    const int m_maxWorkers;
    std::map<TTaskType, TTaskWork> m_works;  // filled before the first task; read by workers

    // Workers wake the manager's thread through an eventfd that a socket
    // notifier there watches; the notices themselves wait in m_outbox. No Qt
    // object crosses threads, which keeps the hand-over visible to
    // ThreadSanitizer (Qt's own locks are not).
    const int m_wakeFd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    mutable std::mutex m_lock;            // everything below up to m_threads
    std::condition_variable m_wake;
    std::deque<TQueued> m_queue;
    std::vector<TNotice> m_outbox;
    bool m_closed = false;
    bool m_stop = false;
    int m_idle = 0;
    int m_running = 0;
    int m_peak = 0;
    std::vector<std::thread> m_threads;

    // Touched on the manager's thread only.
    int m_processCount = 0;
    int m_pending = 0;
};

}  // namespace velmar
