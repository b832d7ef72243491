#pragma once

#include <QStringList>

namespace velmar {

// Sorts the list in word order and keeps each string once.
void removeduplicates(QStringList& list);

// Drops every string that contains another string of the list: words match
// as substrings, so a form that holds a shorter form finds nothing more.
// The strings kept stay in their order; of equal strings the first stays.
void RemoveIncludes(QStringList& list);

}  // namespace velmar
