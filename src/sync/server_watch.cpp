/*
 * Runs a background thread that repeats Pass, with a pause between passes, until Stop is called.
 * Start and Stop share m_terminated under m_lock, and m_wake cuts a pause short when Stop is
 * called.
 */
#include "sync/server_watch.h"

#include "sync/wiki_session.h"

namespace velmar {

TConnectCheckThread::TConnectCheckThread(TWikiSession& session, TIndicator indicator, std::chrono::milliseconds pause)
    : m_session(session), m_indicator(std::move(indicator)), m_pause(pause) {}

TConnectCheckThread::~TConnectCheckThread() { Stop(); }

void TConnectCheckThread::Start() {
    // Calling Start while the thread exists does nothing. Resetting m_terminated lets a watch run
    // again after Stop.
    if (m_thread.joinable()) return;
    {
        std::lock_guard guard(m_lock);
        m_terminated = false;
    }
    m_thread = std::thread([this] { Execute(); });
}

void TConnectCheckThread::Stop() {
    {
        std::lock_guard guard(m_lock);
        m_terminated = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void TConnectCheckThread::Pass() {
    // editorsload and LoginIfDue never throw; they change the session's flags.
    const bool reachable = m_session.editorsload();
    // A login is tried only when the server answered and connectstatus() is 0.
    if (reachable && m_session.connectstatus() == 0) m_session.LoginIfDue();
    if (m_indicator) {
        try {
            m_indicator(reachable);
        } catch (...) {
            // the indicator's failure is not the watch's: the next pass shows the state again
        }
    }
}

void TConnectCheckThread::Execute() {
    std::unique_lock lock(m_lock);
    while (!m_terminated) {
        // The lock is released during the network pass so that Stop can set the flag without
        // waiting for it.
        lock.unlock();
        Pass();
        lock.lock();
        // The wait ends early once m_terminated is set; otherwise the next pass starts after
        // m_pause.
        m_wake.wait_for(lock, m_pause, [this] { return m_terminated; });
    }
}

QString TConnectCheckThread::IndicatorText(bool reachable) {
    return reachable ? QStringLiteral("Есть доступ к серверу") : QStringLiteral("Нет доступа к серверу");
}

}  // namespace velmar
