// velmar: the desktop program.
//
//   velmar [--home DIR] [--open ID] [--screenshot FILE] [--quit] [--timing] [--search TEXT]
//
// --home DIR (else VELMAR_HOME, else the executable's folder) is the program
// folder. For automation: --open ID opens that article in the current tab
// once the start-up page is shown, --screenshot FILE saves a PNG of the
// window when that page has loaded, --quit then closes the window through
// the normal shutdown, and --timing prints the milliseconds from process
// start to the first article shown. --search TEXT then runs a simple search
// in the main search panel (with --timing: the milliseconds from the search
// to its first result shown).

#include "ui/app_startup.h"

#include <QApplication>

int main(int argc, char** argv) {
    const double startMs = velmar::ui::processAgeMs();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    return velmar::ui::RunProgram(app, startMs);
}
