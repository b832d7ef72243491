#pragma once

#include <QString>
#include <QStringList>

namespace velmar {

// Editorial cleaners for article texts and for HTML saved by word
// processors. Positions are 0-based indices into the text.

// Three line breaks in a row become two, until none is left; true if changed.
bool RemoveLineBreaks(QString& s);

// Deletes the first "pname=value" (the value runs to the next blank or CR;
// with neither after it, the text is cut before the name and trimmed). True
// when the parameter was found.
bool RemoveParamWithValue(QString& s, const QString& pname);

// One element of a tag kind, as GetFirstTag finds it.
struct TTagInfo {
    QString tagheader;    // the attributes of the opening tag, trimmed
    QString tagcontent;   // between the opening and the matching closing tag
    qsizetype Postagbegin = -1;   // the "<" of the opening tag
    qsizetype Postagend = -1;     // just after the ">" of the closing tag
    qsizetype PosContBegin = -1;  // just after the opening tag
    qsizetype PosContEnd = -1;    // the "<" of the closing tag
    QStringList styleNames, styleValues;  // filled by ParseStyleItems

    // Splits the style attribute of tagheader at ";" and ":".
    void ParseStyleItems();
};

// The first element of tagname (any case) at or after pfrom, its closing tag
// matched across nested elements of the same kind. False when there is no
// such element or its closing tag is missing.
bool GetFirstTag(const QString& s, const QString& tagname, qsizetype pfrom, TTagInfo& taginfo);

// Joins a paragraph with the next one when only blanks lie between them and
// the next has no text-indent; drops following paragraphs of only "_" and
// blanks; centred paragraphs are left alone. True if changed.
bool JoinParagraphs(QString& s);

// Unwraps every table without nested tables that has fewer than two rows and
// fewer than two cells, keeping the cell's content. True if changed.
bool RemoveOneCellTables(QString& s);

// Cleans the elements of one tag kind (e.g. "span") of word-processor
// formatting: comments, class and lang, default style properties; a tag left
// without attributes goes with its closing tag; with removeempty, empty
// elements go and elements of one or two blanks become one blank. err: 3 a
// closing tag is missing (the text is then written to diagnosticFile when one
// is given), 2 the closing tags outnumber the opening ones, 1 a comment is not
// closed; 0 otherwise. On an error the text is left unchanged. True if changed.
bool RemoveSpans(QString& s, const QString& tagname, bool removeempty, int& err,
                 const QString& diagnosticFile = QString());

}  // namespace velmar
