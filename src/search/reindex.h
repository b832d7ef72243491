#pragma once

#include "corpus/stream.h"

#include <QString>

namespace velmar {

class TCorpus;
class TWordsIndex;
class TZvSearchArticle;

// Brings the index and the article's word ids (wrds2) in step with its text.
// With storeAtOnce (a single article edited by an editor) the changed letter
// files, words.dat and, when it changed, main.dat are rewritten and the index
// page is refreshed.
void ReindexArticle(TWordsIndex& index, TZvSearchArticle& article, bool storeAtOnce);

// The word ids (wrds2) that ReindexArticle would give an article with this
// text, without changing the index: known words keep their ids, new ones
// take the next free ids in the order ReindexArticle hands them out. Lets a
// save store the ids together with the text before the index changes.
TIntArray PlanWordIds(const TWordsIndex& index, const QString& text);

// Rebuilds the whole index from every loaded article, saves it to data/idx/
// and rewrites every book's cache file. Returns the message for the user
// ("Переиндексация завершена! Всего слов: N").
QString FullReindex(TCorpus& corpus, TWordsIndex& index);

}  // namespace velmar
