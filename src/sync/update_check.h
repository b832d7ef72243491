#pragma once

#include "corpus/article.h"
#include "sync/wiki_api.h"

#include <QStringList>

#include <functional>
#include <vector>

namespace velmar {

class TWikiSession;

// Whether a user's revisions count (the session's editors list).
using TIsTrustedEditor = std::function<bool(const QString& user)>;

// The wiki titles that hold an article: its page, for a group-1 article its
// five section templates, and its corrections template, in the order the
// query sends them.
QStringList MakeTitleForCheck(const TZvSearchArticle& a);

// The article's page title as it is asked for and found.
QString ArticlePageTitle(const TZvSearchArticle& a);

// The corrections template as asked for ("Template:Исправления<book>.<name>").
QString CorrectionsTitle(const TZvSearchArticle& a);

// Revision dates closer than half a second are the same revision (the wiki
// gives whole seconds, stored dates are day fractions).
bool SameRevisionTime(TDateTime a, TDateTime b);

// The newest revision of a page when it is by a trusted editor, else null.
const TRevisionItem* TrustedNewestRevision(const TWikAPIPages& pages, const QString& title,
                                           const TIsTrustedEditor& trusted);

// Applies an answer without content to one article: sets articleNeedUpdate,
// the section flags, SomethingNeedsUpdate and updateversiondate where the
// newest revision of a page is by a trusted editor, differs from the stored
// date and is later than the article's baseline. Nothing else of the article
// changes: corrections stay until new ones are read from content.
void CheckForUpdatesFromPages(TZvSearchArticle& a, const TWikAPIPages& pages, const TIsTrustedEditor& trusted);

// Checks a list of articles with as few queries as the title limit allows
// (their titles joined, at most kMaxTitlesPerQuery a query) against the
// session's editors list. Throws as LoadPages does; then no article changed.
// Returns how many titles were asked for.
qsizetype CheckArticlesForUpdates(const TWikiSession& session, const std::vector<TZvSearchArticle*>& articles);

}  // namespace velmar
