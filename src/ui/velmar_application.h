#pragma once

#include "shell/error_report.h"

#include <QApplication>

#include <functional>

namespace velmar::ui {

// The application object of the program: every exception that leaves an
// event handler ends here instead of ending the program, and is handed to
// OnError with the stack of the place it was raised.
class TVelmarApplication : public QApplication {
    Q_OBJECT
public:
    TVelmarApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Called with the report of an error; the report window's hook once the
    // program runs. Reports that come while it runs are queued behind it.
    std::function<void(const velmar::TErrorReport&)> OnError;
    // Errors met before OnError was set (kept for it).
    QList<velmar::TErrorReport> unreported;

private:
    void report(velmar::TErrorReport r);
};

}  // namespace velmar::ui
