#include "sync/task_runner.h"

#include "sync/wiki_session.h"

#include <QMetaObject>

namespace velmar {

TTaskRunner::TTaskRunner(const TWikiSession& session) : m_session(session) {
    m_thread = std::thread([this] { Run(); });
}

TTaskRunner::~TTaskRunner() {
    Close();
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
    // Results posted meanwhile die with m_context: Qt drops the events of a
    // destroyed receiver.
}

bool TTaskRunner::AddTask(TTaskInfoItem task) {
    {
        std::lock_guard guard(m_lock);
        if (m_closed) return false;
        task.errors = false;
        task.problem.clear();
        task.pages = {};
        m_queue.push_back(task);
    }
    ++m_pending;
    m_wake.notify_one();
    if (OnStart) {
        try {
            OnStart(task);
        } catch (...) {
            // a failing status line is no reason to lose the task
        }
    }
    return true;
}

void TTaskRunner::Close() {
    std::lock_guard guard(m_lock);
    m_closed = true;
    m_queue.clear();
    m_pending = 0;
}

bool TTaskRunner::closed() const {
    std::lock_guard guard(m_lock);
    return m_closed;
}

int TTaskRunner::ProcessCount() const { return m_pending; }

void TTaskRunner::Execute(const TWikiSession& session, TTaskInfoItem& task) {
    task.errors = false;
    task.problem.clear();
    try {
        const auto client = session.NewClient(true);
        const QString rvprop = task.actid == TTaskType::TT_LOAD_ARTICLE ? QStringLiteral("timestamp|user|content")
                                                                         : QStringLiteral("timestamp|user");
        task.pages = LoadPages(*client, session.server(), task.titles, rvprop);
    } catch (const EVelmarError& e) {
        task.errors = true;
        task.problem = e.message();
    } catch (const std::exception& e) {
        task.errors = true;
        task.problem = QString::fromLocal8Bit(e.what());
    }
    if (task.errors) task.pages = {};
}

void TTaskRunner::Run() {
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop) return;
        auto task = std::make_shared<TTaskInfoItem>(std::move(m_queue.front()));
        m_queue.pop_front();
        lock.unlock();
        Execute(m_session, *task);
        lock.lock();
        if (m_closed) continue;
        // Queued to the results' thread; the handler there checks again,
        // since Close() may come before the event is handled.
        QMetaObject::invokeMethod(&m_context, [this, task] { deliver(task); }, Qt::QueuedConnection);
    }
}

void TTaskRunner::deliver(std::shared_ptr<TTaskInfoItem> task) {
    if (m_pending > 0) --m_pending;
    if (closed() || !OnTermination) return;
    try {
        OnTermination(*task);
    } catch (...) {
        // errors while applying a result are swallowed: the next task runs on
    }
}

}  // namespace velmar
