#pragma once

#include "sync/edit_form.h"

#include <QString>
#include <QStringList>

namespace velmar {

class THttpClient;
class TWikiSession;

// Creating a page from the program (a new article from a template, a
// redirect): written only when the wiki has no page of that title, never
// over an existing one.
struct TPageCreation {
    bool ok = false;       // the page is there: written now, or it existed
    bool existed = false;  // it existed; nothing was written
    QString problem;       // why not, when !ok (never a password or a cookie)
    QStringList warnings;  // "Не обнаружен параметр …" for fields the edit form lacked
    int posts = 0;         // edit submits sent
};

// The summary of the pages the program creates.
inline const QString kBotSummary = QStringLiteral("Создал бот");

// Why title cannot name a new page, "" when it can: blank, too long, or
// with a character the wiki does not allow in titles ("#" starts a section
// link, "<>[]|{}", control characters) or a "%" escape ("%41"), all of which
// the wiki would read as a different page or refuse.
QString CheckNewPageTitle(const QString& title);

// The title as it goes into a request: blanks as "_", then percent-encoded
// ("A & B" is requested as "A_%26_B").
QString WikiTitleForRequest(const QString& title);

// On a worker thread, with a client that carries an account's login
// cookies: asks the wiki whether title exists and writes text through the
// edit form only when the answer says the page is missing. An answer that
// cannot be read, an API error, or a form without an edit token sends no
// submit. A submit that got no answer is tried again (options.maxTries in
// all) only after the page is again confirmed missing; when it turns out
// the earlier submit was saved by account, that counts as written. The page
// counts as written only when its newest revision is by account.
TPageCreation CreateWikiPageIfMissing(THttpClient& client, const QString& server, const QString& account,
                                      const QString& title, const QString& text, const TEditFormOptions& options = {});

// The same with a per-call client carrying the session's cookies; needs the
// session logged in with an account.
TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, const QString& title, const QString& text,
                                      const TEditFormOptions& options = {});
// The same through client, which carries a copy of the session's cookies
// (a task's own client).
TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, THttpClient& client, const QString& title,
                                      const QString& text, const TEditFormOptions& options = {});

}  // namespace velmar
