#pragma once

// Kills a writer at chosen system calls and checks what it leaves behind.
//
// The writer runs as a child process under strace, whose fault injection
// delivers SIGKILL on entry to the Nth call of one system call (write, rename,
// fsync, unlink, ...): the child dies exactly before that call takes effect,
// with no hook in the program. A first traced run counts the calls; the kill
// points are spread over every counted call of every kind.
//
// After each kill the folder is compared with the folder before the run and
// with the folder after a complete run: every file must be one of the two
// versions, no file may be missing, and a file that is neither may only be a
// temporary no reader trusts (trustedLeftover decides).

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace velmar::test {

// The system calls at which a writer is killed: everything that changes a
// file or a name in a folder.
inline const QStringList& crashSyscalls() {
    static const QStringList calls{
        QStringLiteral("write"),    QStringLiteral("pwrite64"), QStringLiteral("writev"),
        QStringLiteral("fsync"),    QStringLiteral("fdatasync"), QStringLiteral("ftruncate"),
        QStringLiteral("rename"),   QStringLiteral("renameat"), QStringLiteral("renameat2"),
        QStringLiteral("link"),     QStringLiteral("linkat"),   QStringLiteral("unlink"),
        QStringLiteral("unlinkat"), QStringLiteral("mkdir"),    QStringLiteral("mkdirat"),
        QStringLiteral("rmdir")};
    return calls;
}

inline QString straceProgram() { return QStandardPaths::findExecutable(QStringLiteral("strace")); }

struct KillPoint {
    QString syscall;
    int n = 0;  // killed on entry to the nth call of syscall
    QString label() const { return QStringLiteral("%1 #%2").arg(syscall).arg(n); }
};

struct Command {
    QString program;
    QStringList args;
};

// Every regular file under root by its path relative to root, with its bytes.
using FolderSnapshot = QMap<QString, QByteArray>;

inline FolderSnapshot snapshotFolder(const QString& root) {
    FolderSnapshot snap;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        snap.insert(QDir(root).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return snap;
}

inline bool copyTreeTo(const QString& from, const QString& to) {
    bool ok = QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + u'/' + QDir(from).relativeFilePath(src);
        if (it.fileInfo().isDir())
            ok = QDir().mkpath(dst) && ok;
        else
            ok = QFile::copy(src, dst) && ok;
    }
    return ok;
}

// Runs command under strace; with a kill point, strace kills the child there.
// Returns false when the child ran to the end (so no kill happened). log,
// when given, receives the traced calls.
inline bool runTraced(const Command& command, const KillPoint* kill, const QString& log, int* exitCode = nullptr) {
    QStringList args{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                     log.isEmpty() ? QStringLiteral("/dev/null") : log, QStringLiteral("-e"),
                     QStringLiteral("trace=") + crashSyscalls().join(u',')};
    if (kill)
        args << QStringLiteral("-e")
             << QStringLiteral("inject=%1:signal=KILL:when=%2").arg(kill->syscall).arg(kill->n);
    args << command.program << command.args;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(straceProgram(), args);
    p.waitForFinished(120000);
    if (exitCode) *exitCode = p.exitCode();
    // strace ends itself with the signal that ended the child.
    return p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9;
}

// How often each of crashSyscalls() is called by a complete run of command.
inline QMap<QString, int> countSyscalls(const Command& command, const QString& log, int* exitCode) {
    runTraced(command, nullptr, log, exitCode);
    QMap<QString, int> counts;
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return counts;
    static const QRegularExpression call(QStringLiteral("^\\d+\\s+([a-z0-9_]+)\\("));
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        const auto m = call.match(line);
        if (m.hasMatch()) ++counts[m.captured(1)];
    }
    return counts;
}

// Kill points over counts: all of them when limit is 0, else about limit
// points shared out between the system calls, each call's first and last
// always among them.
inline QList<KillPoint> choosePoints(const QMap<QString, int>& counts, int limit) {
    QList<KillPoint> points;
    int total = 0;
    for (int c : counts) total += c;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int c = it.value();
        int take = limit == 0 ? c : std::clamp(int(qint64(limit) * c / std::max(total, 1)), std::min(c, 2), c);
        if (take >= c) {
            for (int n = 1; n <= c; ++n) points.append({it.key(), n});
            continue;
        }
        for (int i = 0; i < take; ++i) points.append({it.key(), 1 + int(qint64(i) * (c - 1) / (take - 1))});
    }
    return points;
}

// What a kill left: each problem as a line ("" when the folder is sound).
// A file is sound when it has its bytes before or after the run; a file of a
// name neither folder has is accepted when its bytes are those of a file the
// complete run made (a name with a time stamp) or when trustedLeftover says
// no reader would take it for real data.
inline QStringList compareWithVersions(const FolderSnapshot& now, const FolderSnapshot& before,
                                       const FolderSnapshot& after,
                                       const std::function<bool(const QString&)>& untrustedLeftover) {
    QStringList problems;
    QList<QByteArray> madeByRun;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key())) madeByRun.append(it.value());
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QString& name = it.key();
        const bool isOld = before.contains(name) && before[name] == it.value();
        const bool isNew = after.contains(name) && after[name] == it.value();
        if (isOld || isNew) continue;
        if (before.contains(name) || after.contains(name)) {
            problems << QStringLiteral("%1: neither the old nor the new version (%2 bytes)").arg(name).arg(it.value().size());
            continue;
        }
        if (madeByRun.contains(it.value())) continue;
        if (!untrustedLeftover(name)) problems << QStringLiteral("%1: a left-over file a later run would read").arg(name);
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key()) && after.contains(it.key()))
            problems << QStringLiteral("%1: missing (it was there before and after the run)").arg(it.key());
    return problems;
}

}  // namespace velmar::test
