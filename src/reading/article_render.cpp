/*
 * Turns an article's stored wiki-like text into the HTML the reader shows, or into wiki markup for
 * an upload. StandartChangings runs a fixed series of passes over a copy of the text: entity
 * fixes, removal of the first heading, HTML headings, footnote numbering, link rendering, line
 * breaks for early books and absolute picture paths. removeHeading must run before renderHeadings,
 * or the heading to drop would already be HTML and the "==" search would miss it.
 * GenerateForWebBrowser wraps the result with the title, letter box and body element, and appends
 * the English text in editor mode.
 */
#include "reading/article_render.h"

#include "corpus/corpus.h"
#include "reading/letter_box.h"
#include "reading/wiki_address.h"
#include "reading/wiki_link.h"
#include "settings/parameters.h"

#include <optional>

namespace velmar {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Exempt from both heading removal and HTML heading rendering.
const QString kNotesHeading = QStringLiteral("{{PrimText}}");

// A wiki heading: two to six "=" on each side, as many on the left as on the
// right, around a text that is not empty.
struct WikiHeading {
    int level = 0;
    QString text;  // trimmed
};

std::optional<WikiHeading> parseHeading(QStringView s) {
    s = s.trimmed();
    qsizetype left = 0, right = 0;
    while (left < s.size() && s[left] == u'=') ++left;
    while (right < s.size() - left && s[s.size() - 1 - right] == u'=') ++right;
    if (left < 2 || left > 6 || left != right) return std::nullopt;
    const QStringView text = s.sliced(left, s.size() - 2 * left).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return WikiHeading{int(left), text.toString()};
}

// The first "==" … "==" heading that is not the notes heading goes, with
// every repetition of it. A heading of more signs ("=== Глава ===") goes
// whole, not leaving its last sign behind.
void removeHeading(QString& tx) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = tx.indexOf(QStringLiteral("=="), from);
        if (open < 0) return;
        const qsizetype close = tx.indexOf(QStringLiteral("=="), open + 2);
        if (close < 0) return;
        qsizetype end = close + 2;
        if (open + 2 < tx.size() && tx[open + 2] == u'=') {
            qsizetype runEnd = end;
            while (runEnd < tx.size() && tx[runEnd] == u'=') ++runEnd;
            if (parseHeading(QStringView(tx).sliced(open, runEnd - open))) end = runEnd;
        }
        // The inner text is compared with "{{PrimText}}"; for "== {{PrimText}} ==" the search
        // resumes after the pair.
        if (tx.mid(open + 2, close - open - 2).trimmed() == kNotesHeading) {
            from = close + 2;
            continue;
        }
        // The removal is by text, not by position, so every identical copy goes with the first
        // one.
        tx.remove(tx.mid(open, end - open));
        return;
    }
}

// Every heading left on a line of its own becomes an HTML heading of its
// level; the notes heading keeps its wiki form.
void renderHeadings(QString& tx) {
    if (!tx.contains(QStringLiteral("=="))) return;
    QString out;
    out.reserve(tx.size());
    qsizetype lineStart = 0;
    // Using <= lets an empty last line after a final LF be handled before the break below.
    while (lineStart <= tx.size()) {
        qsizetype lineEnd = tx.indexOf(u'\n', lineStart);
        if (lineEnd < 0) lineEnd = tx.size();
        qsizetype textEnd = lineEnd;
        if (textEnd > lineStart && tx[textEnd - 1] == u'\r') --textEnd;
        const QStringView line = QStringView(tx).sliced(lineStart, textEnd - lineStart);
        const std::optional<WikiHeading> h = parseHeading(line);
        if (h && h->text != kNotesHeading) {
            const QString level = QString::number(h->level);
            out += QStringLiteral("<h") + level + u'>' + h->text + QStringLiteral("</h") + level + u'>';
        } else {
            out += line;
        }
        out += QStringView(tx).sliced(textEnd, lineEnd - textEnd);  // the CR of the line end
        if (lineEnd == tx.size()) break;
        out += u'\n';
        lineStart = lineEnd + 1;
    }
    tx = out;
}

void numberFootnotes(QString& tx) {
    QString notes;
    int n = 0;
    for (;;) {
        // The search always restarts at the start, since a replaced reference no longer contains
        // "<ref>". A "<ref>" without a closing tag ends numbering there.
        const qsizetype open = tx.indexOf(QStringLiteral("<ref>"));
        if (open < 0) break;
        const qsizetype close = tx.indexOf(QStringLiteral("</ref>"), open + 5);
        if (close < 0) break;
        ++n;
        const QString ref = tx.mid(open, close + 6 - open);
        const QString num = QString::number(n);
        notes += QStringLiteral("<li id=\"_note-") + num + QStringLiteral("\"><span style=\"font-size: 14px\"><a href=\"#_ref-") +
                 num + QStringLiteral("\" >") + num + QStringLiteral(".^</a> ") + tx.mid(open + 5, close - open - 5).trimmed() +
                 QStringLiteral("</span></li>");
        // All identical reference texts are replaced at once and share one number. Note 1 becomes
        // "[1]" linking to the "_note-1" list item, which links back to "_ref-1".
        tx.replace(ref, QStringLiteral("<sup id=\"_ref-") + num + QStringLiteral("\"><a href=\"#_note-") + num +
                            QStringLiteral("\" style=\"font-size: 87%;\">[") + num + QStringLiteral("]</a></sup>"));
    }
    if (n > 0)
        tx += QStringLiteral("<h2 style=\"font-size: 15px; text-indent: 0px; \">___________________________</h2>") + notes;
}

