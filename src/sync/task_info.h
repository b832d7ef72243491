#pragma once

#include "sync/wiki_api.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmar {

class THttpClient;
class TWikiSession;
class TTaskContext;

// The kinds of background task; the numbers are stored in actid.
enum class TTaskType {
    TT_LOAD_ARTICLE = 0,        // download an article's pages with their content
    TT_LOAD_RECENTCHANGES = 1,  // not queued by any command
    TT_CHECK_ARTICLE = 2,       // check an article: dates and authors only
    TT_SAVE_ARTICLE = 3,        // not queued by any command
    TT_SAVE_ARTICLE_2 = 4,      // write a wiki page (page creation, upload, rename)
    TT_NONE = 5,                // no wiki work (the tree saves)
    TT_LOAD_BOOKMARKS = 6,      // download bookmark set files into selfdata/
    TT_LOAD_BOOKMARKLIST = 7,   // fetch the list of bookmark sets
    TT_SAVE_MEDIA = 8,          // not queued by any command
    TT_CLEAR_TEMP = 9,          // delete old temporary pages
    TT_CHECK_BOOKMARKLIST = 10, // fetch the list of bookmark sets quietly
};

struct TTaskInfoItem;

// A task's work, on a worker thread. It reads the task's inputs and writes
// its results into the task; it may throw (the manager turns that into
// errors). It must not touch anything the UI thread owns.
using TTaskWork = std::function<void(TTaskInfoItem& task, TTaskContext& context)>;
// A handler of a finished task, on the thread that made the manager.
using TTaskDone = std::function<void(TTaskInfoItem& task)>;

// One task: what the command asked for, copied when it is queued (values
// only: no pointer to an article record or a tree node crosses threads),
// then what the worker found.
struct TTaskInfoItem {
    TTaskType actid = TTaskType::TT_NONE;
    QString cont;   // input text (page text, a set's file name) or, after the run, the fetched text
    QString titl;   // page title (kind 4)
    int sid = 0;    // the article the task is about (kinds 0, 2)
    int bookid = 0; // kind 6: -1 = the sets named in names, otherwise the one set named in cont
    bool needtonotify = false;  // kinds 7, 10: set by the result handling when new sets exist
    bool errors = false;        // set when the work failed (or threw)
    QString problem;            // why, in words

    QStringList titles;  // kinds 0, 2: the article's wiki titles (MakeTitleForCheck)
    TWikAPIPages pages;  // kinds 0, 2: the answer, parsed

    QStringList names;     // kind 6 with bookid -1: the sets' file names
    int nodeUid = 0;       // kind 6 single set: the uid of the node it goes under (0: where additions go)
    QStringList fetched;   // kind 6: the sets written into folder
    QStringList failures;  // kind 6: "name: reason" for each set that was not

    // Folder the work writes into or cleans: selfdata/ (kind 6), temp/ (kind
    // 9, a backup copy); when: the moment of a backup's name or kind 9's age limit.
    QString folder;
    QDateTime when;

    // A tree save (TThreadTask): the serialized tree, written to fname, or
    // as a new backup copy in folder when fname is empty; cont is then the
    // path written.
    bool treeSave = false;
    QByteArray bytes;
    QString fname;

    // This task's own work (replacing the kind's registered one) and its own
    // handler, run after the manager's OnTermination.
    TTaskWork work;
    TTaskDone done;
};

// The saving of the bookmark tree as a task: the tree is serialized on the
// UI thread (bytes) and written by a worker, to fname or, when fname is
// empty, as a backup copy in folder named after when.
struct TThreadTask {
    QByteArray bytes;
    QString fname;
    QString folder;
    QDateTime when = QDateTime::currentDateTime();
};

// What a worker gets besides the task: the server's address and, made on
// first use, an HTTP client of the task's own (a copy of the session's
// cookies and its proxy; at most 10 redirects).
class TTaskContext {
public:
    using TClientFactory = std::function<std::unique_ptr<THttpClient>()>;
    TTaskContext(const TWikiSession* session, QString server, TClientFactory clients);
    ~TTaskContext();
    TTaskContext(const TTaskContext&) = delete;
    TTaskContext& operator=(const TTaskContext&) = delete;

    THttpClient& client();
    const QString& server() const { return m_server; }
    // Null for a manager made without a session.
    const TWikiSession* session() const { return m_session; }

private:
    const TWikiSession* m_session;
    QString m_server;
    TClientFactory m_clients;
    std::unique_ptr<THttpClient> m_client;
};

}  // namespace velmar
