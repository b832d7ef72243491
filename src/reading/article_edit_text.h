#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

// The text commands of the article editor, apart from the window.

// "Удалить Span": RemoveSpans for span, i, b and p (empty elements removed
// too), round after round until a round changes nothing or maxRounds rounds
// have run, so that a text that never settles cannot hang the editor.
// rounds receives the number of rounds run.
constexpr int kRemoveSpansMaxRounds = 50;
QString RemoveAllSpans(const QString& text, int maxRounds = kRemoveSpansMaxRounds, int* rounds = nullptr);

// "Слова": the text's words as the index sees them (sorted, each once), one
// a line.
QString WordListText(const QString& text);

// "Переносы": the distinct words of the text that hold a soft hyphen
// (U+00AD), in the order of their first occurrence.
QStringList SoftHyphenWords(const QString& text);
// "заменить": every occurrence of each listed word replaced by the word
// without its soft hyphens.
QString RemoveSoftHyphens(QString text, const QStringList& words);

}  // namespace velmar
