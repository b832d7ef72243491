#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace velmar {

struct TGetWordsFlags {
    bool dup = false;            // sorted, each distinct word once (else text order, repeats kept)
    bool useForSearch = false;   // a query: "*" is a word character, numbers do not run across . , or blank
    bool casesensitive = false;  // keep the case (else words are upper-cased)
    bool ignore_braces = true;   // drop "[" and "]" from words (else they count as letters)
};

// The one tokenizer: index building, query parsing and highlighting all use
// it, so they agree on every word. Stored index files depend on each split.
QStringList GetWords(const QString& text, TGetWordsFlags flags);

// The tokenizer's second stage: "[[target|shown]]" keeps only "shown]]"; the
// first link without "|" ends it.
void dropLinkTargets(QString& s);

// Orders words the way the index sorts letters: Cyrillic capitals with "Ё"
// between "Е" and "Ж", then everything else by code.
bool wordLess(const QString& a, const QString& b);

// Sorts words in wordLess order and drops repeats.
void sortUniqueWords(QStringList& words);
// The same order for views; repeats are dropped.
void sortUniqueViews(std::vector<QStringView>& words);

}  // namespace velmar
