#pragma once

#include "common/errors.h"
#include "common/ole_date.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace velmar {

class TWikiSession;
class THttpClient;

// The wiki answered, but not with what was asked: an error element (such as
// "toomanyvalues", sent with status 200), an error status, an HTML page, or
// an answer that is cut off. A check that meets it has failed; it never
// means "no updates".
class EWikiAnswerError : public EVelmarError {
public:
    using EVelmarError::EVelmarError;
};

// One revision of a page.
struct TRevisionItem {
    QString user;             // author's user name
    TDateTime timestamp = 0;  // revision time, UTC (StrStampToNormal)
    QString content;          // wiki text, entities decoded; "" when not asked for
};

// One page of an answer.
struct TWikiApiPage {
    QList<TRevisionItem> revisions;  // in the answer's order
    QString title;                   // as the wiki writes it (normalised)
    int pageid = 0;
    int ns = 0;                      // namespace number
    bool missing = false;            // the page does not exist (or the title is invalid)

    // The revision with the latest time (the first of equal ones); null
    // without revisions. The queries ask for one revision per page.
    const TRevisionItem* GetNewestRevision() const;
};

// One answer (or the answers of several requests merged).
struct TWikAPIPages {
    QList<TWikiApiPage> pages;           // in the answer's order
    QHash<QString, QString> normalized;  // asked-for title -> the wiki's form, as the wiki reported it

    // The page for a title as the caller asked for it: by the wiki's own form,
    // by what the answer says the title became, or by the normalisation the
    // wiki applies ("_" as blank, first letter upper case, namespace names).
    const TWikiApiPage* FindPageByTitle(const QString& title) const;
};

// "2010-02-21T14:05:09Z" as a date-time (UTC kept, no zone shift); 0 when the
// text is not of that form.
TDateTime StrStampToNormal(const QString& stamp);

// A title in the form the wiki answers with: "_" as blank, blanks collapsed,
// first letter of the name upper case, the English names of the namespaces
// the program meets ("Template:", "Category:", "File:", ...) as the Russian
// wiki writes them ("Шаблон:", ...).
QString NormalizeTitle(const QString& title);

// Reads a query answer. Throws EWikiAnswerError for an error element, an
// answer that is not the API's, and a cut-off or unbalanced answer; a page
// or revision is never half-read.
TWikAPIPages ParseAPIXML(const QString& text);

// The most titles one query may carry (the wiki's limit for ordinary users).
inline constexpr int kMaxTitlesPerQuery = 50;

// Fetches one query for at most kMaxTitlesPerQuery titles on a per-call
// client of the session; rvprop is "timestamp|user" or
// "timestamp|user|content". Line ends become CR LF. Throws EHttpError when
// there is no answer and EWikiAnswerError for a status other than 200.
QString LoadXML(const TWikiSession& session, const QStringList& titles, const QString& rvprop);
// The same on a client of the caller's (a worker's own client); server as
// TWikiSession::server().
QString LoadXML(THttpClient& client, const QString& server, const QStringList& titles, const QString& rvprop);

// Any number of titles, in queries of at most kMaxTitlesPerQuery, merged.
// Fails as a whole when one query fails.
TWikAPIPages LoadPages(const TWikiSession& session, const QStringList& titles, const QString& rvprop);
TWikAPIPages LoadPages(THttpClient& client, const QString& server, const QStringList& titles, const QString& rvprop);

}  // namespace velmar
