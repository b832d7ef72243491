#pragma once

#include "platform/http_client.h"
#include "settings/wiki_account.h"
#include "sync/server_watch.h"
#include "sync/task_manager.h"

#include <QString>
#include <QStringList>

namespace velmar {

struct TSession;

// Starts the session's encyclopedia connection: the wiki session on the
// settings' server with the account and proxy read from settings.ini (no
// account: it reads anonymously), the task manager (its results arrive
// on the calling thread, the UI thread) and, with startWatch, the server watch,
// whose indicator callback runs on the watch thread.
void StartWikiConnection(TSession& session, TConnectCheckThread::TIndicator indicator, bool startWatch = true);

// The proxy the account's settings ask for.
THttpProxy ProxyOf(const TWikiAccount& account);

// A new account and proxy (the account window's OK): the session copy and
// the wiki session take them; the next login uses them.
void ApplyAccount(TSession& session, const TWikiAccount& account);

// Tries a login with an account on a session of its own (the account
// window's "Подключиться"); true when the wiki accepts it. Never throws.
bool TryAccountLogin(const QString& server, const TWikiAccount& account);

// At shutdown: results still to come are dropped, the watch ends.
void StopWikiConnection(TSession& session);

// True while the server answers (editorsloaded); false without a connection.
bool WikiReachable(const TSession& session);

// Queues a check (TT_CHECK_ARTICLE) or a download (TT_LOAD_ARTICLE) of one
// article: its titles are taken now. False when there is no such article, no
// connection, or the manager is closed.
bool QueueArticleTask(TSession& session, TTaskType kind, int id);

// What a finished task did, for the window.
struct TTaskOutcome {
    int id = 0;
    TTaskType kind = TTaskType::TT_CHECK_ARTICLE;
    bool failed = false;       // the query failed, or the download was refused
    QString problem;           // why
    bool newVersion = false;   // a check found a newer trusted revision (SomethingNeedsUpdate)
    QStringList changed;       // a download replaced these parts (the views are to be reloaded)
};

// Applies a finished task to the session on the UI thread: a check sets the
// article's need-update flags; a download takes the answer into the stored
// article, the word index and the book's cache file only when it is wholly
// usable (ApplyDownloadedPages). Never throws.
TTaskOutcome ApplyTaskResult(TSession& session, TTaskInfoItem& task);

// Fetches the article's page scans that are not on disk yet into
// images/scans/<book>/ (LoadScans). Returns the names that could not be
// fetched. Runs on the caller's thread; the network is asked only for
// missing files.
QStringList LoadScans(const TSession& session, int id);

}  // namespace velmar