// The opening and closing markup that a link element becomes.
struct LinkMarkup {
    QString open, close;
};

LinkMarkup pageLink(const TRenderContext& ctx, const QString& page, bool wikiformat) {
    if (wikiformat) return {QStringLiteral("[[") + page + u'|', QStringLiteral("]]")};
    return {QStringLiteral("<a href=\"") + WikiPageAddress(ctx.params, page) + QStringLiteral("\">"), QStringLiteral("</a>")};
}

LinkMarkup linkMarkup(const TRenderContext& ctx, const QString& target, bool wikiformat) {
    // A corpus article becomes an in-app "[artidx:N]" address, or its encyclopedia page in wiki
    // format. An index article becomes its wikititle with underscores, and any other target is
    // used as the page name. A missing article gives empty markup, so only the text stays.
    if (const qint32 id = CorpusLinkId(target); id >= 0) {
        if (!wikiformat) return {QStringLiteral("<a href=\"[artidx:%1]\">").arg(id), QStringLiteral("</a>")};
        // In an upload the article is linked by its encyclopedia page.
        const TZvSearchArticle* a = ctx.corpus.GetArticleByID(id);
        return a ? LinkMarkup{QStringLiteral("[[") + a->LGetWikiArticleName() + u'|', QStringLiteral("]]")} : LinkMarkup{};
    }
    if (const qint32 id = IndexLinkId(target); id >= 0) {
        const TZvSearchArticle* ia = ctx.corpus.GetIndexArticleByID(id);
        if (!ia) return {};
        QString title = ia->wikititle;
        title.replace(u' ', u'_');
        return pageLink(ctx, title, wikiformat);
    }
    QString page = target;
    page.replace(u' ', u'_');
    return pageLink(ctx, page, wikiformat);
}

void renderLinks(QString& tx, const TRenderContext& ctx, bool wikiformat, bool ShowLinks) {
    TWikiLink link;
    qsizetype from = 0;
    while (FindWikiLink(tx, from, link)) {
        const LinkMarkup m = ShowLinks ? linkMarkup(ctx, link.target, wikiformat) : LinkMarkup{};
        const QString rendered = m.open + link.kept + m.close;
        tx.replace(link.begin, link.end - link.begin, rendered);
        // Scanning resumes after the replacement, so rendered markup is never scanned again.
        from = link.begin + rendered.size();
    }
}

// A CR LF outside tags ends a line of the early books, which keep their
// verse lines: its CR becomes "<br>".
void breakLines(QString& tx) {
    if (!tx.contains(QLatin1String("\r\n"))) return;
    // Scanning backwards tells, for each position, whether a ">" comes before
    // the next "<" (that is, whether the position lies inside a tag).
    std::vector<bool> insideTag(size_t(tx.size()), false);
    bool inside = false;
    for (qsizetype i = tx.size() - 1; i >= 0; --i) {
        insideTag[size_t(i)] = inside;
        if (tx[i] == u'>') inside = true;
        else if (tx[i] == u'<') inside = false;
    }
    // The CR of each CR LF outside a tag becomes "<br>"; the text between
    // them is copied in runs.
    QString out;
    out.reserve(tx.size() + tx.size() / 8);
    const QStringView text(tx);
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < tx.size(); ++i) {
        if (tx[i] != u'\r' || tx[i + 1] != u'\n' || insideTag[size_t(i)]) continue;
        out += text.mid(start, i - start);
        out += QLatin1String("<br>");
        // Starting the next run at the LF keeps it, so "a\r\nb" becomes "a<br>\nb".
        start = i + 1;
    }
    out += text.mid(start);
    tx = out;
}

