#pragma once

#include "corpus/base_item.h"

#include <QString>

#include <deque>
#include <memory>
#include <vector>

namespace velmar {

struct TBookmarkNode;

// The record behind every bookmark node, contents node and collection item.
struct TBookmarkItem : public TBaseItemClass {
    QString FWikiArtName;  // encyclopedia title of the article, filled lazily
    int uid = 0;           // unique within one run, never stored
    int shlokaid = 0;      // article id; 0 for a folder, -1000 for the root folder
    int idbook = 0;        // book id; for a contents group node the group value
    QString name;
    QString cite;          // "group" marks a contents group node
    double createdate = 0;
    // A "created" text of the file that is not a date is kept as it was and
    // written back unchanged while createdate stays 0.
    QString createdText;
    QString comment;
    int idorder = 0;
    int prior = 1;
    int canexport = 1;
    bool deleted = false;
    bool isimport = false;
    TBookmarkNode* assigned = nullptr;  // the bookmark-tree node showing it; null when detached

    static constexpr qint16 kVersion = 1;
    qint16 GetVersion() const override { return kVersion; }
    // The byte-stream form: version word, shlokaid, idbook, name, cite,
    // createdate, FWikiArtName, comment, idorder, prior, canexport, deleted,
    // isimport. uid and the node are not stored; the version is read and
    // not used.
    void WriteByte(TStream& f) override;
    void ReadByte(TStream& f) override;
    bool IsFolder() const { return shlokaid == 0 || shlokaid == -1000; }
    bool IsSoderGroupNode() const { return cite == QLatin1String("group"); }
    int GetSoderGroupNodeValue() const { return idbook; }
    bool IsRootFolder() const { return shlokaid == -1000; }
    bool IsBookmark() const { return shlokaid > 0; }
    bool HasCiteOrComment() const { return !cite.isEmpty() || !comment.isEmpty(); }
};

// Owns every record of a run and hands out their ids. Records stay alive
// after their node is gone (views may still hold their uid).
class TBookmarkRecords {
public:
    // A new record: the next uid (the first is 1), created now, priority 1,
    // exported. It is appended to bmks.
    TBookmarkItem* Create();
    // The same with a given creation date (readers set it from the file, and
    // asking the clock for every record of a large file costs time).
    TBookmarkItem* Create(double createdate);
    // Detaches a record from the live list and marks it deleted. The record
    // itself stays alive for the whole run: a page may still link to its uid.
    void Remove(TBookmarkItem* item);
    // Puts a detached record back into the live list (a node that moves).
    void Revive(TBookmarkItem* item);
    // The first live record with this uid, or null.
    TBookmarkItem* FindBookmarkByUID(int uid) const;

    std::vector<TBookmarkItem*> bmks;  // live records in creation order
    int UIDCounter = 0;

private:
    std::deque<std::unique_ptr<TBookmarkItem>> m_owned;
};

}  // namespace velmar
