#pragma once

#include "common/ole_date.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmar {

// Copies of the bookmark file zvsearch.xml:
// - start-up copy: reservedata/ + "zvsearch_" + DateTimeToFileName + ".xml";
// - backup copy:   temp/ + "zvsearch_" + BackupCopyStamp + ".xml" (periodic and
//   after additions), trimmed at exit to the newest savelastNfiles;
// - error copy:    program folder + "zvsearch_errors_" + DateTimeToFileName + ".xml"
//   when the file failed to load.

QString StartupCopyName(const QDateTime& when);  // file name only
QString ErrorCopyName(const QDateTime& when);    // file name only

// The backup copies' own stamp: the date-time text with every ":" turned
// into "##" and every "." into "#" (10#12#2026 14##30##15).
QString BackupCopyStamp(const QDateTime& when);

// The full path of a new backup copy in tempFolder (ending in "/"): while a
// file of that name exists, "_" is appended before ".xml".
QString BackupCopyPath(const QString& tempFolder, const QDateTime& when);

// The moment in a backup copy's name (a bare file name or a path): the
// prefix "zvsearch_" and ".xml" dropped, every "_" deleted, "##" back to ":"
// and "#" back to ".". Empty when the rest is not a date-time.
std::optional<TDateTime> FileName2DateTime(const QString& fileName);

// True for backup copy names only: start-up and error copies, whose stamps
// do not convert, are not backup copies.
bool FileNameIsAutosave(const QString& fileName);

// The exit clean-up of tempFolder: keeps the newest `keep` backup copies
// among its *.xml files and deletes the older ones; other files, .xml or not,
// are never touched. A negative keep counts as 0. Failed deletions are
// ignored. Returns the names deleted.
QStringList CleanupBackupCopies(const QString& tempFolder, int keep);

}  // namespace velmar
