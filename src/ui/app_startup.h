#pragma once

#include <QString>
#include <QStringList>

class QApplication;

namespace velmar::ui {

struct TProgramOptions {
    QString home;        // --home (empty: VELMAR_HOME, else the executable's folder)
    int openId = 0;      // --open ID (0: none)
    QString screenshot;  // --screenshot FILE
    bool quit = false;   // --quit
    bool timing = false; // --timing
    QString search;      // --search TEXT: a simple search in the main panel
    bool morph = false;  // --morph: that search matches every form of its words
};

// Parses the command line; false with a message on a wrong argument.
bool ParseProgramOptions(const QStringList& args, TProgramOptions& options, QString& error);

// Milliseconds since this process started (from the kernel's start time when
// it is known), for the start-up timing.
double processAgeMs();

// The whole program after the application object exists: the session start,
// the main window, the message loop and the shutdown. Returns the exit code.
int RunProgram(QApplication& app, double startMs);

}  // namespace velmar::ui
