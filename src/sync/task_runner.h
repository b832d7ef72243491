#pragma once

#include "sync/wiki_api.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace velmar {

class TWikiSession;

// Kinds of background work (the numbers are the task kinds of the program;
// the runner does the two that talk to the wiki about articles).
enum class TTaskType {
    TT_LOAD_ARTICLE = 0,   // download: the pages with their content
    TT_CHECK_ARTICLE = 2,  // check: dates and authors only
};

// One task: what the command asked for (copied when queued, so the worker
// never reads the article records), then what the worker fetched.
struct TTaskInfoItem {
    TTaskType actid = TTaskType::TT_CHECK_ARTICLE;
    int sid = 0;         // the article the task is about
    QStringList titles;  // its wiki titles (MakeTitleForCheck), taken on the UI thread

    // Results, filled by the worker.
    bool errors = false;  // the query failed; pages is then empty
    QString problem;      // why, in words
    TWikAPIPages pages;   // the answer, parsed
};

// A small runner of wiki tasks: one worker thread takes the queued tasks in
// order, fetches each on an HTTP client of its own (made from the session for
// that task, with a copy of the session's cookies and its proxy) and hands the
// finished task to the thread that created the runner (the UI thread), where
// OnTermination applies it to the corpus and the views. The worker only
// fetches and parses; nothing it does touches the program's records.
//
// Close() (when the main window goes) drops every result that has not been
// delivered and every later one; the destructor also waits for the worker,
// which finishes the request under way first (bounded by the client's
// timeouts).
class TTaskRunner {
public:
    using TResultHandler = std::function<void(TTaskInfoItem&)>;
    using TStartHandler = std::function<void(const TTaskInfoItem&)>;

    // session outlives the runner. Create it on the thread that is to get the
    // results; that thread needs a running Qt event loop for them to arrive.
    explicit TTaskRunner(const TWikiSession& session);
    ~TTaskRunner();
    TTaskRunner(const TTaskRunner&) = delete;
    TTaskRunner& operator=(const TTaskRunner&) = delete;

    // Run on the results' thread: when a task is queued (OnStart) and with
    // the finished task (OnTermination). Exceptions from them are swallowed.
    TStartHandler OnStart;
    TResultHandler OnTermination;

    // Queues a task (its inputs are copied); false after Close().
    bool AddTask(TTaskInfoItem task);

    // Results are dropped from now on; queued tasks are discarded.
    void Close();
    bool closed() const;

    // Tasks queued or running whose results have not been handled yet
    // (ProcessCount1).
    int ProcessCount() const;

    // The worker's step for one task, on the caller's thread: fetch, parse,
    // record errors. Never throws.
    static void Execute(const TWikiSession& session, TTaskInfoItem& task);

private:
    void Run();
    void deliver(std::shared_ptr<TTaskInfoItem> task);

    const TWikiSession& m_session;
    QObject m_context;  // lives on the results' thread; results are posted to it
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<TTaskInfoItem> m_queue;
    bool m_closed = false;
    bool m_stop = false;
    int m_pending = 0;  // touched only on the results' thread
    std::thread m_thread;
};

}  // namespace velmar
