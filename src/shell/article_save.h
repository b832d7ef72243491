#pragma once

#include "common/ole_date.h"

#include <QString>

namespace velmar {

class TCorpus;
class TWordsIndex;

// What the article editor starts from: the article as stored (in database
// mode its row, else the loaded record).
struct TArticleEditSource {
    qint32 id = 0;
    QString text;  // parcont1
    QString eng;   // pareng
    TDateTime versiondate = 0;
};
// False, with the reason, when the article is not loaded or (database mode)
// has no row.
bool LoadArticleForEditing(TCorpus& corpus, qint32 id, TArticleEditSource& out, QString& problem);

enum class TSaveOutcome {
    Saved,            // stored; problem may name a later step that failed (the cache file, the index files)
    NewerTextExists,  // nothing stored: a newer text arrived since the editor opened; ask, then save with overwrite
    Failed,           // nothing stored: database row, loaded record and cache file are as they were
};
struct TArticleSaveResult {
    TSaveOutcome outcome = TSaveOutcome::Failed;
    QString problem;
    bool saved() const { return outcome == TSaveOutcome::Saved; }
};

// "Сохранить": stores text as the article's text. The edit is made on a copy
// of the record. Its versiondate is compared first with openedVersion, the
// one the editor started from: a newer one (a text downloaded meanwhile)
// stops the save unless overwriteNewer. In database mode the text, date, side
// data, word ids and slovex = 1 go in one transaction that must change
// exactly one row; only after the commit is the row read back whole into a
// new record, the word index brought in step (its letter files written), the
// loaded record replaced and the book's cache file written (atomically).
// Without the database the cache file is written first, with the new record
// in its place, and nothing else changes if that fails.
TArticleSaveResult SaveArticleText(TCorpus& corpus, TWordsIndex& index, qint32 id, const QString& text,
                                   TDateTime openedVersion, bool overwriteNewer);

// "Сохранить Анг": stores eng as the article's English text (its file
// eng/ID.txt and the cache record) the same way: on a copy, the article
// checked against the database first, the record replaced only once the
// text is stored.
TArticleSaveResult SaveArticleEnglish(TCorpus& corpus, qint32 id, const QString& eng);

}  // namespace velmar
