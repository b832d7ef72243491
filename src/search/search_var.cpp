/*
 * Streams a search's spelling variants and its per-word usage records. Each WriteByte puts a
 * version mark of 1 before its fields, and its ReadByte takes the fields back in the same order,
 * so each pair must change together.
 */
#include "search/search_var.h"

namespace velmar {

void TSearchVar::WriteByte(TStream& f) const {
    WriteVersion(f, 1);
    WriteInteger(f, id);
    WriteString(f, wrd);
    WriteBoolean(f, visible);
    WriteBoolean(f, checked);
}

void TSearchVar::ReadByte(TStream& f) {
    ReadVersion(f);
    id = ReadInteger(f);
    wrd = ReadString(f);
    visible = ReadBoolean(f);
    checked = ReadBoolean(f);
}

void TWordUsingInfo::WriteByte(TStream& f) const {
    WriteVersion(f, 1);
    WriteBoolean(f, used);
    WriteByteIntArray(f, shlokarray);
}

void TWordUsingInfo::ReadByte(TStream& f) {
    ReadVersion(f);
    used = ReadBoolean(f);
    ReadByteIntArray(f, shlokarray);
}

}  // namespace velmar
