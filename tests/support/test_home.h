#pragma once

// The checked-in sample home and velmar-cli as a user runs it. Tests never
// run anything against tests/data/home itself: they copy it first.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmar::test {

// The checked-in sample home (read only).
inline QString sampleHomeSource() { return qEnvironmentVariable("VELMAR_TEST_DATA") + QStringLiteral("/home"); }

// Copies every file and folder under from into to (created). False when a file
// could not be copied.
inline bool copyFolder(const QString& from, const QString& to) {
    bool ok = QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + u'/' + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir()) {
            ok = QDir().mkpath(dst) && ok;
        } else {
            QDir().mkpath(QFileInfo(dst).absolutePath());
            ok = QFile::copy(src, dst) && ok;
            // Checked-in files may be read-only; the copy is the test's to change.
            QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
        }
    }
    return ok;
}

// A copy of the sample home in folder to.
inline bool copySampleHome(const QString& to) { return copyFolder(sampleHomeSource(), to); }

#ifdef VELMAR_CLI_PATH
struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QString err;
    QString text() const { return QString::fromUtf8(out); }
};

// Runs velmar-cli with args and waits for it (a minute at most).
inline CliRun runCli(const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMAR_CLI_PATH), args);
    if (!p.waitForFinished(60000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}
#endif

}  // namespace velmar::test
