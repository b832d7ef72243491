#pragma once

#include "sync/task_info.h"

namespace velmar {

// The work of the standard task kinds, run by a worker of TTaskManager with
// the task's own client. Each reads the task's inputs and writes its results
// into it; a failure sets errors and problem (or throws).

// Kinds 0 and 2: the pages of titles, with their content for a download.
void ArticlePagesWork(TTaskInfoItem& task, TTaskContext& context);
// Kind 4: the page titl with the text cont, written only when the wiki has no
// such page (needs a session logged in with an account).
void PageCreationWork(TTaskInfoItem& task, TTaskContext& context);
// Kind 6: the sets named in names (bookid -1) or the one in cont, each
// fetched into folder; fetched and failures list what became of each.
void BookmarkSetsWork(TTaskInfoItem& task, TTaskContext& context);
// Kinds 7 and 10: the list page of the bookmark sets into cont.
void BookmarkListWork(TTaskInfoItem& task, TTaskContext& context);
// A tree save: bytes written atomically to fname, or as a new backup copy in
// folder (BackupCopyPath naming); cont becomes the path written.
void TreeSaveWork(TTaskInfoItem& task, TTaskContext& context);
// The task record of a tree save (its work is TreeSaveWork).
TTaskInfoItem TreeSaveTask(const TThreadTask& save);

}  // namespace velmar
