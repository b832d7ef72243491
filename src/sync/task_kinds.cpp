/*
 * The worker functions of the standard task kinds that TTaskManager registers. Each reads its
 * inputs from the task record and writes its results back into it. The HTTP client comes from the
 * context, which makes it on first use.
 */
#include "sync/task_kinds.h"

#include "bookmarks/bookmark_file.h"
#include "common/errors.h"
#include "common/text_file.h"
#include "platform/http_client.h"
#include "sync/bookmark_sets.h"
#include "sync/page_creation.h"
#include "sync/wiki_session.h"

namespace velmar {

void ArticlePagesWork(TTaskInfoItem& task, TTaskContext& context) {
    // The pages are cleared first, so if LoadPages throws the task holds no pages from an earlier
    // run.
    task.pages = {};
    // Only a download (kind 0) asks for content; a check (kind 2) gets timestamps and users.
    const QString rvprop = task.actid == TTaskType::TT_LOAD_ARTICLE ? QStringLiteral("timestamp|user|content")
                                                                     : QStringLiteral("timestamp|user");
    task.pages = LoadPages(context.client(), context.server(), task.titles, rvprop);
}

void PageCreationWork(TTaskInfoItem& task, TTaskContext& context) {
    // A manager made without a session has no account, so the task fails; RunWork records the
    // throw as the task's error.
    if (!context.session()) throw EHttpError(QStringLiteral("нет входа в энциклопедию"));
    const TPageCreation r = CreateWikiPageIfMissing(*context.session(), context.client(), task.titl, task.cont);
    task.errors = !r.ok;
    task.problem = r.problem;
}

void BookmarkSetsWork(TTaskInfoItem& task, TTaskContext& context) {
    // A bookid below 0 selects the name list; any other value fetches the single set named in
    // cont.
    const QStringList names = task.bookid < 0 ? task.names : QStringList{task.cont};
    task.fetched.clear();
    task.failures.clear();
    for (const QString& name : names) {
        QString problem;
        bool ok = false;
        try {
            ok = DownloadBookmarkSet(context.client(), context.server(), task.folder, name, &problem);
        } catch (const EVelmarError& e) {
            // A throw for one set is recorded as that set's failure, and the loop goes on to the
            // next.
            problem = e.message();
        }
        if (ok)
            task.fetched << name;
        else
            task.failures << name + QStringLiteral(": ") + problem;
    }
    // Example: with sets a and b where b fails, fetched is ["a"], errors is true and problem is
    // "b: reason".
    task.errors = !task.failures.isEmpty();
    task.problem = task.failures.join(u'\n');
}

void BookmarkListWork(TTaskInfoItem& task, TTaskContext& context) {
    task.needtonotify = false;
    QString text, problem;
    if (!FetchBookmarkSetList(context.client(), context.server(), text, &problem)) {
        // cont is cleared on failure, so no input text is left that a handler could take for the
        // list.
        task.cont.clear();
        task.errors = true;
        task.problem = problem;
        return;
    }
    task.cont = text;
}

TTaskInfoItem TreeSaveTask(const TThreadTask& save) {
    TTaskInfoItem task;
    task.actid = TTaskType::TT_NONE;
    task.treeSave = true;
    task.bytes = save.bytes;
    task.fname = save.fname;
    task.folder = save.folder;
    task.when = save.when;
    return task;
}

void TreeSaveWork(TTaskInfoItem& task, TTaskContext&) {
    // An empty fname selects a backup copy in folder, named after when.
    if (task.fname.isEmpty()) {
        task.cont = WriteBackupBytes(task.bytes, task.folder, task.when);
    } else {
        writeFileAtomically(task.fname, task.bytes);
        task.cont = task.fname;
    }
}

}  // namespace velmar
