#pragma once

#include "sync/task_info.h"

#include <QDateTime>

namespace velmar {

struct TSession;

// The session's background tasks that are no wiki work: the clean-up of old
// temporary pages (kind 9) and the backup copies of the bookmark tree.

// Queues the clean-up of temp/ (ClearTempPages with the age limit counted
// from now); it ends silently. False when there is no task manager.
bool QueueClearTempPages(TSession& session, const QDateTime& now = QDateTime::currentDateTime());

// A backup copy of the bookmark tree in temp/ as a task: the tree is
// serialized now, on the calling (UI) thread, and the file written by a
// worker; done gets the task (cont: the copy's path; errors and problem when
// it could not be written). Without a task manager the copy is written at
// once and done called with the outcome. False when nothing was done (the
// tree was not loaded).
bool QueueBookmarkBackup(TSession& session, TTaskDone done = {},
                         const QDateTime& now = QDateTime::currentDateTime());
// The copy after additions: QueueBookmarkBackup when autosavebmks is on.
bool QueueBookmarkBackupAfterAddition(TSession& session, TTaskDone done = {},
                                      const QDateTime& now = QDateTime::currentDateTime());

}  // namespace velmar
