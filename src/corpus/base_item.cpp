/*
 * Implements the stream and file forms of a binary record: each form runs through WriteByte into a
 * memory stream, and the file forms read or replace the whole file at once.
 */
#include "corpus/base_item.h"

#include "common/text_file.h"

namespace velmar {

void TBaseItemClass::WriteByte(TStream& f) { WriteVersion(f, GetVersion()); }

void TBaseItemClass::ReadByte(TStream&) {}

void TBaseItemClass::MakeCopy(TBaseItemClass& dest) {
    TStream f;
    WriteByte(f);
    // Rewinds so dest reads from the first byte written.
    f.setPosition(0);
    dest.ReadByte(f);
}

QByteArray TBaseItemClass::CreateStreamAndSaveToStream() {
    TStream f;
    WriteByte(f);
    return f.takeData();
}

void TBaseItemClass::SaveToFileByte(const QString& fn) {
    writeWholeFile(fn, CreateStreamAndSaveToStream());
}

void TBaseItemClass::LoadFromFileByte(const QString& fn) {
    TStream f(readWholeFile(fn));
    ReadByte(f);
}

QByteArray readWholeFile(const QString& fn) { return readFileBytes(fn); }

void writeWholeFile(const QString& fn, const QByteArray& data) { writeFileAtomically(fn, data); }

}  // namespace velmar
