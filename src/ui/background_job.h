#pragma once

#include <QApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace velmar::ui {

// Runs work() on a pool thread and done(result) afterwards on the UI thread;
// done is dropped when owner is gone by then. work must not touch anything
// the UI thread owns: it gets copies.
template <typename Work, typename Done>
void RunInBackground(QObject* owner, Work work, Done done) {
    QPointer<QObject> guard(owner);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            qApp,
            [guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard) done(std::move(result));
            },
            Qt::QueuedConnection);
    });
}

}  // namespace velmar::ui
