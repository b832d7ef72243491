/*
 * Runs tasks on a pool of worker threads and hands their start and end notices back to the thread
 * that queued them. AddTask queues the task together with a copy of its inputs and starts a worker
 * when none is idle and the pool is below its size. A worker posts the start notice, runs the work
 * with a fresh TTaskContext, then posts the finish notice. An eventfd watched by a QSocketNotifier
 * wakes the manager's thread, where deliver calls OnStart, then OnTermination, then the task's own
 * done. Close drops every waiting task and notice.
 */
#include "sync/task_manager.h"

#include "common/errors.h"
#include "platform/http_client.h"
#include "sync/task_kinds.h"
#include "sync/wiki_session.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

namespace velmar {

TTaskContext::TTaskContext(const TWikiSession* session, QString server, TClientFactory clients)
    : m_session(session), m_server(std::move(server)), m_clients(std::move(clients)) {}

TTaskContext::~TTaskContext() = default;

THttpClient& TTaskContext::client() {
    // The client is made on the first call only; each task gets its own context, so tasks never
    // share a client.
    if (!m_client) {
        if (!m_clients) throw EHttpError(QStringLiteral("no connection to the encyclopedia"));
        m_client = m_clients();
        if (!m_client) throw EHttpError(QStringLiteral("no connection to the encyclopedia"));
        m_client->SetMaxRedirects(10);
    }
    return *m_client;
}

TTaskManager::TTaskManager(const TWikiSession& session, int workers)
    : m_session(&session),
      m_server(session.server()),
      m_clients([&session] { return session.NewClient(true); }),
      m_maxWorkers(std::max(1, workers)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_wakeFd < 0) throw EVelmarError(QStringLiteral("cannot make the tasks' wake-up event"));
    registerStandardKinds();
}

TTaskManager::TTaskManager(QString server, TTaskContext::TClientFactory clients, int workers)
    : m_server(std::move(server)),
      m_clients(std::move(clients)),
      m_maxWorkers(std::max(1, workers)),
      m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    if (m_wakeFd < 0) throw EVelmarError(QStringLiteral("cannot make the tasks' wake-up event"));
    registerStandardKinds();
}

TTaskManager::~TTaskManager() {
    // Close comes first, so notices from work still finishing are dropped. join then waits for any
    // running work to end.
    Close();
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
    // The notifier is destroyed before the descriptor it watches is closed.
    m_notifier.reset();
    ::close(m_wakeFd);
}

void TTaskManager::registerStandardKinds() {
    m_works[TTaskType::TT_LOAD_ARTICLE] = ArticlePagesWork;
    m_works[TTaskType::TT_CHECK_ARTICLE] = ArticlePagesWork;
    m_works[TTaskType::TT_SAVE_ARTICLE_2] = PageCreationWork;
    m_works[TTaskType::TT_LOAD_BOOKMARKS] = BookmarkSetsWork;
    m_works[TTaskType::TT_LOAD_BOOKMARKLIST] = BookmarkListWork;
    m_works[TTaskType::TT_CHECK_BOOKMARKLIST] = BookmarkListWork;
}

void TTaskManager::RegisterWork(TTaskType kind, TTaskWork work) { m_works[kind] = std::move(work); }

bool TTaskManager::AddTask(TTaskInfoItem task) {
    // A task's own work wins; a tree save otherwise gets TreeSaveWork. A kind with no registered
    // work is refused with false, and nothing is queued.
    if (!task.work) {
        if (task.treeSave) {
            task.work = TreeSaveWork;
        } else {
            const auto it = m_works.find(task.actid);
            if (it == m_works.end() || !it->second) return false;
            task.work = it->second;
        }
    }
    task.errors = false;
    task.problem.clear();
    // The notifier belongs to the thread of the first AddTask, which is where deliver later runs.
    if (!m_notifier) {
        // Made on the manager's thread, with its first task (a manager that
        // never runs one needs no event loop).
        m_notifier = std::make_unique<QSocketNotifier>(m_wakeFd, QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
            quint64 count = 0;
            // Reading an eventfd returns the counter and resets it; the loop ends when the
            // non-blocking read fails.
            while (::read(m_wakeFd, &count, sizeof count) > 0) {
            }
            deliver();
        });
    }
    // The start notice carries this copy, without callbacks, so OnStart reads the task as queued
    // while the worker changes the original.
    auto inputs = std::make_shared<TTaskInfoItem>(task);
    inputs->work = nullptr;
    inputs->done = nullptr;
    {
        std::lock_guard guard(m_lock);
        if (m_closed) return false;
        m_queue.push_back({std::make_shared<TTaskInfoItem>(std::move(task)), std::move(inputs)});
        // Example: with a maximum of 2 and two busy workers, a third task waits in the queue
        // instead of starting a thread.
        if (m_idle == 0 && int(m_threads.size()) < m_maxWorkers) m_threads.emplace_back([this] { workerLoop(); });
    }
    // m_pending counts tasks from queuing until their finish notice is delivered.
    ++m_pending;
    m_wake.notify_one();
    return true;
}

