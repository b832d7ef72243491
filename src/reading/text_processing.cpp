/*
 * Cleans article texts and word-processor HTML by scanning strings rather than parsing a DOM.
 * GetFirstTag is the core: it finds an element by case-insensitive tag search, matches its closing
 * tag across nesting, and reports positions. JoinParagraphs, RemoveOneCellTables and RemoveSpans
 * splice the text at those positions and then search again from a recomputed point, because every
 * splice moves the positions after it. RemoveSpans uses cleanHeader, which is built on
 * RemoveParamWithValue and TTagInfo's style parsing, to strip formatting attributes.
 */
#include "reading/text_processing.h"

#include "common/text_file.h"
#include "common/text_helpers.h"

#include <QRegularExpression>

namespace velmar {

bool RemoveLineBreaks(QString& s) {
    const QString three = QStringLiteral("\r\n\r\n\r\n");
    const QString two = QStringLiteral("\r\n\r\n");
    bool changed = false;
    // One replace pass takes non-overlapping matches, so five breaks in a row become four, then
    // three, then two; hence the loop.
    while (s.contains(three)) {
        s.replace(three, two);
        changed = true;
    }
    return changed;
}

bool RemoveParamWithValue(QString& s, const QString& pname) {
    const qsizetype p = s.indexOf(pname + u'=');
    if (p < 0) return false;
    // Example: "class=x lang=y" with pname "class" stops at the blank at index 7 and leaves "
    // lang=y". For "a class=x" the value runs to the end, so the text becomes "a".
    qsizetype end = p + pname.size() + 1;
    while (end < s.size() && s[end] != u' ' && s[end] != u'\r') ++end;
    if (end < s.size())
        s.remove(p, end - p);
    else
        s = s.left(p).trimmed();
    return true;
}

namespace {

// The opening tag of tagname at or after from: "<tagname" followed by a
// blank, ">" or "/".
qsizetype findOpening(const QString& s, const QString& tagname, qsizetype from) {
    const QString open = u'<' + tagname;
    for (qsizetype p = s.indexOf(open, from, Qt::CaseInsensitive); p >= 0;
         p = s.indexOf(open, p + 1, Qt::CaseInsensitive)) {
        // Checking the next character keeps "<p" from matching "<pre"; a match at the very end of
        // the text cannot be a tag.
        const qsizetype after = p + open.size();
        if (after >= s.size()) return -1;
        const QChar c = s[after];
        if (c == u'>' || c == u'/' || c.isSpace()) return p;
    }
    return -1;
}

qsizetype findClosing(const QString& s, const QString& tagname, qsizetype from) {
    // Only the exact form "</name>" counts as a closing tag; blanks inside it are not allowed.
    return s.indexOf(QStringLiteral("</") + tagname + u'>', from, Qt::CaseInsensitive);
}

QString styleValueOf(const QString& header, qsizetype* begin = nullptr, qsizetype* end = nullptr) {
    // The value may be in double quotes, single quotes or bare. Requiring the start or a blank
    // before "style" skips names such as "mystyle". The match, and so begin and end, covers the
    // leading blank too.
    static const QRegularExpression re(QStringLiteral("(?:^|\\s)style\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]*))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(header);
    if (!m.hasMatch()) return QString();
    if (begin) *begin = m.capturedStart(0);
    if (end) *end = m.capturedEnd(0);
    // Only the group of the form that matched has a start of 0 or more; an empty quoted value
    // gives an empty string.
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0) return m.captured(i);
    return QString();
}

}  // namespace

void TTagInfo::ParseStyleItems() {
    styleNames.clear();
    styleValues.clear();
    // Example: "style='font-size:12pt; color:red'" gives the names font-size and color with the
    // values 12pt and red; an item without ":" gets an empty value.
    for (const QString& item : styleValueOf(tagheader).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        const QString name = (colon < 0 ? item : item.left(colon)).trimmed();
        if (name.isEmpty()) continue;
        styleNames << name;
        styleValues << (colon < 0 ? QString() : item.mid(colon + 1).trimmed());
    }
}

bool GetFirstTag(const QString& s, const QString& tagname, qsizetype pfrom, TTagInfo& taginfo) {
    const qsizetype begin = findOpening(s, tagname, pfrom);
    if (begin < 0) return false;
    const qsizetype gt = s.indexOf(u'>', begin);
    if (gt < 0) return false;
    // Resetting first means no positions or content from an earlier call survive.
    taginfo = TTagInfo{};
    taginfo.Postagbegin = begin;
    taginfo.PosContBegin = gt + 1;
    // The header is the text between the tag name and ">", e.g. " class=x" for "<p class=x>",
    // trimmed below.
    QString header = s.mid(begin + 1 + tagname.size(), gt - begin - 1 - tagname.size());
    const bool selfClosing = header.endsWith(u'/');
    if (selfClosing) header.chop(1);
    taginfo.tagheader = header.trimmed();
    // A self-closing element has empty content, and both end positions lie just after its ">".
    if (selfClosing) {
        taginfo.PosContEnd = gt + 1;
        taginfo.Postagend = gt + 1;
        return true;
    }
    // Nested elements of the same kind each take one closing tag first.
    int depth = 1;
    qsizetype pos = gt + 1;
    for (;;) {
        const qsizetype close = findClosing(s, tagname, pos);
        if (close < 0) return false;
        const qsizetype open = findOpening(s, tagname, pos);
        // An opening met before the next closing deepens nesting unless it closes itself. For
        // "<span>a<span>b</span>c</span>" depth goes 2, then 1, then 0 at the outer closing.
        if (open >= 0 && open < close) {
            const qsizetype ogt = s.indexOf(u'>', open);
            if (ogt > 0 && s[ogt - 1] != u'/') ++depth;
            pos = open + 1;
            continue;
        }
        if (--depth == 0) {
            taginfo.PosContEnd = close;
            // 3 counts the "</" and the ">" around the tag name.
            taginfo.Postagend = close + tagname.size() + 3;
            taginfo.tagcontent = s.mid(gt + 1, close - gt - 1);
            return true;
        }
        pos = close + tagname.size() + 3;
    }
}

namespace {

bool onlyBlanks(QStringView s) {
    for (QChar c : s)
        if (!c.isSpace()) return false;
    return true;
}

bool isCentred(const QString& header) { return header.contains(QStringLiteral("center"), Qt::CaseInsensitive); }

// The paragraph's visible text is nothing but "_" and blanks.
bool onlyUnderscores(const QString& content) {
    QString plain = removetags(content);
    plain.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    for (QChar c : plain)
        if (c != u'_' && !c.isSpace()) return false;
    return true;
}

}  // namespace

bool JoinParagraphs(QString& s) {
    const QString p = QStringLiteral("p");
    bool changed = false;
    qsizetype from = 0;
    TTagInfo first;
    while (GetFirstTag(s, p, from, first)) {
        // A centred paragraph is never joined with the next one.
        if (isCentred(first.tagheader)) {
            from = first.Postagend;
            continue;
        }
        TTagInfo next;
        while (GetFirstTag(s, p, first.Postagend, next) &&
               onlyBlanks(QStringView(s).mid(first.Postagend, next.Postagbegin - first.Postagend))) {
            if (onlyUnderscores(next.tagcontent)) {
                // A paragraph of underscores goes together with the blanks before it; the inner
                // loop then tries the same first paragraph again.
                s.remove(first.Postagend, next.Postagend - first.Postagend);
                changed = true;
                continue;
            }
            if (isCentred(next.tagheader) || next.tagheader.contains(QStringLiteral("text-indent"), Qt::CaseInsensitive))
                break;
            QString joined = first.tagcontent;
            // A blank is added only when neither side has one at the seam: "foo" and "bar" give
            // "foo bar".
            if (!joined.endsWith(u' ') && !next.tagcontent.startsWith(u' ')) joined += u' ';
            joined += next.tagcontent;
            // The first paragraph's closing tag is kept as written and put back after the joined
            // text.
            const QString closing = s.mid(first.PosContEnd, first.Postagend - first.PosContEnd);
            s.replace(first.PosContBegin, next.Postagend - first.PosContBegin, joined + closing);
            changed = true;
            // Re-reading the first paragraph refreshes its positions and content, so a further
            // join builds on the joined text.
            if (!GetFirstTag(s, p, first.Postagbegin, first)) return changed;
        }
        from = first.Postagend;
    }
    return changed;
}

namespace {

int countOpenings(const QString& s, const QString& tagname) {
    int n = 0;
    for (qsizetype p = findOpening(s, tagname, 0); p >= 0; p = findOpening(s, tagname, p + 1)) ++n;
    return n;
}

int countClosings(const QString& s, const QString& tagname) {
    int n = 0;
    for (qsizetype p = findClosing(s, tagname, 0); p >= 0; p = findClosing(s, tagname, p + 1)) ++n;
    return n;
}

}  // namespace

bool RemoveOneCellTables(QString& s) {
    const QString table = QStringLiteral("table");
    bool changed = false;
    // Unwrapping an inner table can leave its outer table with one cell.
    for (bool again = true; again;) {
        again = false;
        qsizetype from = 0;
        TTagInfo t;
        while (GetFirstTag(s, table, from, t)) {
            if (findOpening(t.tagcontent, table, 0) >= 0) {
                // Moving just past this "<" makes the next search find the inner table, so the
                // innermost tables are handled first.
                from = t.Postagbegin + 1;
                continue;
            }
            const int cells = countOpenings(t.tagcontent, QStringLiteral("td")) + countOpenings(t.tagcontent, QStringLiteral("th"));
            if (countOpenings(t.tagcontent, QStringLiteral("tr")) >= 2 || cells >= 2) {
                from = t.Postagend;
                continue;
            }
            TTagInfo cell;
            QString content;
            // Without a td or th cell the content is empty and the table vanishes completely.
            if (GetFirstTag(t.tagcontent, QStringLiteral("td"), 0, cell) ||
                GetFirstTag(t.tagcontent, QStringLiteral("th"), 0, cell))
                content = cell.tagcontent;
            s.replace(t.Postagbegin, t.Postagend - t.Postagbegin, content);
            from = t.Postagbegin + content.size();
            // Any unwrapping triggers a new scan from the start.
            changed = again = true;
        }
    }
    return changed;
}

namespace {

// Style properties that only repeat the defaults of a word processor's page.
bool isDefaultStyle(const QString& name, const QString& value) {
    const QString n = name.toLower();
    QString v = value.toLower();
    v.remove(u'"').remove(u'\'');
    if (n.startsWith(QStringLiteral("mso-"))) return true;
    for (const char* any : {"letter-spacing", "font-family", "page-break-after", "layout-grid-mode"})
        if (n == QLatin1String(any)) return true;
    // These properties are dropped only for the listed default values; quotes are removed first,
    // so "'black'" matches too.
    if (n == QLatin1String("font-weight")) return v == QLatin1String("normal");
    if (n == QLatin1String("color")) return v == QLatin1String("000000") || v == QLatin1String("#000000") || v == QLatin1String("black");
    if (n == QLatin1String("font-size")) return v == QLatin1String("12pt") || v == QLatin1String("11pt");
    if (n == QLatin1String("background")) return v == QLatin1String("white");
    if (n == QLatin1String("text-autospace")) return v == QLatin1String("none");
    return false;
}

QString cleanHeader(QString header) {
    // Each loop runs until no attribute of that name is left.
    while (RemoveParamWithValue(header, QStringLiteral("class"))) {
    }
    while (RemoveParamWithValue(header, QStringLiteral("lang"))) {
    }
    qsizetype begin = -1, end = -1;
    styleValueOf(header, &begin, &end);
    if (begin >= 0) {
        TTagInfo info;
        info.tagheader = header;
        info.ParseStyleItems();
        QStringList kept;
        for (qsizetype i = 0; i < info.styleNames.size(); ++i)
            if (!isDefaultStyle(info.styleNames[i], info.styleValues[i]))
                kept << info.styleNames[i] + u':' + info.styleValues[i];
        // The kept properties are rewritten in double quotes; when none is kept the style
        // attribute goes entirely.
        const QString style = kept.isEmpty() ? QString() : QStringLiteral(" style=\"") + kept.join(u';') + u'"';
        header.replace(begin, end - begin, style);
    }
    // simplified collapses the blanks the removals left, so a header with nothing left becomes
    // empty.
    return header.simplified();
}

}  // namespace

bool RemoveSpans(QString& s, const QString& tagname, bool removeempty, int& err, const QString& diagnosticFile) {
    err = 0;
    // Work is done on a copy, so every error return leaves s as it was.
    QString t = s;
    for (;;) {
        const qsizetype open = t.indexOf(QStringLiteral("<!--"));
        if (open < 0) break;
        const qsizetype close = t.indexOf(QStringLiteral("-->"), open + 4);
        if (close < 0) {
            err = 1;
            return false;
        }
        // Comments are removed before anything else, so tags inside them are never counted.
        t.remove(open, close + 3 - open);
    }

    // Footnotes cut out of a word processor's page often keep half a span.
    for (qsizetype from = 0;;) {
        const qsizetype ref = t.indexOf(QStringLiteral("<ref>"), from);
        if (ref < 0) break;
        const qsizetype end = t.indexOf(QStringLiteral("</ref>"), ref);
        if (end < 0) break;
        QString note = t.mid(ref, end - ref);
        if (countOpenings(note, tagname) != countClosings(note, tagname)) {
            note.remove(QStringLiteral("<span style=''>"));
            t.replace(ref, end - ref, note);
        }
        // The end is searched again because the replace may have shortened the note.
        from = t.indexOf(QStringLiteral("</ref>"), ref) + 6;
    }

    if (countClosings(t, tagname) > countOpenings(t, tagname)) {
        err = 2;
        return false;
    }

    // After a header is rewritten, searching from headerBegin finds the next opening. After a tag
    // pair is removed, pos stays where it was, so whatever followed is searched next.
    for (qsizetype pos = findOpening(t, tagname, 0); pos >= 0; pos = findOpening(t, tagname, pos)) {
        const qsizetype gt = t.indexOf(u'>', pos);
        if (gt < 0) {
            err = 3;
            break;
        }
        const qsizetype headerBegin = pos + 1 + tagname.size();
        QString header = t.mid(headerBegin, gt - headerBegin);
        if (header.trimmed().endsWith(u'/')) {  // an empty element of its own
            pos = gt;
            continue;
        }
        header = cleanHeader(header);
        if (!header.isEmpty()) {
            // The leading blank keeps the cleaned header apart from the tag name.
            t.replace(headerBegin, gt - headerBegin, u' ' + header);
            pos = headerBegin;
            continue;
        }
        TTagInfo info;
        if (!GetFirstTag(t, tagname, pos, info)) {
            err = 3;
            break;
        }
        // The closing tag is removed first so the opening tag's positions still hold for the
        // second removal.
        t.remove(info.PosContEnd, info.Postagend - info.PosContEnd);
        t.remove(pos, info.PosContBegin - pos);
    }
    if (err == 3) {
        if (!diagnosticFile.isEmpty()) MySaveFile(t, diagnosticFile);
        return false;
    }

    if (removeempty) {
        TTagInfo info;
        for (qsizetype from = 0; GetFirstTag(t, tagname, from, info);) {
            const QString& c = info.tagcontent;
            // Empty content is removed outright; one or two blanks become a single blank.
            if (c.isEmpty() || c == QStringLiteral(" ") || c == QStringLiteral("  ")) {
                const QString rest = c.isEmpty() ? QString() : QStringLiteral(" ");
                t.replace(info.Postagbegin, info.Postagend - info.Postagbegin, rest);
                from = 0;  // the element around it may be empty now
            } else {
                from = info.Postagbegin + 1;
            }
        }
    }

    const bool changed = t != s;
    s = t;
    return changed;
}

}  // namespace velmar
