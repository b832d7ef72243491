#pragma once

#include "common/ole_date.h"
#include "platform/http_client.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace velmar {

using TFormFields = QList<QPair<QString, QString>>;

// The value of a hidden field of a form page: the element that names the
// field, its value attribute with character references decoded; "" when the
// field or its value is missing.
QString ValueFromXMLTag(const QString& fieldName, const QString& page);

// GetValueFromTag: the value of a hidden field like ValueFromXMLTag; when
// the field's name does not occur in the page at all, "Не обнаружен параметр "
// + fieldName is appended to missing (when given) and the value is "".
QString GetValueFromTag(const QString& fieldName, const QString& page, QStringList* missing = nullptr);

// The title a page name stands for, as the wiki reads it from a request:
// its escapes ("%22", "%26") decoded, any other "%" kept.
QString TitleOfPageName(const QString& pageName);

// Every hidden input of the wiki's edit form (the form "editform", the whole
// page when there is none), in page order, values decoded.
TFormFields HiddenFormFields(const QString& page);

// The fields of the edit submit, in the order they are sent: the named ones
// first, the text as wpTextbox1, every other hidden field of the form as the
// form had it, and wpUltimateParam last (the wiki takes a form without it
// for a cut-off one and shows a preview instead of saving).
TFormFields BuildEditSubmitFields(const QString& formPage, const QString& text);

struct TEditFormOptions {
    int maxTries = 3;
    // Pause before try n + 1 (n = 1, 2): n times this.
    std::chrono::milliseconds pauseStep{1000};
    // Waits between tries; null sleeps the thread.
    std::function<void(std::chrono::milliseconds)> pause;
    // Changes the submit before it is sent (tests build rejected edits with it).
    std::function<void(TFormFields&)> tamper;
    // The edit summary (wpSummary).
    QString summary;
    // Sees each edit form fetched, before its submit is built (on the
    // writer's thread).
    std::function<void(const QString& formPage)> inspectForm;

    // The pause before try `attempt` (none before the first).
    void PauseBefore(int attempt) const;
};

struct TEditResult {
    bool ok = false;
    QString problem;            // why not, when !ok (never a password or a cookie)
    int tries = 0;              // requests of the form made
    QString user;               // author of the page's newest revision after the submit
    TDateTime revisionTime = 0; // its time
    // Every try ended before the wiki answered the submit (no form, no
    // answer, a server error): the wiki did not refuse the edit itself.
    bool gaveUp = false;
};

// Writes text to page pageName through the wiki's edit form, on the calling
// thread (a worker's: it blocks for the requests and the pauses). The client
// must carry the account's login cookies. A form that cannot be fetched, or
// a submit that gets no answer or a server error, is tried again, at most
// maxTries times in all, with growing pauses. The edit counts only when the
// submit is answered with a redirect to the page AND the page's newest
// revision is by account; any other answer (a preview, a warning, a lost
// session, an edit saved under another name) is a failure with its reason.
TEditResult WriteWikiPage(THttpClient& client, const QString& server, const QString& pageName, const QString& text,
                          const QString& account, const TEditFormOptions& options = {});

}  // namespace velmar
