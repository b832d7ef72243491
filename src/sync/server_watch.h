#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace velmar {

class TWikiSession;

// The server watch: a thread that finds out, pass after pass, whether the
// encyclopedia server can be reached (by loading its editors list), logs the
// session in when it can and an account is set (with the session's growing
// pauses after failures), and reports the state through the indicator
// callback after every pass. The callback runs on the watch thread; the UI
// hands it on to its own thread. Every pass loads the list, so the indicator
// follows the server going down or coming up within about one pass.
class TConnectCheckThread {
public:
    using TIndicator = std::function<void(bool reachable)>;

    // session outlives the watch.
    TConnectCheckThread(TWikiSession& session, TIndicator indicator,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(1000));
    ~TConnectCheckThread();  // stops the thread
    TConnectCheckThread(const TConnectCheckThread&) = delete;
    TConnectCheckThread& operator=(const TConnectCheckThread&) = delete;

    void Start();
    // Asks the thread to end and waits for it; a request under way is finished first.
    void Stop();
    bool running() const { return m_thread.joinable(); }

    // One pass, on the caller's thread: load the list, log in when due, report.
    void Pass();

    // The status bar's texts: "Есть доступ к серверу" / "Нет доступа к серверу".
    static QString IndicatorText(bool reachable);

private:
    void Execute();

    TWikiSession& m_session;
    TIndicator m_indicator;
    const std::chrono::milliseconds m_pause;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_terminated = false;
    std::thread m_thread;
};

}  // namespace velmar
