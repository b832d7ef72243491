#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

class TCorpus;
class TLocalData;

// The results page with text excerpts, ready for a new tab.
struct TExcerptPage {
    QString html;
    int firstIndex = -1;  // the results from firstIndex to lastIndex were looked at
    int lastIndex = -1;
    QStringList highlight;  // the words the page's tab highlights
    QString caption = QStringLiteral("Результаты поиска");
    QString resultLabel = QStringLiteral("Показаны результаты c ");  // a Latin "c", as the program always showed it
};

// At most this many results go on one page.
constexpr int kExcerptPageResults = 50000;

// The article's markup as the excerpts quote it: entities, tags, line breaks
// and wiki link targets gone, runs of blanks shortened.
QString ExcerptPlainText(const QString& markup);

// The excerpts of one article for the given words, each "..." + text + "..."
// with the words marked, in text order; at most 16 per article, though each
// word after the limit still adds its first hit.
QStringList ArticleExcerpts(const QString& plainText, const QStringList& words);

// The page of the visible results (hidden duplicates left out) from result
// index s on, each headed by its result-list caption as a link that opens the
// article in a new tab. Drops from the search's all-words list every word that holds
// another, as the marking of the page needs.
TExcerptPage OpenHTMLView(TLocalData& ld, TCorpus& corpus, int s = 0);

}  // namespace velmar