bool TTaskManager::AddTreeSave(const TThreadTask& save, TTaskDone done) {
    TTaskInfoItem task = TreeSaveTask(save);
    task.done = std::move(done);
    return AddTask(std::move(task));
}

void TTaskManager::Close() {
    std::lock_guard guard(m_lock);
    m_closed = true;
    m_queue.clear();
    m_outbox.clear();
    m_processCount = 0;
    m_pending = 0;
}

bool TTaskManager::MainFormDestroyed() const {
    std::lock_guard guard(m_lock);
    return m_closed;
}

int TTaskManager::PeakRunning() const {
    std::lock_guard guard(m_lock);
    return m_peak;
}

void TTaskManager::RunWork(TTaskInfoItem& task, TTaskContext& context, const TTaskWork& work) {
    task.errors = false;
    task.problem.clear();
    try {
        // A missing work becomes an ordinary task error rather than a call to an empty function.
        if (!work) throw EVelmarError(QStringLiteral("no work for this kind of task"));
        work(task, context);
    } catch (const EVelmarError& e) {
        task.errors = true;
        task.problem = e.message();
    } catch (const std::exception& e) {
        task.errors = true;
        task.problem = QString::fromLocal8Bit(e.what());
    } catch (...) {
        task.errors = true;
        task.problem = QStringLiteral("unknown error");
    }
}

void TTaskManager::workerLoop() {
    std::unique_lock lock(m_lock);
    for (;;) {
        ++m_idle;
        // m_idle counts the workers waiting here; AddTask reads it to decide whether a new thread
        // is needed.
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        --m_idle;
        // Once m_stop is set, a worker exits even while tasks remain queued.
        if (m_stop) return;
        TQueued next = std::move(m_queue.front());
        m_queue.pop_front();
        m_peak = std::max(m_peak, ++m_running);
        lock.unlock();

        std::shared_ptr<TTaskInfoItem> task = std::move(next.task);
        post({true, std::move(next.inputs)});
        {
            // The context, with its client, is destroyed before the finish notice goes out.
            TTaskContext context(m_session, m_server, m_clients);
            RunWork(*task, context, task->work);
        }
        post({false, task});

        lock.lock();
        --m_running;
    }
}

void TTaskManager::post(TNotice notice) {
    bool wake = false;
    {
        std::lock_guard guard(m_lock);
        if (m_closed) return;
        // Only a notice landing in an empty outbox writes to the eventfd. Later ones ride on the
        // same wake-up, because deliver takes the whole outbox at once.
        wake = m_outbox.empty();
        m_outbox.push_back(std::move(notice));
    }
    if (!wake) return;
    const quint64 one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0) {
        // The counter is full only when nobody reads: the notices wait in the outbox.
    }
}

void TTaskManager::deliver() {
    std::vector<TNotice> notices;
    {
        std::lock_guard guard(m_lock);
        // Notices are taken under the lock, but handlers run without it, so a handler may queue
        // new tasks.
        notices.swap(m_outbox);
    }
    for (TNotice& n : notices) {
        // A handler may have closed the manager (shutdown) meanwhile.
        if (MainFormDestroyed()) return;
        TTaskInfoItem& task = *n.task;
        if (n.start) {
            ++m_processCount;
            if (OnStart) {
                try {
                    OnStart(task);
                } catch (...) {
                    // a failing status line is no reason to lose the task
                }
            }
            continue;
        }
        // Close resets these counters, so they are kept from going below zero when older notices
        // arrive.
        if (m_processCount > 0) --m_processCount;
        if (m_pending > 0) --m_pending;
        // OnTermination runs first, then the task's own done. Each is skipped when empty or when
        // the manager has been closed.
        for (const TTaskDone* handler : {&OnTermination, &task.done}) {
            if (!*handler || MainFormDestroyed()) continue;
            try {
                (*handler)(task);
            } catch (...) {
                // errors while applying a result are swallowed: the next task runs on
            }
        }
    }
}

}  // namespace velmar
