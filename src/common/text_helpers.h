#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace velmar {

// Cuts the next ";"-separated field off the front of s and returns it; the
// last field takes the rest of s, which is then empty.
QString GetNextCSVVal(QString& s);

// True for an empty text (after trimming) or one that is exactly "<p></p>".
bool IsEmptyPP(QStringView s);

// Deletes every "<...>" run; a "<" with no ">" after it stays, with the rest.
QString removetags(QStringView s);

// A decimal number written with "." or ",". Throws EConvertError otherwise.
double MyStrToFloat(const QString& s);

// The date and time in the user's format with ".", ":", "/" and "\" removed
// and blanks turned into "_" (e.g. "10122026_143015"), for file names.
QString DateTimeToFileName(const QDateTime& when = QDateTime::currentDateTime());

// Upper case by one-to-one character mapping: the result has exactly the
// length of s, so text positions stay valid between the two forms.
QString upperCaseSimple(QStringView s);

// upperCaseSimple(removetags(s)) in one pass.
QString upperCaseWithoutTags(QStringView s);

// Content of the first element with the given tag in a tag-delimited text
// (first-occurrence search, not XML parsing: "<tag" also matches a longer tag
// that starts the same way). A self-closing tag gives "" (with withmaintag,
// the tag itself) and leaves xmlsrc alone. With remove, the element found is
// cut out of xmlsrc. A missing element or closing tag gives "".
QString GetTagContent(QStringView tagname, QString& xmlsrc, bool remove = false, bool withmaintag = false);

// Same without changing the source (remove is meaningless then).
QString GetTagContent(QStringView tagname, const QString& xmlsrc);

}  // namespace velmar
