/*
 * Reads the wiki's flat answers by index arithmetic, without a parser. GetTagContentAdv finds an
 * element by its exact name through findStartTag and findEndTag and returns its attribute text and
 * content; GetParamVal walks such an attribute text and passes the value it picks to
 * DecodeEntities. Each loop moves its index forward on every round, so a broken answer ends the
 * scan instead of looping.
 */
#include "sync/markup_scan.h"

namespace velmar {

namespace {

// A tag name ends at ">", "/" or white space, so "<rev/>" and "<rev x" match "rev" while
// "<revisions" does not.
bool endsName(QChar c) { return c == u'>' || c == u'/' || c.isSpace(); }

// The start of the first "<" + name that is the whole tag name, or -1.
qsizetype findStartTag(const QString& source, const QString& name, qsizetype from) {
    const QString open = u'<' + name;
    for (qsizetype at = source.indexOf(open, from); at >= 0; at = source.indexOf(open, at + 1)) {
        const qsizetype after = at + open.size();
        // A match at the very end of source counts too, so a cut-off "<rev" is found and the
        // caller then reports it Broken.
        if (after >= source.size() || endsName(source[after])) return at;
    }
    return -1;
}

qsizetype findEndTag(const QString& source, const QString& name, qsizetype from) {
    const QString close = QStringLiteral("</") + name;
    for (qsizetype at = source.indexOf(close, from); at >= 0; at = source.indexOf(close, at + 1)) {
        const qsizetype after = at + close.size();
        // Unlike a start tag, a closing tag name ends only at ">" or white space.
        if (after >= source.size() || source[after] == u'>' || source[after].isSpace()) return at;
    }
    return -1;
}

}  // namespace

TTagScan GetTagContentAdv(const QString& tagname, QString& source, QString* attributes, QString* content,
                          bool withtag, bool remove) {
    if (attributes) attributes->clear();
    if (content) content->clear();
    const qsizetype start = findStartTag(source, tagname, 0);
    if (start < 0) return TTagScan::None;
    const qsizetype gt = source.indexOf(u'>', start);
    if (gt < 0) return TTagScan::Broken;
    const qsizetype nameEnd = start + 1 + tagname.size();
    // The "/" before ">" marks a self-closing element only when it lies at or after the end of the
    // name; for "<rev/>" nameEnd is 4 and gt is 5, so gt - 1 = 4 qualifies.
    const bool selfClosing = source[gt - 1] == u'/' && gt - 1 >= nameEnd;
    qsizetype end = gt;  // the last character of the element
    if (selfClosing) {
        // The attribute text stops before the "/".
        if (attributes) *attributes = source.mid(nameEnd, gt - 1 - nameEnd);
        if (content && withtag) *content = source.mid(start, gt + 1 - start);
    } else {
        // The first closing tag after the start tag ends the element; nesting is not counted.
        const qsizetype close = findEndTag(source, tagname, gt + 1);
        if (close < 0) return TTagScan::Broken;
        end = source.indexOf(u'>', close);
        if (end < 0) return TTagScan::Broken;
        if (attributes) *attributes = source.mid(nameEnd, gt - nameEnd);
        // Example "<a x=1>hi</a>": gt is 6 and close is 9, so content is "hi"; with withtag it
        // runs from 0 through the final ">" at 12.
        if (content) *content = withtag ? source.mid(start, end + 1 - start) : source.mid(gt + 1, close - gt - 1);
    }
    // The removed span runs from "<" of the start tag through the ">" that ends the element.
    if (remove) source.remove(start, end + 1 - start);
    return TTagScan::Found;
}

// Names are compared case-sensitively and the first attribute with the name wins.
QString GetParamVal(const QString& name, QStringView attributes, bool* hasValue) {
    if (hasValue) *hasValue = false;
    qsizetype i = 0;
    const qsizetype n = attributes.size();
    while (i < n) {
        while (i < n && attributes[i].isSpace()) ++i;
        const qsizetype nameStart = i;
        while (i < n && !attributes[i].isSpace() && attributes[i] != u'=') ++i;
        const QStringView attrName = attributes.mid(nameStart, i - nameStart);
        while (i < n && attributes[i].isSpace()) ++i;
        if (i >= n || attributes[i] != u'=') {
            if (attrName == name) {  // an attribute without a value, such as missing=""'s short form
                if (hasValue) *hasValue = true;
                return {};
            }
            if (i == nameStart) ++i;  // a stray character: step over it
            continue;
        }
        ++i;  // "="
        while (i < n && attributes[i].isSpace()) ++i;
        QStringView value;
        if (i < n && (attributes[i] == u'"' || attributes[i] == u'\'')) {
            const QChar quote = attributes[i];
            const qsizetype valueStart = ++i;
            while (i < n && attributes[i] != quote) ++i;
            value = attributes.mid(valueStart, i - valueStart);
            // With no closing quote the value runs to the end of the text.
            if (i < n) ++i;  // the closing quote
        } else {
            const qsizetype valueStart = i;
            while (i < n && !attributes[i].isSpace()) ++i;
            value = attributes.mid(valueStart, i - valueStart);
        }
        if (attrName == name) {
            if (hasValue) *hasValue = true;
            return DecodeEntities(value);
        }
    }
    return {};
}

QString DecodeEntities(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'&') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i + 1);
        // A name is read only when ";" comes within 10 characters of the "&"; otherwise the name
        // is empty, nothing matches and the "&" stays text.
        const QStringView name = semi > i && semi - i <= 10 ? text.mid(i + 1, semi - i - 1) : QStringView();
        char32_t code = 0;
        if (name == u"amp") code = u'&';
        else if (name == u"lt") code = u'<';
        else if (name == u"gt") code = u'>';
        else if (name == u"quot") code = u'"';
        else if (name == u"apos") code = u'\'';
        else if (name.size() > 1 && name[0] == u'#') {
            bool ok = false;
            const uint value = (name[1] == u'x' || name[1] == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                    : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogate code points and values past 0x10FFFF are refused, so those
            // references stay as text.
            if (ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) code = value;
        }
        // code 0 stands for "no reference", which is why a numeric zero is refused above.
        if (code == 0) {  // not a reference: the "&" is text
            out += c;
            ++i;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        // Scanning resumes after the ";", so decoded characters are never read again.
        i = semi + 1;
    }
    return out;
}

}  // namespace velmar
