#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

struct THighlightResult {
    QString page;     // the page with every hit marked
    QString summary;  // "WORD (n)  " for each word with hits, in list order
    int count = 0;    // hits marked; the last anchor is "#_srch" + count
};

// Marks the words of a search in an HTML page: each hit is wrapped in an
// anchor span "#_srch" N and a red bold span, numbered from 1 word by word
// (every hit of the first word, then of the second, …). A word beginning with
// "[" or ending with "]" must start or end at a letter boundary; an entry with
// a leading blank matches only after a blank. Hits inside tags and inside
// character entities ("&#1937;", "&nbsp;") are never marked. Where words of
// the list overlap in the page, only the longest is marked there (a search
// for "ЗОЛ" and "ЗОЛУ" marks the whole "золу"), and the hit counts for it.
THighlightResult HighlightSrchWords(const QString& page, const QStringList& words);

// The page without any hit markup: the exact page that was marked.
QString RemoveSrchWords(const QString& page);

// The words to highlight as an article view keeps them: sorted without regard
// to case, each once.
QStringList MakeHighlightWordsList(const QStringList& words);

}  // namespace velmar
