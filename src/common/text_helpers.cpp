/*
 * Small text helpers: semicolon fields, tag stripping, decimal parsing, file-name dates,
 * upper-casing and a first-match tag finder. eachOutsideTags feeds both removetags and
 * upperCaseWithoutTags. appendUpper serves both upper-case functions: it writes one unit for each
 * input unit into a buffer the caller has already sized. findTag finds an element as index ranges,
 * and both GetTagContent overloads cut their result from those ranges, so only the part returned
 * is copied.
 */
#include "common/text_helpers.h"

#include "common/ole_date.h"
#include "common/errors.h"

namespace velmar {

// Example: s = "a;b;c" gives "a" and leaves "b;c". Quotes are not treated specially, so a quoted
// ";" still splits. An empty s gives an empty field.
QString GetNextCSVVal(QString& s) {
    const qsizetype p = s.indexOf(u';');
    if (p < 0) {
        QString field = s;
        s.clear();
        return field;
    }
    QString field = s.left(p);
    s.remove(0, p + 1);
    return field;
}

bool IsEmptyPP(QStringView s) {
    // Only this exact lower-case form counts as empty: "<P></P>" or "<p> </p>" does not.
    const QStringView t = s.trimmed();
    return t.isEmpty() || t == u"<p></p>";
}

namespace {

// Calls f with every stretch of s outside "<...>" tags, in order; a "<"
// without a ">" after it is text.
template <class F>
void eachOutsideTags(QStringView s, F&& f) {
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const qsizetype lt = s.indexOf(u'<', i);
        if (lt < 0) break;
        const qsizetype gt = s.indexOf(u'>', lt + 1);
        // With no closing ">", the loop stops and the final call below passes everything from i
        // on, the stray "<" included.
        if (gt < 0) break;
        // Example: "a<b>c" calls f with "a" and then, after the loop, with "c". An empty text
        // still makes one call, with an empty piece.
        f(s.sliced(i, lt - i));
        i = gt + 1;
    }
    f(s.sliced(i));
}

}  // namespace

QString removetags(QStringView s) {
    QString out;
    // The result is never longer than s.
    out.reserve(s.size());
    eachOutsideTags(s, [&](QStringView piece) { out.append(piece); });
    return out;
}

double MyStrToFloat(const QString& s) {
    const QString t = s.trimmed();
    bool ok = false;
    QString dotted = t;
    dotted.replace(u',', u'.');
    const double v = dotted.toDouble(&ok);
    if (ok) return v;
    // The message quotes the text as given, untrimmed.
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

QString DateTimeToFileName(const QDateTime& when) {
    // alwaysTime makes midnight carry its time as well, so every name has the same shape.
    QString s = DateTimeToStr(QDateTimeToDateTime(when), /*alwaysTime=*/true);
    // "dd.MM.yyyy H:mm:ss" turns into "ddMMyyyy_Hmmss" here.
    s.remove(u'.').remove(u':').remove(u'/').remove(u'\\');
    s.replace(u' ', u'_');
    return s;
}

namespace {

// Letters outside Latin and Cyrillic: Qt's mapping, where it keeps one unit.
char16_t upperOther(char16_t c) {
    // A character whose upper case needs a surrogate pair keeps its own form, so the length never
    // changes.
    const char32_t u = QChar::toUpper(char32_t(c));
    return u <= 0xFFFF ? char16_t(u) : c;
}

char16_t* appendUpper(char16_t* dst, QStringView s) {
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        // ASCII a..z moves down by 0x20; Cyrillic U+0430..U+044F moves down by 0x20 to
        // U+0410..U+042F; U+0450..U+045F moves down by 0x50 to U+0400..U+040F (ё U+0451 becomes Ё
        // U+0401). Only the remaining characters go through Qt's lookup.
        if (c < 0x80)
            *dst++ = (c >= u'a' && c <= u'z') ? char16_t(c - 0x20) : c;
        else if (c >= 0x0430 && c <= 0x044F)
            *dst++ = char16_t(c - 0x20);
        else if (c >= 0x0450 && c <= 0x045F)
            *dst++ = char16_t(c - 0x50);
        else if (c >= 0x0400 && c < 0x0430)
            *dst++ = c;  // upper-case Cyrillic
        else
            *dst++ = upperOther(c);
    }
    // The end is returned so that the caller can keep appending after it.
    return dst;
}

}  // namespace

QString upperCaseSimple(QStringView s) {
    // The buffer is left uninitialized because appendUpper writes exactly one unit for each of s's
    // units, so every position gets filled.
    QString out(s.size(), Qt::Uninitialized);
    appendUpper(reinterpret_cast<char16_t*>(out.data()), s);
    return out;
}

