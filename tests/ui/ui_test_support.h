#pragma once

#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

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

// A drag of data entering target at point and dropped there, as the drag
// manager delivers it (a drop goes to where the last enter was accepted).
// Whether the enter and the drop were accepted, and the drop's action.
struct DropOutcome {
    bool entered = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};
inline DropOutcome dragAndDrop(QWidget* target, QPoint at, const QMimeData& data,
                               Qt::DropActions actions = Qt::CopyAction) {
    DropOutcome out;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    out.entered = enter.isAccepted();
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    out.dropped = drop.isAccepted();
    out.action = drop.dropAction();
    return out;
}

}  // namespace velmar::test
