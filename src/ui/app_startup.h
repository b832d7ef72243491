#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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
    int nextHits = 0;    // --next-hit N: the next-hit button pressed N times before the screenshot
    bool addBookmark = false;  // --add-bookmark: a bookmark for the open article (as Ctrl+Alt+T)
    QString bookmarkFilter;    // --bookmark-filter TEXT: typed into the bookmark panel's filter box
    bool bookmarkSets = false; // --bookmark-sets: the panel of the wiki's bookmark sets opened
    QString command;           // --command TEXT: the main window's command of that caption run last
    bool crashForTest = false;  // --crash-for-test (not in the usage): crash once the first page is shown
    bool help = false;     // --help (-h)
    bool version = false;  // --version
};

// The program's usage text (for --help and with a wrong option).
QString ProgramUsage();

// Parses the command line (args[0] is the program); false with a message on
// a wrong argument. Qt's own options ("-platform NAME", "-style NAME", …) and
// everything after "--webEngineArgs" are left to Qt.
bool ParseProgramOptions(const QStringList& args, TProgramOptions& options, QString& error);

// Reads the command line before any application object exists, so that it
// works without a display: --help and --version print to stdout (exit code
// 0), a wrong option prints its message and the usage to stderr (2).
// Returns the exit code when the program is to stop here, nothing when it
// is to run.
std::optional<int> ReadCommandLine(int argc, char** argv, TProgramOptions& options);

// Milliseconds since this process started (from the kernel's start time when
// it is known), for the start-up timing.
double processAgeMs();

// The whole program after the application object exists: the session start,
// the main window, the message loop and the shutdown. Returns the exit code.
int RunProgram(QApplication& app, const TProgramOptions& options, double startMs);

}  // namespace velmar::ui
