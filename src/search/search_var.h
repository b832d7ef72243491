#pragma once

#include "corpus/stream.h"

#include <QString>

namespace velmar {

// One spelling variant found by a search.
struct TSearchVar {
    qint32 id = 0;  // word id in the word index
    QString wrd;
    bool visible = true;
    bool checked = false;  // picked in the variants tree

    void WriteByte(TStream& f) const;
    void ReadByte(TStream& f);
};

// What the last search learnt about one word id.
struct TWordUsingInfo {
    bool used = false;      // occurs in a found article and matches a query word
    TIntArray shlokarray;   // ids of the found articles that hold the word

    void WriteByte(TStream& f) const;
    void ReadByte(TStream& f);
};

}  // namespace velmar
