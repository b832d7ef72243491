#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace velmar {

// Deletes every "[" … "]" run; a "[" without "]" after it stays, with the rest.
QString removebraces(const QString& s);

// Footnote ftnum of a document saved as HTML by a word processor, without
// tags and bracketed parts; "" when the document has no such footnote.
QString getftntxt(int ftnum, const QString& ftsrc);

// A written Russian date ("5 марта 1935 г.") as day.month.year ("5.03.1935").
QString StrDate2NormalDate(const QString& s);

// Deletes the opening "<BODY …>" tag and the closing "</BODY>" (any case).
QString DelBodyTag(const QString& s);

// The pieces of input between delimiter characters, empty pieces included.
void Split(QChar Delimiter, const QString& input, QStringList& Strings);
QStringList Split2(QChar Delimiter, const QString& input);

// Undoes the character codes that bookmark names are stored with:
// "&#38;" "&#60;" "&#62;" and "_" for a blank.
QString ChangeCodeSymbols(const QString& s);

}  // namespace velmar
