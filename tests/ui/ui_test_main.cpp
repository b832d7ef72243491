#include "ui/velmar_application.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    // Widget tests never need a display; the web view needs no sandbox as root.
    ::setenv("QT_QPA_PLATFORM", VELMAR_TEST_PLATFORM, 0);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The program's own application object, so that errors leaving event
    // handlers behave here as in the program.
    velmar::ui::TVelmarApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
