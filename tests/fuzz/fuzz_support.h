#pragma once

// Shared by the fuzz targets: a finding is any crash, sanitizer report or
// broken round trip; the last stops the run with a message.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace velmar::fuzz {

// Stops the run: what was accepted did not come back the same.
[[noreturn]] inline void roundTripBroken(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

// A scratch file of this process for readers that take a file name.
inline QString scratchFile(const char* name) {
    return QDir::tempPath() + QStringLiteral("/velmar-fuzz-%1-%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(name));
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Several files in one input: the pieces between the cut lines "\n--8<--\n".
inline QList<QByteArray> cutParts(const QByteArray& input) {
    static const QByteArray cut("\n--8<--\n");
    QList<QByteArray> parts;
    for (qsizetype from = 0;;) {
        const qsizetype at = input.indexOf(cut, from);
        parts.append(input.mid(from, at < 0 ? -1 : at - from));
        if (at < 0) return parts;
        from = at + cut.size();
    }
}

inline void putFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A fresh, empty scratch folder of this process (ending in "/").
inline QString freshFolder(const char* name) {
    const QString dir = scratchFile(name) + u'/';
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

}  // namespace velmar::fuzz
