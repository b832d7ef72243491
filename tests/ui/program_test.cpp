// The velmar program as a process: a home without data, and a full start,
// screenshot and normal shutdown on the offscreen platform.

#include "common/ini_file.h"
#include "shell/version_info.h"
#include "window_fixture.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Holds what one child run left behind. exitCode is the program's own code after a normal exit, -2
// when the run went past its time limit and was killed, and -3 when it ended by a crash. err and
// out hold stderr and stdout decoded as UTF-8.
struct ProgramRun {
    int exitCode = -1;
    QString err;
    QString out;
};

// headless: no display of any kind and no platform chosen, as on a server.
ProgramRun runProgram(const QStringList& args, int timeoutMs = 60000, bool headless = false) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (headless) {
        // Removing the platform choice and both display variables leaves the child no way to reach
        // a screen. Only the work that comes before any display is needed can then succeed.
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(v));
    } else {
        // The offscreen platform lets the whole window start and draw, so screenshots work without
        // any display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // QtWebEngine reads this variable and then starts its page processes without a sandbox.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // A VELMAR_HOME set in the caller's environment never reaches the child; each test passes its
    // home with --home instead.
    env.remove(QStringLiteral("VELMAR_HOME"));
    p.setProcessEnvironment(env);
    // VELMAR_PROGRAM must expand to a string literal, because QStringLiteral accepts nothing else;
    // it names the program to start.
    p.start(QStringLiteral(VELMAR_PROGRAM), args);
    // waitForFinished returns false on a timeout. The kill and the second wait make the process
    // end before its output is read and before the QProcess is destroyed.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        // Whatever the child wrote before it was killed is still returned, so a failing check can
        // print it.
        return {-2, QString::fromUtf8(p.readAllStandardError()), QString::fromUtf8(p.readAllStandardOutput())};
    }
    // After a crash exitCode has no useful value, so -3 replaces it and a crash can never pass as
    // a normal code.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3, QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

}  // namespace

// An empty temporary folder used as home holds no data. The program must stop with code 1 and its
// message on stderr before it writes anything.
TEST(Program, MissingDataFolderStopsWithCodeOne) {
    QTemporaryDir home;
    const ProgramRun r = runProgram({QStringLiteral("--home"), home.path(), QStringLiteral("--quit")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Программа установлена не полностью."))) << r.err.toStdString();
    // If settings.ini does not exist, the stop came before the normal shutdown that saves the
    // settings.
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/settings.ini"))) << "nothing else runs";
}

// A value for --open that is not a number is refused with code 2, and the error names the option.
TEST(Program, WrongArgumentsAreRefused) {
    const ProgramRun r = runProgram({QStringLiteral("--open"), QStringLiteral("abc")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--open"))) << r.err.toStdString();
}

// The options are read before anything needs a display.
TEST(Program, HelpVersionAndUnknownOptionsWithoutADisplay) {
    // Each case pairs arguments with the expected code and with texts the two streams must
    // contain. The label reaches the failure output through SCOPED_TRACE.
    struct Case {
        QStringList args;
        int exitCode;
        QString out;  // a text stdout must hold ("" for none)
        QString err;  // a text stderr must hold ("" for none)
        const char* label;
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, 0, QStringLiteral("usage: velmar"), QString(), "help"},
        {{QStringLiteral("-h")}, 0, QStringLiteral("--version"), QString(), "short help"},
        {{QStringLiteral("--open"), QStringLiteral("5"), QStringLiteral("--version")}, 0,
         velmar::VersionText(), QString(), "version after other options"},
        {{QStringLiteral("--frobnicate")}, 2, QString(), QStringLiteral("unknown argument '--frobnicate'"),
         "unknown option"},
        {{QStringLiteral("--open")}, 2, QString(), QStringLiteral("--open needs a value"), "missing value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case runs headless, so any case that needed a display to parse its options would
        // fail here.
        const ProgramRun r = runProgram(c.args, 60000, true);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        if (c.out.isEmpty()) {
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        } else {
            EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        }
        // A successful run writes nothing to stderr. A refused one states its reason and then
        // prints the usage text.
        if (c.exitCode == 0) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("usage: velmar"))) << "a wrong option shows the usage";
        }
    }
    // This compares exactly: --version must print VersionText followed by a single newline and
    // nothing more.
    const ProgramRun version = runProgram({QStringLiteral("--version")}, 60000, true);
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_EQ(version.out, velmar::VersionText() + u'\n') << "the name, version and date on one line";
}

TEST(Program, OpensScreenshotsAndShutsDownSavingTheTabs) {
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(velmar::test::copySampleHome(home));
    const QString shot = dir.path() + QStringLiteral("/shot.png");
    // --open 16 shows article 16, --screenshot writes the picture, --quit shuts down the normal
    // way, and --timing adds the line checked on stderr.
    const ProgramRun r = runProgram({QStringLiteral("--home"), home, QStringLiteral("--open"), QStringLiteral("16"),
                              QStringLiteral("--screenshot"), shot, QStringLiteral("--quit"),
                              QStringLiteral("--timing")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("first article shown: "))) << r.err.toStdString();

    // The file must load as an image wider than 300 pixels, so something real was drawn into it.
    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 300);

    // The normal shutdown wrote the settings: the one tab shows article 16.
    const velmar::TIniFile ini(home + QStringLiteral("/settings.ini"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("artid_0"), 0), 16);
    // The default passed for a missing key is 0. Reading -1000 therefore proves that the shutdown
    // wrote the second slot even though only one tab was open.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("artid_1"), 0), -1000);
    // Only the key's presence is checked, because its value depends on the offscreen window's
    // size.
    EXPECT_TRUE(ini.hasKey(QStringLiteral("Main"), QStringLiteral("lastwidth")));
    // The histories are saved at the end: two articles were opened.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/history.txt")));
}

