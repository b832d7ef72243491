#pragma once

// Shared by the fuzz targets: a finding is any crash, sanitizer report or
// broken round trip; the last stops the run with a message.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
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

}  // namespace velmar::fuzz
