/*
 * Owns the session's link to the wiki: StartWikiConnection builds the wiki session, then the task
 * manager, server watch and bot, and StopWikiConnection stops them. Tasks are queued with titles
 * taken at once. ApplyTaskResult later writes their answers into the corpus, reindexing only when
 * an index file is on disk, and catches library and standard exceptions into the outcome.
 */
#include "shell/wiki_connection.h"

#include "search/reindex.h"
#include "shell/session.h"
#include "sync/article_download.h"
#include "sync/bot.h"
#include "sync/curl_http_client.h"
#include "sync/update_check.h"
#include "sync/wiki_files.h"
#include "sync/wiki_session.h"

#include <QFileInfo>

namespace velmar {

void StartWikiConnection(TSession& session, TConnectCheckThread::TIndicator indicator, bool startWatch) {
    // Earlier objects are stopped and reset before the wiki session is replaced, since the task
    // manager and watch are constructed from *session.wiki.
    StopWikiConnection(session);
    session.bot.reset();
    session.tasks.reset();
    session.watch.reset();
    QString server = session.params.WikiServer.trimmed();
    while (server.endsWith(u'/')) server.chop(1);
    session.wiki = std::make_unique<TWikiSession>(server, std::make_unique<TCurlHttpClient>());
    session.wiki->SetProxy(ProxyOf(session.account));
    session.wiki->SetAccount(session.account.login.trimmed(), session.account.passw);
    session.tasks = std::make_unique<TTaskManager>(*session.wiki);
    session.watch = std::make_unique<TConnectCheckThread>(*session.wiki, std::move(indicator));
    session.bot = std::make_unique<TBotClass>(server, std::make_unique<TCurlHttpClient>());
    session.bot->ReadBotParams(session.account);
    session.bot->SetExtraSecrets({session.layout.buttonaccesscode});
    // Without startWatch the watch exists but is not running.
    if (startWatch) session.watch->Start();
}

THttpProxy ProxyOf(const TWikiAccount& a) {
    return THttpProxy{a.effectiveProxyServer(), a.effectiveProxyPort(), a.effectiveProxyUser(),
                      a.effectiveProxyPassword()};
}

void ApplyAccount(TSession& session, const TWikiAccount& account) {
    session.account = account;
    // Without a connection only the session copy changes; StartWikiConnection reads it later.
    if (!session.wiki) return;
    session.wiki->SetProxy(ProxyOf(account));
    session.wiki->SetAccount(account.login.trimmed(), account.passw);
}

bool TryAccountLogin(const QString& server, const TWikiAccount& account) {
    // An empty login fails at once, with no request sent.
    if (account.login.trimmed().isEmpty()) return false;
    try {
        QString address = server.trimmed();
        while (address.endsWith(u'/')) address.chop(1);
        // A throwaway session leaves the live connection and its account untouched.
        TWikiSession trial(address, std::make_unique<TCurlHttpClient>());
        trial.SetProxy(ProxyOf(account));
        trial.SetAccount(account.login.trimmed(), account.passw);
        return trial.LoginToVelmarWiki();
    } catch (...) {
        return false;
    }
}

void StopWikiConnection(TSession& session) {
    // Each part is only stopped, not destroyed, and any of them may be missing.
    if (session.bot) session.bot->Stop();
    if (session.tasks) session.tasks->Close();
    if (session.watch) session.watch->Stop();
}

bool WikiReachable(const TSession& session) { return session.wiki && session.wiki->editorsloaded(); }

bool QueueArticleTask(TSession& session, TTaskType kind, int id) {
    if (!session.tasks || !session.wiki) return false;
    const TZvSearchArticle* a = session.corpus->GetArticleByID(id);
    if (!a) return false;
    TTaskInfoItem t;
    t.actid = kind;
    t.sid = id;
    // The titles are fixed here, so the task asks for the pages as the article named them when
    // queued.
    t.titles = MakeTitleForCheck(*a);
    return session.tasks->AddTask(std::move(t));
}

TTaskOutcome ApplyTaskResult(TSession& session, TTaskInfoItem& task) {
    TTaskOutcome out;
    out.id = task.sid;
    out.kind = task.actid;
    if (task.errors) {
        out.failed = true;
        out.problem = task.problem;
        return out;
    }
    // The article is looked up again by id because it may have left the corpus while the task ran.
    TZvSearchArticle* a = session.corpus->GetArticleByID(task.sid);
    if (!a || !session.wiki) {
        out.failed = true;
        out.problem = QStringLiteral("the article is gone");
        return out;
    }
    const TWikiSession& wiki = *session.wiki;
    const auto trusted = [&wiki](const QString& user) { return wiki.IsTrustedEditor(user); };
    try {
        if (task.actid == TTaskType::TT_CHECK_ARTICLE) {
            CheckForUpdatesFromPages(*a, task.pages, trusted);
            out.newVersion = a->SomethingNeedsUpdate;
            return out;
        }
        // Only with an index loaded from disk are the new words stored in it.
        TReindexArticle reindex;
        // Without data/idx/main.dat reindex stays empty, and ApplyDownloadedPages then skips
        // reindexing.
        if (QFileInfo::exists(session.folders.idx() + QStringLiteral("main.dat")))
            reindex = [&session](TZvSearchArticle& art) { ReindexArticle(session.WordIndex, art, true); };
        const TDownloadResult r = ApplyDownloadedPages(*session.corpus, *a, task.pages, trusted, reindex);
        out.failed = !r.ok;
        out.problem = r.problem;
        out.changed = r.changed;
    } catch (const EVelmarError& e) {
        out.failed = true;
        out.problem = e.message();
    } catch (const std::exception& e) {
        out.failed = true;
        out.problem = QString::fromLocal8Bit(e.what());
    }
    return out;
}

QStringList LoadScans(const TSession& session, int id) {
    QStringList failed;
    if (!session.wiki) return failed;
    const TZvSearchArticle* a = session.corpus->GetArticleByID(id);
    if (!a) return failed;
    // Scans live per book: book 3's "p1.jpg" is sought as scans()+"3/p1.jpg" and fetched only when
    // absent.
    const QString folder = QString::number(a->id_book);
    for (const QString& name : a->scans) {
        if (QFileInfo::exists(session.folders.scans() + folder + u'/' + name)) continue;
        if (!GetImageFromWiki(*session.wiki, session.folders.scans(), folder, name)) failed << name;
    }
    return failed;
}

}  // namespace velmar
