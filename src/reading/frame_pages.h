#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace velmar {

class TCorpus;
class TZvParameters;

// One line of the reading history: when, and a link back to the article
// with the texts of the book and article selectors.
QString ArtHistoryLine(const QDateTime& when, int id, const QString& bookText, const QString& articleText);

// The page of a section panel for its stored text, or "" when the section
// stays hidden (nothing, or only "<p></p>"). Links become anchors, wiki
// italics become tags and line ends become "<br>".
QString SectionPageText(const QString& content, TCorpus& corpus, const TZvParameters& params);

// "Очистить историю": the reading history keeps its most recent line only.
void ClearReadingHistory(QStringList& art_history);

// The pages that show the reading history and the search history, newest
// first, with the link that clears them.
QString ReadingHistoryPage(const QStringList& art_history, const TZvParameters& params);
QString SearchHistoryPage(const QStringList& srch_history, const TZvParameters& params);

}  // namespace velmar
