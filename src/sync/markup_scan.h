#pragma once

#include <QString>
#include <QStringView>

namespace velmar {

// The small tag scanner that reads the wiki's answers (no XML parser: the
// answers are flat and the scanner must never loop or crash on a broken one).

enum class TTagScan {
    Found,   // an element was read
    None,    // no element with that name
    Broken,  // its start tag or its closing tag is cut off
};

// Reads the first element named exactly tagname ("<rev" does not match
// "<revisions"). attributes gets the raw text between the name and ">" (or
// "/>"); content the inner text, or with withtag the whole element. A
// self-closing element has empty content (the element itself with withtag).
// With remove, the element is cut out of source. Nested elements of the same
// name are not supported: the first closing tag ends the element.
TTagScan GetTagContentAdv(const QString& tagname, QString& source, QString* attributes, QString* content,
                          bool withtag = false, bool remove = false);

// The value of one attribute in an attribute text (name="value" or
// name='value'), with its entities decoded; "" when it is missing.
// hasValue (optional) tells a missing attribute from an empty one.
QString GetParamVal(const QString& name, QStringView attributes, bool* hasValue = nullptr);

// Decodes the XML and HTML character references of a text exactly once, in
// one pass ("&amp;lt;" gives "&lt;"): the five named ones and numeric ones.
// An unknown or unterminated reference is left as it is.
QString DecodeEntities(QStringView text);

}  // namespace velmar
