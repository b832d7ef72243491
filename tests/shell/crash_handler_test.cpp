// The crash handler in a child process that crashes on purpose (GoogleTest's
// death tests run the statement in a new process): each kind of crash leaves
// one whole crash file, and a shown file is moved aside.

#include "shell/crash_handler.h"
#include "shell/error_stack.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

using namespace velmar;

namespace {

// noinline keeps this function a frame of its own, so its name can show in the symbolized stack;
// volatile keeps the store through null from being removed.
[[gnu::noinline]] void writeThroughNull() {
    volatile int* p = nullptr;
    *p = 1;
}

// The marker text lets the test find the exception's message in the crash file.
[[gnu::noinline]] void throwUncaught() { throw std::runtime_error("uncaught-marker-42"); }

[[gnu::noinline]] void throwFromHere() { throw std::logic_error("stack-marker"); }

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

TEST(CrashHandler, EachCrashLeavesOneWholeCrashFile) {
    // The child must see the parent's temporary folder: a fork, not a new run.
    GTEST_FLAG_SET(death_test_style, "fast");
    struct Case {
        void (*crash)();
        int signal;
        QString mustHold;
        const char* label;
    };
    // The noexcept lambda turns the throw into std::terminate. The handler reports it with the
    // message, and it ends in SIGABRT.
    const Case cases[] = {
        {writeThroughNull, SIGSEGV, QStringLiteral("SIGSEGV"), "a write through a null pointer"},
        {[] { std::abort(); }, SIGABRT, QStringLiteral("SIGABRT"), "abort"},
        {[] { std::raise(SIGFPE); }, SIGFPE, QStringLiteral("SIGFPE"), "an arithmetic signal"},
        {[] { std::raise(SIGBUS); }, SIGBUS, QStringLiteral("SIGBUS"), "a bus error"},
        {[] { std::raise(SIGILL); }, SIGILL, QStringLiteral("SIGILL"), "an illegal instruction"},
        {[]() noexcept { throwUncaught(); }, SIGABRT, QStringLiteral("std::terminate: uncaught-marker-42"), "an uncaught exception"},
    };
    // The expected file name starts with the current UTC date.
    const QString today = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString folder = dir.path();
        // KilledBySignal needs the child to die of the same signal, so the handler has to let the
        // original signal end the process after writing. The empty pattern accepts any error
        // output.
        EXPECT_EXIT(
            {
                InstallCrashHandler(folder);
                c.crash();
            },
            testing::KilledBySignal(c.signal), "");
        const QStringList files = PendingCrashFiles(folder);
        ASSERT_EQ(files.size(), 1) << "one crash, one file";
        // The name pattern is crash-, the date, an underscore, six time digits, a dash, a number
        // and .txt.
        EXPECT_TRUE(QFileInfo(files[0]).fileName().contains(
            QRegularExpression(QStringLiteral("^crash-%1_\\d{6}-\\d+\\.txt$").arg(today))))
            << files[0].toStdString();
        const QString text = readAll(files[0]);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Аварийное завершение программы")));
        EXPECT_TRUE(text.contains(c.mustHold)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Стек вызовов:\n")));
        // More than two line breaks after the stack heading means several frames were written.
        EXPECT_GT(text.section(QStringLiteral("Стек вызовов:\n"), 1).count(u'\n'), 2) << "the frames follow";
        // No .tmp file may be left in the folder.
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.tmp")}, QDir::Files).size(), 0);
    }
}

// The next run of the same executable names the frames of its own code.
TEST(CrashHandler, TheReportOfACrashNamesTheFramesOfThisProgram) {
    GTEST_FLAG_SET(death_test_style, "fast");
    QTemporaryDir dir;
    const QString folder = dir.path();
    // The volatile function pointer keeps the call indirect, so writeThroughNull stays a frame of
    // its own.
    void (*volatile crash)() = writeThroughNull;
    EXPECT_EXIT(
        {
            InstallCrashHandler(folder);
            crash();
        },
        testing::KilledBySignal(SIGSEGV), "");
    const QStringList files = PendingCrashFiles(folder);
    ASSERT_EQ(files.size(), 1);
    const TErrorReport r = CrashFileReport(files[0]);
    // The report's message names the crash file. Its stack must hold both the function name and a
    // source location in this test file.
    EXPECT_TRUE(r.message.contains(QFileInfo(files[0]).fileName()));
    const QString stack = r.stack.join(u'\n');
    EXPECT_TRUE(stack.contains(QStringLiteral("writeThroughNull"))) << stack.toStdString();
    EXPECT_TRUE(stack.contains(QStringLiteral("crash_handler_test.cpp:"))) << stack.toStdString();
}

TEST(CrashHandler, AShownFileIsMovedAsideAndNotPendingAgain) {
    QTemporaryDir dir;
    // Only the names matter here, the contents are a single 'x'. Pending files are picked by the
    // name pattern and ordered by the date in the name, so b, the earlier one, comes first.
    const QString a = dir.filePath(QStringLiteral("crash-20261201_101010-5.txt"));
    const QString b = dir.filePath(QStringLiteral("crash-20261130_090000-7.txt"));
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QFile other(dir.filePath(QStringLiteral("lnk12.txt")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    const QStringList pending = PendingCrashFiles(dir.path());
    ASSERT_EQ(pending, (QStringList{b, a})) << "oldest first, nothing but crash files";
    EXPECT_TRUE(MoveCrashFileAside(b));
    EXPECT_EQ(PendingCrashFiles(dir.path()), QStringList{a});
    // The moved file lands in ShownCrashFolder under the same name, and the unrelated text file
    // stays where it was.
    EXPECT_TRUE(QFileInfo::exists(QDir(ShownCrashFolder(dir.path())).filePath(QFileInfo(b).fileName())));
    EXPECT_TRUE(QFileInfo::exists(other.fileName()));
}

TEST(ErrorStack, TheStackIsTheThrowersNotTheCatchers) {
    QStringList lines;
    try {
        throwFromHere();
    } catch (const std::exception&) {
        // Taken inside the catch: StackOfCurrentException must give the stack recorded at the
        // throw, so throwFromHere appears although the catch is in the test body.
        lines = SymbolizeStack(StackOfCurrentException());
        EXPECT_EQ(ExceptionMessage(std::current_exception()), QStringLiteral("stack-marker"));
    }
    ASSERT_FALSE(lines.isEmpty());
    const QString text = lines.join(u'\n');
    EXPECT_TRUE(text.contains(QStringLiteral("throwFromHere"))) << text.toStdString();
    // Each symbolized line starts with a frame number and a hex address.
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("#0 0x")));
    // Outside a handler there is no current exception and no stack.
    EXPECT_TRUE(StackOfCurrentException().empty());
}
