#pragma once

// Shared by the fuzz targets: a finding is any crash, sanitizer report or
// broken round trip; the last stops the run with a message.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace velmar::fuzz {

// Stops the run: what was accepted did not come back the same.
[[noreturn]] inline void roundTripBroken(const char* what) {
    std::fprintf(stderr, "round trip broken: %s\n", what);
    std::abort();
}

// The scratch folder of this process: in memory (/dev/shm) where there is
// one, since the program syncs every file it writes to the disk and a disk
// would make that the whole cost of a run; removed when the run ends.
class TScratchRoot {
public:
    TScratchRoot() {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        const QString base = shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
        path = base + QStringLiteral("/velmar-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(path);
    }
    ~TScratchRoot() { QDir(path).removeRecursively(); }
    TScratchRoot(const TScratchRoot&) = delete;
    TScratchRoot& operator=(const TScratchRoot&) = delete;
    QString path;
};

// A scratch file of this process for readers that take a file name.
inline QString scratchFile(const char* name) {
    static const TScratchRoot root;
    return root.path + u'/' + QLatin1String(name);
}

// Whether value holds an element start or end ("<name", "</name") whose
// name begins with one of tags, or with a digit when digits is set: markup
// of a format that stores values as they are, which no reader can tell from
// the structure around the value.
inline bool holdsMarkup(const QString& value, const QStringList& tags, bool digits = false) {
    for (qsizetype at = value.indexOf(u'<'); at >= 0; at = value.indexOf(u'<', at + 1)) {
        const QStringView rest = QStringView(value).mid(at + 1);
        const QStringView name = rest.startsWith(u'/') ? rest.mid(1) : rest;
        if (digits && !name.isEmpty() && name[0].isDigit()) return true;
        for (const QString& t : tags)
            if (name.startsWith(t)) return true;
    }
    return false;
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