// --command runs a menu command; the window it opens is pictured, and --quit
// closes it and then the program the normal way. An unknown caption is told.
TEST(Program, ACommandsWindowIsPicturedAndClosedBeforeTheShutdown) {
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(velmar::test::copySampleHome(home));
    const QString shot = dir.path() + QStringLiteral("/about.png");
    // --command takes a menu caption; this one names the about box.
    const ProgramRun r = runProgram({QStringLiteral("--home"), home, QStringLiteral("--command"),
                                     QStringLiteral("О программе"), QStringLiteral("--screenshot"), shot,
                                     QStringLiteral("--quit")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage about(shot);
    ASSERT_FALSE(about.isNull());
    // The about box, not the main window, which is far larger.
    EXPECT_LT(about.width(), 900);
    // The settings are still written, so --quit closed the dialog first and then ran the normal
    // shutdown.
    EXPECT_TRUE(velmar::TIniFile(home + QStringLiteral("/settings.ini")).hasKey(QStringLiteral("Main"),
                                                                              QStringLiteral("lastwidth")));

    const ProgramRun unknown = runProgram({QStringLiteral("--home"), home, QStringLiteral("--command"),
                                           QStringLiteral("Нет такой команды"), QStringLiteral("--quit")});
    // An unknown caption does not fail the run. The code stays 0 and stderr names the caption.
    EXPECT_EQ(unknown.exitCode, 0) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("no command 'Нет такой команды'"))) << unknown.err.toStdString();
}

// A run that crashes on purpose leaves a crash file in selfdata; the next
// start shows it in the report (stderr when unattended) and moves it aside.
TEST(Program, ACrashIsReportedAtTheNextStartOnce) {
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(velmar::test::copySampleHome(home));
    const QString selfdata = home + QStringLiteral("/selfdata");

    // The process is set up here by hand, not through runProgram, because runProgram would turn a
    // crash into -3. This test needs to see CrashExit itself.
    QProcess crash;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    crash.setProcessEnvironment(env);
    crash.start(QStringLiteral(VELMAR_PROGRAM),
                {QStringLiteral("--home"), home, QStringLiteral("--crash-for-test"), QStringLiteral("--quit")});
    ASSERT_TRUE(crash.waitForFinished(60000));
    EXPECT_EQ(crash.exitStatus(), QProcess::CrashExit);
    // The crash must leave exactly one crash-*.txt in selfdata; its name is checked in the report
    // below.
    const QStringList files = QDir(selfdata).entryList({QStringLiteral("crash-*.txt")}, QDir::Files);
    ASSERT_EQ(files.size(), 1);

    // The next start reports the crash on stderr: the report header, the file's name and the
    // signal. It then moves the file into crashes-shown under the same name.
    const ProgramRun next = runProgram({QStringLiteral("--home"), home, QStringLiteral("--quit")});
    ASSERT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains(QStringLiteral("---- ZvSearchErrorReport ---"))) << next.err.toStdString();
    EXPECT_TRUE(next.err.contains(files[0])) << "the report names the file";
    EXPECT_TRUE(next.err.contains(QStringLiteral("SIGSEGV"))) << next.err.toStdString();
    EXPECT_TRUE(QDir(selfdata).entryList({QStringLiteral("crash-*.txt")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(selfdata + QStringLiteral("/crashes-shown/") + files[0]));

    // With the file moved aside, a third start has nothing left to report.
    const ProgramRun third = runProgram({QStringLiteral("--home"), home, QStringLiteral("--quit")});
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_FALSE(third.err.contains(QStringLiteral("ZvSearchErrorReport"))) << "shown once";
}
