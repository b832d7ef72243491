/*
 * Serializes a bookmark record to and from a byte stream and manages the pool of records.
 * TBookmarkRecords gives each new record the next uid and keeps ownership of it in m_owned for the
 * whole run, while bmks lists only the live records. Remove and Revive only take a pointer out of
 * bmks or put it back and flip deleted, so a pointer returned by Create stays valid after removal.
 */
#include "bookmarks/bookmark_item.h"

#include "common/ole_date.h"

#include <QDateTime>

#include <algorithm>

namespace velmar {

// The base call comes first so that ReadVersion at the start of ReadByte meets it. The field order
// below must match ReadByte exactly.
void TBookmarkItem::WriteByte(TStream& f) {
    TBaseItemClass::WriteByte(f);
    WriteInteger(f, shlokaid);
    WriteInteger(f, idbook);
    WriteString(f, name);
    WriteString(f, cite);
    WriteDateTime(f, createdate);
    WriteString(f, FWikiArtName);
    WriteString(f, comment);
    WriteInteger(f, idorder);
    WriteInteger(f, prior);
    WriteInteger(f, canexport);
    WriteBoolean(f, deleted);
    WriteBoolean(f, isimport);
}

void TBookmarkItem::ReadByte(TStream& f) {
    ReadVersion(f);
    shlokaid = ReadInteger(f);
    idbook = ReadInteger(f);
    name = ReadString(f);
    cite = ReadString(f);
    createdate = ReadDateTime(f);
    FWikiArtName = ReadString(f);
    comment = ReadString(f);
    idorder = ReadInteger(f);
    prior = ReadInteger(f);
    canexport = ReadInteger(f);
    deleted = ReadBoolean(f);
    isimport = ReadBoolean(f);
}

TBookmarkItem* TBookmarkRecords::Create() { return Create(QDateTimeToDateTime(QDateTime::currentDateTime())); }

TBookmarkItem* TBookmarkRecords::Create(double createdate) {
    auto item = std::make_unique<TBookmarkItem>();
    // Pre-increment makes the first uid 1 and leaves UIDCounter equal to the last uid handed out.
    item->uid = ++UIDCounter;
    item->createdate = createdate;
    TBookmarkItem* p = item.get();
    // m_owned keeps the object alive; bmks holds only a raw pointer to the same record.
    m_owned.push_back(std::move(item));
    bmks.push_back(p);
    return p;
}

void TBookmarkRecords::Remove(TBookmarkItem* item) {
    if (!item) return;
    // Erases every copy of the pointer from the live list; the object itself is not freed.
    bmks.erase(std::remove(bmks.begin(), bmks.end(), item), bmks.end());
    item->deleted = true;
}

void TBookmarkRecords::Revive(TBookmarkItem* item) {
    // Only a record marked deleted is re-added, so a live record never appears twice in bmks.
    if (!item || !item->deleted) return;
    item->deleted = false;
    bmks.push_back(item);
}

TBookmarkItem* TBookmarkRecords::FindBookmarkByUID(int uid) const {
    for (TBookmarkItem* b : bmks)
        if (b->uid == uid) return b;
    return nullptr;
}

}  // namespace velmar
