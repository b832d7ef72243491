#pragma once

// Helpers shared by the search tests: a byte writer for the index files that
// knows nothing of the library's stream code, a Windows-1251 line encoder of
// its own, a fake index view and small file utilities.

#include "common/qstring_printer.h"
#include "search/word_index.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>

namespace velmar::test {

// Little-endian values, strings as a byte count followed by UTF-16LE units.
struct Bytes {
    QByteArray b;

    Bytes& u8(quint8 v) {
        b.append(char(v));
        return *this;
    }
    Bytes& i32(qint32 v) {
        const quint32 u = quint32(v);
        for (int k = 0; k < 4; ++k) b.append(char((u >> (8 * k)) & 0xFF));
        return *this;
    }
    Bytes& str(const QString& s) {
        i32(qint32(s.size() * 2));
        for (QChar c : s) {
            b.append(char(c.unicode() & 0xFF));
            b.append(char(c.unicode() >> 8));
        }
        return *this;
    }
    Bytes& ints(const QList<qint32>& a) {
        i32(qint32(a.size()));
        for (qint32 v : a) i32(v);
        return *this;
    }
    // One node record without its children (they follow, one per letter).
    Bytes& node(qint32 id, const QString& letters, std::array<qint32, 6> counters = {},
                const QList<qint32>& artids = {}) {
        u8(1);
        i32(id);
        str(letters);
        for (qint32 c : counters) i32(c);
        ints(artids);
        return *this;
    }
};

// Lines in Windows-1251 with CR LF; only ASCII and Russian letters occur here.
inline QByteArray cp1251Lines(const QStringList& lines) {
    QByteArray out;
    for (const QString& line : lines) {
        for (QChar qc : line) {
            const char16_t c = qc.unicode();
            if (c < 0x80)
                out.append(char(c));
            else if (c >= 0x0410 && c <= 0x044F)
                out.append(char(0xC0 + (c - 0x0410)));
            else if (c == u'Ё')
                out.append(char(0xA8));
            else if (c == u'ё')
                out.append(char(0xB8));
            else
                ADD_FAILURE() << "no Windows-1251 byte for U+" << std::hex << int(c);
        }
        out.append("\r\n");
    }
    return out;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

inline QString file(const QString& dir, const QString& name) { return QDir(dir).filePath(name); }

inline QString u8s(const char* s) { return QString::fromUtf8(s); }

// Stands in for the index tab: its check boxes, page view and timer.
class FakeIndexView : public TWordIndexView {
public:
    std::array<bool, 7> boxes{false, true, true, true, true, true, true};
    std::array<bool, 7> checked{};
    QStringList pages;
    QList<int> timers;

    bool hasGroupCheckBox(int group) const override { return boxes[size_t(group)]; }
    bool groupChecked(int group) const override { return checked[size_t(group)]; }
    void showPage(const QString& html) override { pages << html; }
    void startRefreshTimer(int milliseconds) override { timers << milliseconds; }
};

inline std::array<qint32, 6> countersOf(const TWordRoot* n) {
    return n ? n->bygroupCounters : std::array<qint32, 6>{-99, -99, -99, -99, -99, -99};
}

}  // namespace velmar::test
