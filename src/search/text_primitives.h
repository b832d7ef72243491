#pragma once

#include "corpus/stream.h"

#include <QString>
#include <QStringList>

namespace velmar {

// The items, each followed by one blank, trimmed.
QString SpaceSeparated(const QStringList& items);

// The Russian letters of text, in order.
QString GetOnlyRus(const QString& text);

// How alike two word lists are, in percent: 2c / (|w1| + |w2|) · 100 where c
// counts the items of w1 (with repeats) found in w2; 0 for two empty lists.
double CalcWordListEquity(const QStringList& w1, const QStringList& w2);

// Sorts ar[Low..High] ascending in place.
void QuickSort(TIntArray& ar, qsizetype Low, qsizetype High);

// Rounded distance between two screen points.
int dist(int x1, int y1, int x2, int y2);

// The value of attribute parname in the first tag tg found from 1-based
// position p2 of resp; "not find" when there is no such tag, "" when the tag
// has no such attribute.
QString GetParamvalFromTag(const QString& resp, const QString& tg, const QString& parname, qsizetype p2);

// The body of a collection in wiki format: each non-empty text under its
// source heading, sections separated by "<br><br>".
QString CombineWithDividers(const QString& c1, const QString& c2, const QString& c3, const QString& c4,
                            const QString& c5, const QString& c6);

}  // namespace velmar
