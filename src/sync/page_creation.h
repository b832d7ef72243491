#pragma once

#include "sync/edit_form.h"

#include <QString>

namespace velmar {

class THttpClient;
class TWikiSession;

// Creating a page from the program (a new article from a template, a
// redirect): written only when the wiki has no page of that title, never
// over an existing one.
struct TPageCreation {
    bool ok = false;       // the page is there: written now, or it existed
    bool existed = false;  // it existed; nothing was written
    QString problem;       // why not, when !ok
};

// On a worker thread: needs the session logged in with an account; asks the
// wiki whether title exists (an answer that cannot be read writes nothing),
// and only for a missing page writes text through the edit form with a
// per-call client carrying the session's cookies.
TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, const QString& title, const QString& text,
                                      const TEditFormOptions& options = {});
// The same through client, which carries a copy of the session's cookies
// (a task's own client).
TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, THttpClient& client, const QString& title,
                                      const QString& text, const TEditFormOptions& options = {});

}  // namespace velmar
