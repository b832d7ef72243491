// The velmar program as a process: a home without data, and a full start,
// screenshot and normal shutdown on the offscreen platform.

#include "common/ini_file.h"
#include "window_fixture.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString err;
};

ProgramRun runProgram(const QStringList& args, int timeoutMs = 60000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.remove(QStringLiteral("VELMAR_HOME"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMAR_PROGRAM), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-2, QString::fromUtf8(p.readAllStandardError())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3, QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

TEST(Program, MissingDataFolderStopsWithCodeOne) {
    QTemporaryDir home;
    const ProgramRun r = runProgram({QStringLiteral("--home"), home.path(), QStringLiteral("--quit")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Программа установлена не полностью."))) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path() + QStringLiteral("/settings.ini"))) << "nothing else runs";
}

TEST(Program, WrongArgumentsAreRefused) {
    const ProgramRun r = runProgram({QStringLiteral("--open"), QStringLiteral("abc")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("--open"))) << r.err.toStdString();
}

TEST(Program, OpensScreenshotsAndShutsDownSavingTheTabs) {
    QTemporaryDir dir;
    const QString home = dir.path() + QStringLiteral("/home");
    ASSERT_TRUE(velmar::test::copySampleHome(home));
    const QString shot = dir.path() + QStringLiteral("/shot.png");
    const ProgramRun r = runProgram({QStringLiteral("--home"), home, QStringLiteral("--open"), QStringLiteral("16"),
                              QStringLiteral("--screenshot"), shot, QStringLiteral("--quit"),
                              QStringLiteral("--timing")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("first article shown: "))) << r.err.toStdString();

    const QImage img(shot);
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), 300);

    // The normal shutdown wrote the settings: the one tab shows article 16.
    const velmar::TIniFile ini(home + QStringLiteral("/settings.ini"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("artid_0"), 0), 16);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Main"), QStringLiteral("artid_1"), 0), -1000);
    EXPECT_TRUE(ini.hasKey(QStringLiteral("Main"), QStringLiteral("lastwidth")));
    // The histories are saved at the end: two articles were opened.
    EXPECT_TRUE(QFileInfo::exists(home + QStringLiteral("/history.txt")));
}
