#pragma once

#include "corpus/base_item.h"

#include <QString>
#include <QStringList>

namespace velmar {

// A book of the catalogue. Books are never stored in binary form: the class
// writes only its version word and reads nothing.
class TZvSearchBook : public TBaseItemClass {
public:
    void ReadByte(TStream&) override {}

    // Groups 2 and 4 hold letters.
    bool IsLetter() const { return id_group == 2 || id_group == 4; }

    qint32 id = 0;
    QString bookname;
    QString shortname;
    QString bookizd;
    qint32 id_group = 0;
    qint32 book_order = 0;
    qint32 PublishOrderID = 0;
    QStringList slist;    // display names of the articles, in reading order
    QStringList sparids;  // their ids as decimal text, parallel to slist
};

struct TGroupItem {
    qint32 id = 0;
    QString name;
    QString short_;  // "short" in the files; renamed only because it is a C++ keyword
};

}  // namespace velmar
