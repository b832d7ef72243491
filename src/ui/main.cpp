// velmar: the desktop program.
//
//   velmar [--home DIR] [--open ID] [--search TEXT [--morph]] [--next-hit N]
//          [--screenshot FILE] [--quit] [--timing] | --help | --version
//
// --home DIR (else VELMAR_HOME, else the home rule of resolveHome) is the program
// folder. For automation: --open ID opens that article in the current tab
// once the start-up page is shown, --search TEXT then runs a simple search in
// the main search panel, --next-hit N then presses the article view's
// next-hit button N times, --screenshot FILE saves a PNG of the window,
// --quit then closes the window through the normal shutdown, and --timing
// prints the milliseconds from process start to the first article shown
// (and from the search to its first result shown). The options are read
// before the application object exists, so --help and --version work
// without a display. --crash-for-test (not in the usage) makes the program
// crash once the first page is shown, for the crash handler's test.

#include "ui/app_startup.h"
#include "ui/velmar_application.h"


int main(int argc, char** argv) {
    const double startMs = velmar::ui::processAgeMs();
    velmar::ui::TProgramOptions options;
    if (const std::optional<int> code = velmar::ui::ReadCommandLine(argc, argv, options)) return *code;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Errors that reach the event loop open the report window and the
    // program goes on.
    velmar::ui::TVelmarApplication app(argc, argv);
    return velmar::ui::RunProgram(app, options, startMs);
}
