#pragma once

#include "common/ole_date.h"
#include "platform/http_client.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace velmar {

class TArticleLookup;
class TBookmarkTree;
struct TBookmarkNode;

// Ready-made bookmark sets that editors publish on the encyclopedia server:
// the list page "/listxml.php", the status of each set on this computer, the
// download into selfdata/ and the import into the bookmark tree.

// One set of the list: its file name, description, author and date
// (YYYYMMDDHHMMSS).
struct TZaklInfo {
    QString xml;
    QString descr;
    QString autor;
    QString dt;
};

// dt read by positions (year 1-4, month 5-6, day 7-8, hour 9-10, minute
// 11-12, second 13-14) as a local date-time; invalid when it is not one.
QDateTime MysqlDateToDateTime(const QString& dt);

// The sets of the list page in their order: each between "<!-- begin file -->"
// and "<!-- end file -->", a field only when its begin marker lies inside the
// set. Text without sets gives none.
std::vector<TZaklInfo> ParseBookmarkSetList(const QString& text);

// True when the set's file is in the user-data folder (the date is not
// consulted).
bool CheckWikiBookmarkCollections(const QString& selfdata, const QString& fileName, const QDateTime& date);

// The status byte of a row: 0 not on this computer, 1 on it, 2 a newer
// version; 10 more while the row is selected for download.
enum : quint8 { kSetNotLoaded = 0, kSetLoaded = 1, kSetNewer = 2, kSetSelected = 10 };

// zakls and sels: the list as last read, a status byte per set.
class TBookmarkSets {
public:
    std::vector<TZaklInfo> zakls;
    std::vector<quint8> sels;

    // Takes a list page: the sets, their status by the files in selfdata, and
    // the order (sets not on this computer first, newer first within each).
    // Returns the number not on this computer (needtonotify when above 0).
    int ReadList(const QString& text, const QString& selfdata);
    // Space in the grid: the row's selection toggles.
    void Toggle(int row);
    // "Выделить новые": every row not on this computer (or newer) is selected.
    void SelectNew();
    bool AnySelected() const;
    std::vector<int> SelectedRows() const;
    // The grid's status cell: "не загружен" or "загружен".
    QString StatusText(int row) const;
    // Every row unselected, keeping its status.
    void ClearSelection();
    // A set imported: its row on this computer and not selected.
    void MarkLoaded(const QString& xml);
};

// selfdata/bcolls.txt: a file name and a date-time per two lines. An entry
// whose date does not convert, and an odd last line, are skipped.
struct TWikiBookmarkCollection {
    QString fname;
    TDateTime fdate = 0;
};
std::vector<TWikiBookmarkCollection> LoadWikiBookmarkCollections(const QString& fileName);

// GETs server + "/listxml.php" (UTF-8). False, with the reason, on any failure.
bool FetchBookmarkSetList(THttpClient& client, const QString& server, QString& text, QString* problem = nullptr);

// Fetches the set's file from the wiki into selfdata + name. A name that is
// not a single path component is refused; only a whole answer that is a
// well-formed XML document replaces the file, so a failed or damaged
// download leaves an existing set as it was.
bool DownloadBookmarkSet(THttpClient& client, const QString& server, const QString& selfdata, const QString& name,
                         QString* problem = nullptr);

// The import category named name: the folder of that name where additions
// without a node go (the children of the root folder when it is used, else
// the top level), first match; null when none.
TBookmarkNode* FindImportCategory(const TBookmarkTree& tree, const QString& name);

// Reads a downloaded set and adds its items under parent. The file is read
// into a detached tree first, so a damaged file adds nothing (EConvertError
// or EFileError). markImport sets isimport on an added top folder (the
// single set dropped on the tree). Returns the number of nodes added.
int ImportBookmarkSet(TBookmarkTree& tree, const QString& file, TBookmarkNode* parent, const TArticleLookup& articles,
                      bool markImport);

}  // namespace velmar
