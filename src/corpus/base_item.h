#pragma once

#include "corpus/stream.h"

#include <memory>
#include <vector>

namespace velmar {

// Base of every record kept in the program's binary files. A record writes
// its version word first (WriteByte of the base) and then its fields; its
// ReadByte reads the version word itself and decides from it which fields
// follow.
class TBaseItemClass {
public:
    virtual ~TBaseItemClass() = default;

    virtual void WriteByte(TStream& f);
    virtual void ReadByte(TStream& f);
    virtual qint16 GetVersion() const { return 1; }

    // Copies this record into dest through its own encoding, so the copy is
    // exactly as deep as WriteByte.
    void MakeCopy(TBaseItemClass& dest);

    QByteArray CreateStreamAndSaveToStream();
    void SaveToFileByte(const QString& fn);  // atomic replace
    void LoadFromFileByte(const QString& fn);
};

template <class T>
using TRecordList = std::vector<std::unique_ptr<T>>;

template <class T>
void WriteByteList(TStream& f, const TRecordList<T>& list) {
    WriteInteger(f, qint32(list.size()));
    for (const auto& item : list) item->WriteByte(f);
}

// Clears list, then creates, appends and reads each record; a record that
// fails to read stays in the list, and the error propagates.
template <class T>
void ReadByteList(TStream& f, TRecordList<T>& list) {
    list.clear();
    const qint32 n = ReadCount(f, 2, "list count");  // each record has a version word
    list.reserve(size_t(n));
    for (qint32 i = 0; i < n; ++i) {
        list.push_back(std::make_unique<T>());
        list.back()->ReadByte(f);
    }
}

// Shared by the file forms above.
QByteArray readWholeFile(const QString& fn);
void writeWholeFile(const QString& fn, const QByteArray& data);

template <class T>
void SaveListToFileByte(const QString& FileName, const TRecordList<T>& list) {
    TStream f;
    WriteByteList(f, list);
    writeWholeFile(FileName, f.data());
}

template <class T>
void LoadListFromFileByte(const QString& FileName, TRecordList<T>& list) {
    TStream f(readWholeFile(FileName));
    ReadByteList(f, list);
}

}  // namespace velmar
