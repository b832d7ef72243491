#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace velmar::test {

// Spins the event loop until cond() holds or timeoutMs passes. Web views
// starve under QTest::qWait and the QTRY_ macros, so tests wait with this.
inline bool spinUntil(const std::function<bool()>& cond, int timeoutMs = 15000) {
    QEventLoop loop;
    QTimer tick;
    QTimer deadline;
    bool ok = cond();
    if (ok) return true;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (cond()) {
            ok = true;
            loop.quit();
        }
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    tick.start(10);
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    loop.exec();
    return ok;
}

}  // namespace velmar::test
