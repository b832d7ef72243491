#pragma once

#include "sync/update_check.h"

#include <QStringList>

#include <functional>

namespace velmar {

class TCorpus;

// Applies an answer fetched with content ("timestamp|user|content") to an
// article, as the download does: where the newest revision of one of its
// pages is by a trusted editor, that page's text (after the import
// normalisation) replaces the stored one together with its date; the
// corrections page replaces the correction lists; a letter's LetterInfo
// template fills the letter fields. Every downloaded part is then current,
// so its need-update flag ends cleared. Throws EWikiAnswerError, having
// shown nothing and created nothing, when a text is unusable: the article's
// own text empty, or "{{" and "}}" unbalanced in any text (the message
// "ошибка! в тексте нарушен баланс скобок {{ }}" goes through the corpus).
// The article is changed part by part, so give it a copy. Returns the parts
// that changed, in words ("текст", "комментарии", ...).
QStringList CheckForUpdatesFromXML(TZvSearchArticle& a, const TWikAPIPages& pages, const TIsTrustedEditor& trusted,
                                   TCorpus& corpus);

// What one download did.
struct TDownloadResult {
    bool ok = false;      // the answer was read and applied (changed may still be empty)
    QString problem;      // why not, when !ok
    QStringList changed;  // the parts replaced
};

// Runs on the thread that owns the corpus (the UI thread): applies the answer
// to a copy of the stored article; only when that works completely and
// something changed are the downloaded fields taken into the stored article
// and its book's cache file rewritten (atomically). When that write fails the
// stored article is put back. reindex, when given, brings the word index in
// step with the taken text before the file is written (so the article's word
// ids are stored with it). Never throws.
using TReindexArticle = std::function<void(TZvSearchArticle&)>;
TDownloadResult ApplyDownloadedPages(TCorpus& corpus, TZvSearchArticle& stored, const TWikAPIPages& pages,
                                     const TIsTrustedEditor& trusted, const TReindexArticle& reindex = {});

// The whole download of one article: the query with content on a per-call
// client of the session (a worker thread may do this part), then
// ApplyDownloadedPages. A network failure, an error status, an HTML page, an
// error element or a cut-off answer leave the article and its cache file as
// they were.
TDownloadResult DownloadArticle(const TWikiSession& session, TCorpus& corpus, TZvSearchArticle& stored,
                                const TReindexArticle& reindex = {});

}  // namespace velmar
