#pragma once

#include "sync/page_creation.h"

#include <QString>
#include <QStringList>

#include <mutex>

namespace velmar {

class THttpClient;
class TWikiSession;

// "Синонимы": redirect pages from several titles to one article.
struct TSynonymsPlan {
    QString target;      // the article the redirects point to (trimmed)
    QStringList titles;  // the titles to write, each once, in the order given
    QStringList skipped; // titles left out, each with the reason
    QString problem;     // why nothing can be written (a blank or invalid target); "" when fine
};

// The redirects to write: titles trimmed; blank ones, repeats (as the wiki
// reads titles: "_" as blank, first letter upper case) and the target itself
// left out; a title the wiki cannot take is skipped with its reason. A blank
// target refuses the whole run.
TSynonymsPlan PlanSynonyms(const QString& target, const QStringList& titles);

// The text of a redirect page.
QString RedirectText(const QString& target);

// Where the page title redirects to, as the wiki resolves it ("" when the
// page is no redirect or does not exist). Throws EHttpError when there is no
// answer and EWikiAnswerError for an answer that is not the API's.
QString RedirectTargetOf(THttpClient& client, const QString& server, const QString& title);

struct TRedirectCreation : TPageCreation {
    bool pointsToTarget = false;  // read back afterwards: the page redirects to the target
};

// One redirect on a worker thread: the page is created only when missing
// (CreateWikiPageIfMissing) and read back afterwards. A page written now
// that does not resolve to the target is a failure; an existing page is
// left as it is and reported with where it points.
TRedirectCreation CreateRedirect(THttpClient& client, const QString& server, const QString& account,
                                 const QString& title, const QString& target, const TEditFormOptions& options = {});
TRedirectCreation CreateRedirect(const TWikiSession& session, const QString& title, const QString& target,
                                 const TEditFormOptions& options = {});

// The redirects of one "Синонимы" run, written side by side with the
// session's cookies. Two edit forms fetched at once from a session that has
// no edit token yet each make a different one, and the wiki then refuses one
// of the edits as a lost session: so the token is made once, before the
// first form is fetched. Create may be called from several threads.
class TRedirectBatch {
public:
    TRedirectBatch(const TWikiSession& session, QString target, TEditFormOptions options = {});
    TRedirectCreation Create(const QString& title);
    QString target() const { return m_target; }

private:
    const TWikiSession& m_session;
    const QString m_target;
    const TEditFormOptions m_options;
    std::once_flag m_tokenReady;
};

}  // namespace velmar