void absolutePictureSources(QString& tx, const TRenderContext& ctx) {
    // The images path is prefixed with the program folder's local file address.
    const QString base = LocalFileAddress(ctx.corpus.folders.program);
    const QString unquoted = QStringLiteral("src=images");
    const QString quoted = QStringLiteral("src=\"images");
    qsizetype from = 0;
    for (;;) {
        const qsizetype img = tx.indexOf(QStringLiteral("<img"), from);
        if (img < 0) return;
        // Only the picture's own tag counts: a source further on belongs to
        // another picture, which would otherwise be prefixed twice.
        qsizetype tagEnd = tx.indexOf(u'>', img);
        if (tagEnd < 0) tagEnd = tx.size();
        qsizetype src = tx.indexOf(unquoted, img);
        if (src >= tagEnd) src = -1;
        if (src >= 0) {
            qsizetype pathEnd = src + unquoted.size();
            while (pathEnd < tagEnd && tx[pathEnd] != u' ' && tx[pathEnd] != u'\r') ++pathEnd;
            // The quote is inserted before "src=" is replaced, so pathEnd still points at the
            // path's end. `<img src=images/a.png>` becomes `<img src="` + base + `images/a.png">`.
            tx.insert(pathEnd, u'"');
            tx.replace(src, 4, QStringLiteral("src=\"") + base);
            // The added 2 covers the inserted quote and the extra quote in the replacement.
            from = pathEnd + base.size() + 2;
            continue;
        }
        src = tx.indexOf(quoted, img);
        if (src < 0 || src >= tagEnd) {
            ctx.corpus.showMessage(QStringLiteral("Ошибка при обработке картинки"));
            return;
        }
        tx.insert(src + 5, base);
        from = src + 5 + base.size();
    }
}

}  // namespace

QString StandartChangings(const TZvSearchArticle& a, const TRenderContext& ctx, const QString& text, bool deltgs,
                          bool wikiformat, bool ShowLinks, bool RefsToHTML) {
    QString tx = text;
    tx.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // The form without a semicolon is handled after the full one, so "&amp;" never leaves a stray
    // ";".
    tx.replace(QStringLiteral("&amp"), QStringLiteral("&"));
    tx.replace(QStringLiteral("&#243;"), QStringLiteral("о"));
    removeHeading(tx);
    if (deltgs && !wikiformat) renderHeadings(tx);
    if (RefsToHTML) numberFootnotes(tx);
    if (deltgs) renderLinks(tx, ctx, wikiformat, ShowLinks);
    // Only books numbered below 16 keep their CR LF line breaks.
    if (a.id_book < 16) breakLines(tx);
    absolutePictureSources(tx, ctx);
    return tx;
}

namespace {

QString englishText(const TZvSearchArticle& a) {
    const QString nbsp7 = QStringLiteral("&nbsp;").repeated(7);
    QString eng = a.pareng;
    if (a.id_book == 1 && !eng.startsWith(u'\t')) eng.prepend(u'\t');
    // In book 1 every line starts with seven non-breaking spaces; in other books only a CR LF
    // followed by a tab breaks the line.
    eng.replace(QStringLiteral("\r\n\t"), QStringLiteral("<br>") + nbsp7);
    if (a.id_book == 1) eng.replace(kCrLf, QStringLiteral("<br>") + nbsp7);
    eng.replace(u'\t', nbsp7);
    return QStringLiteral("<br><br><hr>") + eng;
}

}  // namespace

QString GenerateForWebBrowser(const TZvSearchArticle& a, const TRenderContext& ctx, const TGenerateOptions& o) {
    QString tx = o.addtext ? StandartChangings(a, ctx, a.parcont1, o.deltags, o.wikiformat, o.ShowLinks, o.RefsToHTML)
                           : QString();
    // The address is single-quoted, and "&amp;" in it becomes "%26".
    QString page = QStringLiteral("'") + WikiPageAddress(ctx.params, a.GetWikiArticleName(false)) + u'\'';
    page.replace(QStringLiteral("&amp;"), QStringLiteral("%26"));
    const QString title = a.LGetWikiArticleName();
    // Two CR LF separate the title from the text only for book 1 and books 16 and up, and only
    // when there is text.
    QString gap = (!o.addtext || (a.id_book != 1 && a.id_book < 16)) ? QString() : kCrLf + kCrLf;

    if (!o.wikiformat) {
        if (o.artnameislink) {
            gap.replace(kCrLf, QStringLiteral("<br>"));
            tx = QStringLiteral("<a href=") + page + QStringLiteral("><b><i>") + title + QStringLiteral("</i></b></a> ") +
                 gap + tx;
        } else {
            tx = QStringLiteral("<b><i>") + title + QStringLiteral("</i></b> ") + gap + tx;
        }
        // The letter box goes before the title, inside the body element.
        if (o.addletterinfo) tx = LetterInfoGenerateWWW(a, ctx.params) + tx;
        tx = QStringLiteral("<body>") + tx + QStringLiteral("</body>");
    } else if (o.artnameislink) {
        tx = QStringLiteral("[[") + title + QStringLiteral("]] ") + tx;
    } else {
        tx = QStringLiteral("<b>") + title + QStringLiteral("</b> ") + tx;
    }

    // The English text is appended after everything else, including "</body>".
    if (ctx.redactormode && !a.pareng.isEmpty() && o.addtext && !o.wikiformat && !o.ispodborka) tx += englishText(a);
    return tx;
}

}  // namespace velmar
