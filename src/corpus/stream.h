#pragma once

#include "common/ole_date.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QList>

#include <cstring>

namespace velmar {

using TIntArray = QList<qint32>;
using TBoolArray = QList<bool>;

// A memory stream: the whole encoding of records is built or read in memory.
// Writes append at the end; reads advance a position and are checked: a read
// past the end, or a count or length that the remaining bytes cannot hold,
// throws EReadError with the offset where the value began.
class TStream {
public:
    TStream() = default;
    explicit TStream(QByteArray data) : m_data(std::move(data)) {}

    const QByteArray& data() const { return m_data; }
    QByteArray takeData() { return std::move(m_data); }
    qint64 size() const { return m_data.size(); }
    qint64 position() const { return m_pos; }
    void setPosition(qint64 pos) { m_pos = pos; }
    qint64 remaining() const { return m_data.size() - m_pos; }
    void reserve(qint64 n) { m_data.reserve(n); }

    void write(const void* p, qint64 n) { m_data.append(static_cast<const char*>(p), n); }
    template <class T>
    void writeValue(T v) {
        write(&v, sizeof v);  // little-endian hosts only, which Qt 6 targets here
    }

    // Pointer to the next n bytes, advancing past them.
    const char* take(qint64 n, const char* what) {
        if (n < 0 || n > remaining()) failRead(what);
        const char* p = m_data.constData() + m_pos;
        m_pos += n;
        return p;
    }
    template <class T>
    T readValue(const char* what) {
        T v;
        std::memcpy(&v, take(sizeof v, what), sizeof v);
        return v;
    }

    [[noreturn]] void failRead(const char* what) const;

    // Records nested in records (an article's sub-articles) are read
    // recursively; a damaged or hostile file must not exhaust the stack.
    class NestingGuard {
    public:
        static constexpr int kMaxDepth = 64;
        explicit NestingGuard(TStream& f) : m_f(f) {
            if (++m_f.m_depth > kMaxDepth) {
                --m_f.m_depth;
                m_f.failRead("record nesting");
            }
        }
        ~NestingGuard() { --m_f.m_depth; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        TStream& m_f;
    };

private:
    int m_depth = 0;
    QByteArray m_data;
    qint64 m_pos = 0;
};

void WriteVersion(TStream& f, qint16 v);
void WriteInteger(TStream& f, qint32 v);
void WriteBoolean(TStream& f, bool v);
void WriteEnum(TStream& f, quint8 v);
void WriteDateTime(TStream& f, TDateTime v);
void WriteString(TStream& Stream, const QString& s);
void WriteByteStringList(TStream& Stream, const QStringList& sl);
void WriteByteIntArray(TStream& f, const TIntArray& ar);
void WriteByteBooleanArray(TStream& f, const TBoolArray& boolarr);

qint16 ReadVersion(TStream& f);
qint32 ReadInteger(TStream& f);
bool ReadBoolean(TStream& f);  // any non-zero byte is true
quint8 ReadEnum(TStream& f);
TDateTime ReadDateTime(TStream& f);
// An odd byte count leaves its last byte unread; a count the stream cannot
// supply, or a negative one, throws.
QString ReadString(TStream& Stream);
void ReadString(TStream& Stream, QString& s);
void ReadByteStringList(TStream& Stream, QStringList& sl);
void ReadByteIntArray(TStream& f, TIntArray& ar);
void ReadByteBooleanArray(TStream& f, TBoolArray& boolarr);
// A list count, checked against the bytes left (each element takes at least
// minElementBytes).
qint32 ReadCount(TStream& f, qint64 minElementBytes, const char* what);

}  // namespace velmar
