#pragma once

#include "corpus/article.h"
#include "sync/edit_form.h"

#include <QString>

#include <functional>

namespace velmar {

class TCorpus;
class TWikiSession;

// The wiki pages of an article, made from its record. A group-1 article
// (a verse of the canon) has two pages: the text page (named after
// wikititle) with the verse, and the main page (book and verse) that
// includes it with its sections between navigation templates. Other
// articles have one page. Line ends are CR LF.

// The prefix that a book's scan file names start with ("Zov012.gif" is page
// 012 of book 1); "" for books without a fixed prefix.
QString ScanPrefixForBook(qint32 idBook);

// The page number shown for a scan file: the name without the book's prefix
// and without ".gif" / ".jpg". A book without a prefix takes the digits at
// the end of the name (the whole name when there are none).
QString ScanPageNumber(qint32 idBook, const QString& fileName);

// Resolves the target of an internal link written in id form: "[[#12#"
// names encyclopedia title 12, "[[#artid5#" names article 5. Returns the
// page name, or a null string when the id is unknown (the link then stays
// as it is).
using TWikiLinkLookup = std::function<QString(const QString& id)>;

// The lookup against a corpus: titles from its index articles (artlist),
// articles by their wiki page name.
TWikiLinkLookup CorpusLinkLookup(const TCorpus& corpus);

// Navigation within the article's book: the wiki name of the article just
// before (after) it in id_order, "" when there is none. Orders from
// 10000000 up are never a next article.
QString GetPreviousArticleTitle(const TZvSearchArticle& a, const TCorpus& corpus);
QString GetNextArticleTitle(const TZvSearchArticle& a, const TCorpus& corpus);
QString GetWikiOglavlenieTitle(const TZvSearchArticle& a);
// "{{BookPostEdit|previous|contents|next}}" ("LetterPostEdit" in a letter book).
QString GetNavigPaneForWiki(const TZvSearchArticle& a, const TCorpus& corpus);

// The text page of the article. "%" is sent as it is: the edit form takes
// the text literally, so "50%" stays "50%".
QString ConvertArticleToWiki(const TZvSearchArticle& a, const TCorpus& corpus, const TWikiLinkLookup& lookup);
QString ConvertArticleToWiki(const TZvSearchArticle& a, const TCorpus& corpus);

// The main page of a group-1 article.
QString CreateShlokaMainPage(const TZvSearchArticle& a, const TCorpus& corpus);

// A numbered list of every page of the article's book, in id_order.
QString GenerateContentsForBook(const TZvSearchArticle& a, const TCorpus& corpus);

// What an upload writes: with textPage the text page, else the main page; a
// group-6 article is its text between two navigation panes.
QString ArticleWikiText(const TZvSearchArticle& a, const TCorpus& corpus, bool textPage);

// One upload of an article, made on the thread that owns the corpus and
// carried out on any thread: the page, its text, and the title that the
// check after the write asks for.
struct TUploadJob {
    qint32 articleId = 0;
    QString pageName;    // GetWikiArticleName; "" when the article has none
    QString text;
    QString checkTitle;  // the article's own page, as the update check asks for it
};

// What one upload of an article did.
struct TUploadResult {
    bool ok = false;        // the page was written under the account
    QString problem;        // why not, when !ok
    QString pageName;       // the page written
    QString text;           // the text sent
    TEditResult edit;       // the edit form's result
    TDateTime checkedVersion = 0;  // the newest trusted revision of the article's page after the write
    bool versionUpdated = false;   // versiondate took checkedVersion and the cache file was written
    QString versionProblem;        // the check or the cache write after a written page failed
};

// The job for the article's text page (textPage) or main page; a group-6
// article is its text between two navigation panes.
TUploadJob PrepareArticleUpload(const TZvSearchArticle& a, const TCorpus& corpus, bool textPage);

// The network part, for a worker thread: writes the page under the session's
// account through client (which must carry the login cookies) or, when null,
// a per-call client with a copy of the session's cookies; then, only when
// the page was written, checks the article's page again. Blocks for the
// requests and the pauses between tries.
TUploadResult RunArticleUpload(const TUploadJob& job, const TWikiSession& session, THttpClient* client,
                               const TEditFormOptions& options = {});

// On the thread that owns the corpus: after a written page, the checked
// revision becomes updateversiondate and versiondate, and the book's cache
// file is rewritten (atomically; on a failed write the dates are put back).
// A failed upload changes nothing.
void ApplyArticleUpload(TCorpus& corpus, TZvSearchArticle& a, TUploadResult& result);

// The three steps in one, on the calling thread.
TUploadResult SaveArticleToWiki(TCorpus& corpus, TZvSearchArticle& a, TWikiSession& session, THttpClient* client,
                                bool textPage, const TEditFormOptions& options = {});

// Writes any text to any page: logs the session in, then writes through
// client (given the session's cookies) or a per-call client.
TEditResult SaveWikiArticle(const QString& text, const QString& pageName, TWikiSession& session,
                            THttpClient* client = nullptr, const TEditFormOptions& options = {});

}  // namespace velmar
