#include "search/reindex.h"

#include "corpus/corpus.h"
#include "search/tokenizer.h"
#include "search/word_index.h"

#include <QSet>

#include <algorithm>

namespace velmar {

void ReindexArticle(TWordsIndex& index, TZvSearchArticle& article, bool storeAtOnce) {
    index.WaitLoaded();
    const QStringList complete = GetWords(article.parcont1, {.dup = true, .ignore_braces = true});
    QSet<QString> added(complete.cbegin(), complete.cend());

    QStringList gone;
    for (qint32 id : article.wrds2) {
        if (!index.nodeOfWord(id)) continue;  // an id the index does not know
        const QString& word = index.words_array[id];
        if (!added.remove(word)) gone << word;
    }
    std::sort(gone.begin(), gone.end(), wordLess);
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());

    const qint32 idsBefore = index.MaxID;
    const QString rootLettersBefore = index.MainRoot.letters;
    const int group = article.id_group;
    for (const QString& w : gone) index.AddWord(w, article.Fid, kRemoveWordOccurrence, group);

    QHash<QString, qint32> idOfAdded;
    idOfAdded.reserve(added.size());
    for (const QString& w : complete) {  // in the list's order, so ids are given out alike on every run
        if (!added.contains(w)) continue;
        if (const TWordRoot* n = index.AddWord(w, article.Fid, kAddWordOccurrence, group)) idOfAdded.insert(w, n->id);
    }

    article.wrds2.clear();
    article.wrds2.reserve(complete.size());
    for (const QString& w : complete) {
        const auto it = idOfAdded.constFind(w);
        if (it != idOfAdded.cend()) {
            article.wrds2.append(*it);
        } else if (const TWordRoot* n = index.AddWord(w, article.Fid, kAddWordRegister, group)) {
            article.wrds2.append(n->id);
        }
    }
    std::sort(article.wrds2.begin(), article.wrds2.end());

    if (!storeAtOnce) return;
    QSet<QChar> letters;
    for (const QString& w : std::as_const(gone)) letters.insert(w[0]);
    for (auto it = added.cbegin(); it != added.cend(); ++it) letters.insert((*it)[0]);
    QString changedLetters;
    for (QChar c : std::as_const(letters)) changedLetters += c;
    // New ids or a new first letter must reach main.dat too, or the next run
    // would hand out the same ids again and never load the new letter file.
    // words.dat (every word, one a line by id) changes only with new ids;
    // without them it would be written again byte for byte. All of them in
    // one set: a crash between them would leave an index that does not load.
    const bool newIds = index.MaxID != idsBefore;
    index.SaveFiles(changedLetters, newIds, newIds || index.MainRoot.letters != rootLettersBefore);
    if (index.view) index.view->startRefreshTimer(300);
}

TIntArray PlanWordIds(const TWordsIndex& index, const QString& text) {
    index.WaitLoaded();
    const QStringList complete = GetWords(text, {.dup = true, .ignore_braces = true});
    TIntArray ids;
    ids.reserve(complete.size());
    qint32 next = index.MaxID;
    for (const QString& w : complete) {
        const TWordRoot* n = index.FindWord(w);
        ids.append(n && n->id >= 0 ? n->id : next++);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString FullReindex(TCorpus& corpus, TWordsIndex& index) {
    index.Clear();
    for (const auto& a : corpus.allarticles) {
        a->wrds2.clear();
        ReindexArticle(index, *a, false);
    }
    index.MainRoot.CheckOrder();
    index.SaveIndexToDir(corpus.folders.idx());
    corpus.SaveAllBooks();
    // After the books: saving them settles every article's search text.
    index.terms.folder = corpus.folders.idx();
    index.terms.Build(corpus);
    index.terms.Save(corpus.folders.idx());
    return QStringLiteral("Переиндексация завершена! Всего слов: ") + QString::number(index.wordCount());
}

}  // namespace velmar
