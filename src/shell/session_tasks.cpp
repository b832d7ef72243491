/*
 * Builds the session's background jobs that are not wiki work and hands them to the task manager:
 * a temp-page clean-up, and bookmark backups whose tree is turned into bytes on the caller's
 * thread before a worker writes them.
 */
#include "shell/session_tasks.h"

#include "bookmarks/bookmark_xml.h"
#include "common/errors.h"
#include "shell/session.h"
#include "shell/temp_pages.h"
#include "sync/task_kinds.h"
#include "sync/task_manager.h"

namespace velmar {

bool QueueClearTempPages(TSession& session, const QDateTime& now) {
    if (!session.tasks) return false;
    TTaskInfoItem task;
    task.actid = TTaskType::TT_CLEAR_TEMP;
    task.folder = session.folders.temp();
    task.when = now;
    // The work reads folder and time from the task it runs, so it captures nothing from the
    // session.
    task.work = [](TTaskInfoItem& t, TTaskContext&) { ClearTempPages(t.folder, t.when); };
    return session.tasks->AddTask(std::move(task));
}

bool QueueBookmarkBackup(TSession& session, TTaskDone done, const QDateTime& now) {
    if (!session.bookmarksLoaded) return false;
    TThreadTask save;
    save.bytes = Tree2XMLBytes(session.bookmarks, nullptr, session.articleLookup);
    save.folder = session.folders.temp();
    save.when = now;
    // Falls through when there is no manager or AddTreeSave refuses, and the same bytes are then
    // written synchronously.
    if (session.tasks && session.tasks->AddTreeSave(save, done)) return true;
    // No manager (or a closed one): the copy is written here and now.
    TTaskInfoItem task = TreeSaveTask(save);
    TTaskContext context(nullptr, QString(), {});
    TTaskManager::RunWork(task, context, TreeSaveWork);
    if (done) done(task);
    return true;
}

bool QueueBookmarkBackupAfterAddition(TSession& session, TTaskDone done, const QDateTime& now) {
    return session.params.autosavebmks && QueueBookmarkBackup(session, std::move(done), now);
}

}  // namespace velmar