QString upperCaseWithoutTags(QStringView s) {
    // Sized for a text without tags, the largest possible result; the room the tags took is cut
    // off by truncate afterwards.
    QString out(s.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* dst = begin;
    eachOutsideTags(s, [&](QStringView piece) { dst = appendUpper(dst, piece); });
    out.truncate(dst - begin);
    const qsizetype n = s.size();
    // Example: 800 units with 150 of markup leave 650, which is less than 800 − 100 = 700, so the
    // spare memory is released; with 50 of markup it is kept.
    if (out.size() < n - n / 8) out.squeeze();  // much markup: do not keep its room
    return out;
}

namespace {

// Where GetTagContent's element lies in xml, found without building the tag
// texts: the element [start, end), its content [start of content, end of
// content). start < 0 when there is none; selfClosing for "<tag/>".
struct TTagSpan {
    // contentFrom, contentTo and end mean something only when start >= 0; a self-closing element
    // sets end but not the content range.
    qsizetype start = -1, contentFrom = 0, contentTo = 0, end = 0;
    bool selfClosing = false;
};

// The first "<" + tag at or after from.
qsizetype findOpening(QStringView xml, QStringView tag, qsizetype from) {
    const qsizetype n = xml.size(), len = tag.size();
    // The bound i + len < n keeps sliced inside xml, so the name must be followed by at least one
    // more character.
    for (qsizetype i = xml.indexOf(u'<', from); i >= 0 && i + len < n; i = xml.indexOf(u'<', i + 1))
        if (xml.sliced(i + 1, len) == tag) return i;
    return -1;
}

// The first "</" + tag at or after from.
qsizetype findClosing(QStringView xml, QStringView tag, qsizetype from) {
    const qsizetype n = xml.size(), len = tag.size();
    // The same bound as findOpening, one character further for the "/".
    for (qsizetype i = xml.indexOf(u'<', from); i >= 0 && i + 1 + len < n; i = xml.indexOf(u'<', i + 1))
        if (xml[i + 1] == u'/' && xml.sliced(i + 2, len) == tag) return i;
    return -1;
}

TTagSpan findTag(QStringView tagname, QStringView xml) {
    TTagSpan span;
    const qsizetype start = findOpening(xml, tagname, 0);
    if (start < 0) return span;
    const qsizetype openEnd = start + 1 + tagname.size();
    const qsizetype gt = xml.indexOf(u'>', openEnd);
    if (gt < 0) return span;
    // The "/" must lie after the name: when gt == openEnd, the character before ">" is the name's
    // own last one.
    if (xml[gt - 1] == u'/' && gt - 1 >= openEnd) {
        span.start = start;
        span.end = gt + 1;
        span.selfClosing = true;
        return span;
    }
    // The search for the closing tag starts after the first ">", so nested elements of the same
    // name end at the first closing tag: "<a><a>x</a></a>" gives the content "<a>x".
    const qsizetype close = findClosing(xml, tagname, gt + 1);
    if (close < 0) return span;
    // Anything may stand between the name and ">", so "</tag  >" also closes the element.
    const qsizetype closeEnd = xml.indexOf(u'>', close + 2 + tagname.size());
    if (closeEnd < 0) return span;
    span.start = start;
    span.contentFrom = gt + 1;
    span.contentTo = close;
    span.end = closeEnd + 1;
    return span;
}

}  // namespace

QString GetTagContent(QStringView tagname, QString& xmlsrc, bool remove, bool withmaintag) {
    const TTagSpan t = findTag(tagname, xmlsrc);
    if (t.start < 0) return {};
    // A self-closing element is never cut out, even when remove is set.
    if (t.selfClosing) return withmaintag ? xmlsrc.mid(t.start, t.end - t.start) : QString();
    QString result = withmaintag ? xmlsrc.mid(t.start, t.end - t.start)
                                 : xmlsrc.mid(t.contentFrom, t.contentTo - t.contentFrom);
    // Removal always takes the whole element, tags included, whatever withmaintag is.
    if (remove) xmlsrc.remove(t.start, t.end - t.start);
    return result;
}

QString GetTagContent(QStringView tagname, const QString& xmlsrc) {
    const TTagSpan t = findTag(tagname, xmlsrc);
    // A self-closing element gives an empty text here.
    if (t.start < 0 || t.selfClosing) return {};
    return xmlsrc.mid(t.contentFrom, t.contentTo - t.contentFrom);
}

}  // namespace velmar
