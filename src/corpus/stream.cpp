/*
 * Encodes scalars, strings and counted lists into a TStream and reads them back in the same
 * layout. Each scalar is its raw in-memory bytes. A string is a 32-bit byte count followed by its
 * UTF-16 code units, and a list is a 32-bit element count followed by its elements. Readers check
 * each count or length against the bytes left before allocating, and rewind to where that value
 * began so the error reports its offset.
 */
#include "corpus/stream.h"

#include "common/errors.h"

namespace velmar {

// The offset in the message and in the exception is the position at the moment of the call, so
// callers that rewind first make it point at the start of the bad value.
void TStream::failRead(const char* what) const {
    throw EReadError(QStringLiteral("Stream read error: %1 at byte offset %2 of %3")
                         .arg(QLatin1String(what))
                         .arg(m_pos)
                         .arg(m_data.size()),
                     m_pos);
}

void WriteVersion(TStream& f, qint16 v) { f.writeValue(v); }
void WriteInteger(TStream& f, qint32 v) { f.writeValue(v); }
void WriteBoolean(TStream& f, bool v) { f.writeValue<quint8>(v ? 1 : 0); }
void WriteEnum(TStream& f, quint8 v) { f.writeValue(v); }
void WriteDateTime(TStream& f, TDateTime v) { f.writeValue(v); }

void WriteString(TStream& Stream, const QString& s) {
    // The length word counts bytes, not characters: "abc" writes 6 and then six bytes of code
    // units, and an empty string writes only the 4-byte 0.
    const qint32 bytes = qint32(s.size() * 2);
    Stream.writeValue(bytes);
    if (bytes > 0) Stream.write(s.constData(), bytes);
}

void WriteByteStringList(TStream& Stream, const QStringList& sl) {
    WriteInteger(Stream, qint32(sl.size()));
    for (const QString& s : sl) WriteString(Stream, s);
}

void WriteByteIntArray(TStream& f, const TIntArray& ar) {
    WriteInteger(f, qint32(ar.size()));
    if (!ar.isEmpty()) f.write(ar.constData(), ar.size() * 4);
}

void WriteByteBooleanArray(TStream& f, const TBoolArray& boolarr) {
    WriteInteger(f, qint32(boolarr.size()));
    for (bool b : boolarr) WriteBoolean(f, b);
}

qint16 ReadVersion(TStream& f) { return f.readValue<qint16>("version word"); }
qint32 ReadInteger(TStream& f) { return f.readValue<qint32>("integer"); }
bool ReadBoolean(TStream& f) { return f.readValue<quint8>("boolean") != 0; }
quint8 ReadEnum(TStream& f) { return f.readValue<quint8>("enumeration"); }
TDateTime ReadDateTime(TStream& f) { return f.readValue<double>("date"); }

void ReadString(TStream& Stream, QString& s) {
    const qint64 at = Stream.position();
    const qint32 bytes = Stream.readValue<qint32>("string length");
    // The length is checked before any bytes are taken, and the rewind makes the reported offset
    // that of the length word rather than the bytes after it.
    if (bytes < 0 || bytes > Stream.remaining()) {
        Stream.setPosition(at);
        Stream.failRead("string length");
    }
    const qint32 n = bytes / 2;
    // A zero length gives a null QString.
    if (n == 0) {
        s = QString();
        return;
    }
    const char* p = Stream.take(qint64(n) * 2, "string");
    s = QString(reinterpret_cast<const QChar*>(p), n);
}

QString ReadString(TStream& Stream) {
    QString s;
    ReadString(Stream, s);
    return s;
}

qint32 ReadCount(TStream& f, qint64 minElementBytes, const char* what) {
    const qint64 at = f.position();
    const qint32 n = f.readValue<qint32>(what);
    // Example: a count of 1000 with minElementBytes 4 needs at least 4000 bytes left; with 3999 it
    // throws before any list is reserved. The product is taken in 64 bits so a large count cannot
    // overflow it.
    if (n < 0 || qint64(n) * minElementBytes > f.remaining()) {
        f.setPosition(at);
        f.failRead(what);
    }
    return n;
}

void ReadByteStringList(TStream& Stream, QStringList& sl) {
    // Each string takes at least its 4-byte length word, hence the minimum of 4.
    const qint32 n = ReadCount(Stream, 4, "string list count");
    sl.clear();
    sl.reserve(n);
    for (qint32 i = 0; i < n; ++i) sl.append(ReadString(Stream));
}

void ReadByteIntArray(TStream& f, TIntArray& ar) {
    const qint32 n = ReadCount(f, 4, "integer array count");
    ar.resize(n);
    if (n > 0) std::memcpy(ar.data(), f.take(qint64(n) * 4, "integer array"), size_t(n) * 4);
}

void ReadByteBooleanArray(TStream& f, TBoolArray& boolarr) {
    // Each boolean is one byte, so the count is checked at one byte per element.
    const qint32 n = ReadCount(f, 1, "boolean array count");
    boolarr.resize(n);
    for (qint32 i = 0; i < n; ++i) boolarr[i] = ReadBoolean(f);
}

}  // namespace velmar
