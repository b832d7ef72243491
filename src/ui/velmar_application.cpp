#include "ui/velmar_application.h"

#include "ui/except_informer.h"

#include <QTimer>

namespace velmar::ui {

TVelmarApplication::TVelmarApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVelmarApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The stack must be taken here, while the exception is current.
        report(TfmExceptInformer::ReportOfCurrentException());
    }
    return false;
}

void TVelmarApplication::report(TErrorReport r) {
    if (!OnError) {
        unreported << std::move(r);
        return;
    }
    // Shown from the event loop, not from inside the handler that failed.
    QTimer::singleShot(0, this, [this, r = std::move(r)] {
        if (OnError) OnError(r);
    });
}

}  // namespace velmar::ui
