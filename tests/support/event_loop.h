#pragma once

// Headless tests of code that hands results to its thread's event loop.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace velmar::test {

// The process's application object, made on first use.
inline QCoreApplication& coreApp() {
    static int argc = 1;
    static char name[] = "velmar_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
    return *instance;
}

// Processes events until done() or the time is up; done() at the end.
template <class F>
bool waitFor(F done, int ms = 15000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

}  // namespace velmar::test
