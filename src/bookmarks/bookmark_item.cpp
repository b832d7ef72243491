#include "bookmarks/bookmark_item.h"

#include "common/ole_date.h"

#include <QDateTime>

#include <algorithm>

namespace velmar {

TBookmarkItem* TBookmarkRecords::Create() { return Create(QDateTimeToDateTime(QDateTime::currentDateTime())); }

TBookmarkItem* TBookmarkRecords::Create(double createdate) {
    auto item = std::make_unique<TBookmarkItem>();
    item->uid = ++UIDCounter;
    item->createdate = createdate;
    TBookmarkItem* p = item.get();
    m_owned.push_back(std::move(item));
    bmks.push_back(p);
    return p;
}

void TBookmarkRecords::Remove(TBookmarkItem* item) {
    if (!item) return;
    bmks.erase(std::remove(bmks.begin(), bmks.end(), item), bmks.end());
    item->deleted = true;
}

void TBookmarkRecords::Revive(TBookmarkItem* item) {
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
