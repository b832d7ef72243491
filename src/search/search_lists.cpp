/*
 * Trims lists of search words. removeduplicates hands the list to the tokenizer's sortUniqueWords.
 * RemoveIncludes keeps only the strings that contain no other string of the list, by comparing
 * every pair of strings that are still kept.
 */
#include "search/search_lists.h"

#include "search/tokenizer.h"

#include <vector>

namespace velmar {

void removeduplicates(QStringList& list) { sortUniqueWords(list); }

void RemoveIncludes(QStringList& list) {
    std::vector<bool> present(size_t(list.size()), true);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!present[size_t(i)]) continue;
        const QString& s = list[i];
        for (qsizetype j = 0; j < list.size(); ++j) {
            if (j == i || !present[size_t(j)]) continue;
            const QString& t = list[j];
            // Example: with "ДОМ" at i and "ДОМА" at j, "ДОМА" is dropped and "ДОМ" stays. An
            // empty string is contained in every string, so it drops all the others.
            if (t.contains(s)) {
                present[size_t(j)] = false;
            } else if (s.contains(t)) {
                present[size_t(i)] = false;
                break;
            }
        }
    }
    QStringList kept;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (present[size_t(i)]) kept << list[i];
    list = kept;
}

}  // namespace velmar
