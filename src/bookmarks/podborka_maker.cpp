/*
 * Builds collection documents from bookmark items and the corpus. MakePodborka renders each item's
 * article, adds its escaped cite and comment according to the choices, and joins the pieces either
 * in list order as HTML or, in wiki format, into six book-group buckets joined with dividers. The
 * finished page goes to podborkaTxt, and the counts of skipped items feed Notes. Saved pages are
 * converted to Windows-1251, with characters outside it written as numeric references. Plain-text
 * and semicolon CSV exports read the same items and skip those whose article or book is gone.
 */
#include "bookmarks/podborka_maker.h"

#include "bookmarks/bookmark_export.h"
#include "bookmarks/bookmark_xml.h"
#include "common/cp1251.h"
#include "common/text_file.h"
#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "reading/article_render.h"
#include "reading/highlight.h"
#include "reading/markup_helpers.h"
#include "reading/page_files.h"
#include "reading/wiki_address.h"
#include "search/text_primitives.h"
#include "search/tokenizer.h"
#include "settings/parameters.h"

#include <QRegularExpression>

#include <array>

namespace velmar {

namespace {

const QString kMeta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">");
const QString kCrLf = QStringLiteral("\r\n");

// The markup pieces of one format.
struct TPieces {
    QString popen, pclose, br, hr;
};

TPieces piecesFor(bool wiki) {
    // In wiki format tags are written as numeric references so the page shows them as text: br
    // comes out as &#60;br&#62;. Wiki has no paragraph wrapper.
    if (wiki) return {QString(), QString(), QStringLiteral(" &#60;br&#62; "), QStringLiteral(" &#60;hr&#62; ")};
    return {QStringLiteral("<p>"), QStringLiteral("</p>"), QStringLiteral("<br>"), QStringLiteral(" <hr> ")};
}

// A cite or comment as the document shows it: escaped, its line ends kept
// and broken by the line-break piece.
QString readerText(const QString& s, const QString& br) {
    // After ToCrLf each CRLF gets the break piece before it and keeps the line end itself:
    // "a\r\nb" becomes "a<br>\r\nb" in HTML.
    QString t = EscapeHtml(ToCrLf(s));
    t.replace(kCrLf, br + kCrLf);
    return t;
}

// The rendering settings of a collection: black on white, Times New Roman 14.
TZvParameters exportParams(const TZvParameters& p) {
    TZvParameters e = p;
    e.FontColor = 0;
    e.BgColor = 0xFFFFFF;
    e.FontName = QStringLiteral("Times New Roman");
    e.FontSize = 14;
    return e;
}

// The rendered article without its body tags. The renderer wraps the HTML
// in exactly "<body>" … "</body>"; that shape is cut off directly, which
// spares two case-blind searches through every text of a large collection.
QString withoutBody(QString s) {
    static constexpr QLatin1StringView open("<body>"), close("</body>");
    // Any other shape falls back to DelBodyTag.
    if (s.startsWith(open) && s.endsWith(close)) {
        s.chop(close.size());
        s.remove(0, open.size());
        return s;
    }
    return DelBodyTag(s);
}

}  // namespace

TPodborkaMaker::TPodborkaMaker(TCorpus& corpus, const TZvParameters& params, bool redactormode)
    : m_corpus(corpus), m_params(params), m_redactormode(redactormode) {}

void TPodborkaMaker::SetChoices(const TPodborkaChoices& c) {
    addartname = c.addartname;
    addfulltext = c.addfulltext;
    addcites = c.addcites;
    addcomments = c.addcomments;
    artnamelink = c.artnamelink;
    wikiformat = c.wikiformat;
}

TPodborkaChoices TPodborkaMaker::Choices() const {
    return {addartname, addfulltext, addcites, addcomments, artnamelink, wikiformat};
}

bool TPodborkaMaker::GetParamsFromDialog() {
    // With no dialog set, the current choices stand and the run goes on; a dialog returning false
    // cancels and leaves the choices unchanged.
    if (!ParamsDialog) return true;
    TPodborkaChoices c = Choices();
    if (!ParamsDialog(c)) return false;
    SetChoices(c);
    return true;
}

QString TPodborkaMaker::Notes() const {
    QStringList notes;
    if (missingItems > 0)
        notes << QStringLiteral("Пропущено элементов, чьих статей или книг больше нет: %1").arg(missingItems);
    if (outsideGroups > 0)
        notes << QStringLiteral("В вики-формат не вошли элементы из книг вне групп 1–6: %1").arg(outsideGroups);
    // Empty when nothing was skipped.
    return notes.join(u'\n');
}

void TPodborkaMaker::MakePodborka() {
    // Output and counters are reset first, so an early return (no items, cancelled dialog) leaves
    // an empty podborkaTxt and zero counts.
    podborkaTxt.clear();
    missingItems = 0;
    outsideGroups = 0;
    if (items.empty()) return;
    if (askparams && !GetParamsFromDialog()) return;

    const int total = int(items.size());
    // Progress runs from 0/total, through i+1/total per item, to 0/0 at the end.
    if (ProgressBar) ProgressBar(0, total);
    // Rendering uses the fixed black-on-white copy, while the option flags below still read the
    // reader's own m_params.
    const TZvParameters params = exportParams(m_params);
    const TRenderContext ctx{m_corpus, params, m_redactormode};
    TGenerateOptions o;
    o.addtext = addfulltext;
    o.deltags = m_params.hidetags;
    o.artnameislink = artnamelink;
    o.ShowLinks = m_params.ShowWikiLinks;
    o.wikiformat = wikiformat;
    o.addletterinfo = false;
    o.ispodborka = true;
    o.RefsToHTML = false;
    // Highlighting marks the page with spans; the wiki source must stay clean.
    const bool highlight = !wikiformat && m_params.HighlightSearch && m_params.highlightPodborkaExport &&
                           !srchString.trimmed().isEmpty();
    // The words list is built once for all items and only when highlighting applies.
    const QStringList words = highlight ? MakeHighlightWordsList(GetWords(srchString, TGetWordsFlags{})) : QStringList();
    const TPieces p = piecesFor(wikiformat);

    std::array<QString, 6> byGroup;
    QString body;
    // One allocation for the body instead of many as it grows: about the
    // size of the texts, or of a title line each.
    qsizetype estimate = 0;
    // An item with a 50-character cite, no comment and a 1000-character article with full text on
    // adds 200 + 50 + 1100 = 1350.
    for (const TBookmarkItem* r : items) {
        estimate += 200 + r->cite.size() + r->comment.size();
        if (addfulltext)
            if (const TZvSearchArticle* a = m_corpus.GetArticleByID(r->shlokaid)) estimate += a->parcont1.size() * 11 / 10;
    }
    // Only the HTML body is reserved; wiki text goes into the group buckets instead.
    if (!wikiformat) body.reserve(estimate);
    bool hasRefs = false;
    int made = 0;
    for (int i = 0; i < total; ++i) {
        if (ProgressBar) ProgressBar(i + 1, total);
        const TBookmarkItem& r = *items[size_t(i)];
        const TZvSearchArticle* a = m_corpus.GetArticleByID(r.shlokaid);
        const TZvSearchBook* book = a ? m_corpus.book(a->id_book) : nullptr;
        // Items whose article or book is gone are counted and left out.
        if (!a || !book) {
            ++missingItems;
            continue;
        }
        // Wiki output has buckets only for groups 1 to 6, so items from other groups are counted
        // and skipped.
        if (wikiformat && (book->id_group < 1 || book->id_group > 6)) {
            ++outsideGroups;
            continue;
        }

        QString rendered = GenerateForWebBrowser(*a, ctx, o);
        if (highlight) rendered = HighlightSrchWords(rendered, words).page;
        // Checked on the whole rendered page before the body is cut; it decides whether wiki
        // output gets a references section.
        if (rendered.contains(QLatin1String("<ref>"))) hasRefs = true;
        rendered = withoutBody(std::move(rendered));
        if (wikiformat) {
            // In wiki mode the article's own tags become numeric references, so they show as
            // source text.
            rendered.replace(u'<', QLatin1String("&#60;"));
            rendered.replace(u'>', QLatin1String("&#62;"));
        }

        // With full text the article is its own paragraph and cite and comment follow after
        // dividers; without it the cite joins the title inside one paragraph. The comment follows
        // a divider when cites or full text are on, else it is appended bare.
        QString text = addfulltext ? p.popen + rendered + p.br + p.pclose : rendered;
        const QString cite = readerText(r.cite, p.br);
        const QString comment = readerText(r.comment, p.br);
        if (addcites && !r.cite.trimmed().isEmpty()) {
            if (addfulltext)
                text += p.hr + p.popen + cite + p.br + p.pclose;
            else
                text = p.popen + text + cite + p.br + p.pclose;
        }
        if (addcomments && !r.comment.trimmed().isEmpty()) {
            if (addcites || addfulltext)
                text += p.hr + p.popen + comment + p.br + p.pclose;
            else
                text += comment;
        }
        // Wiki format groups the texts by book group; HTML keeps list order.
        if (wikiformat)
            CollectByBookId(m_corpus, a->id_book, text, byGroup);
        else
            body += text;
        ++made;
    }

    // When every item was skipped podborkaTxt stays empty.
    if (made > 0) {
        if (wikiformat) {
            body = CombineWithDividers(byGroup[0], byGroup[1], byGroup[2], byGroup[3], byGroup[4], byGroup[5]);
            // The references block is added only if some article had a ref tag.
            if (hasRefs) body += QStringLiteral("<br>== {{PrimText}} ==<br>&#60;references/&#62;");
            body += QStringLiteral("<br><br>[[Категория:Статьи]]<br>[[Категория:Словарь Вельмар]]");
        }
        podborkaTxt = kMeta + QStringLiteral("<body>") + body + QStringLiteral("</body>");
    }
    if (ProgressBar) ProgressBar(0, 0);
}

// ------------------------------------------------------------ files

QByteArray HtmlToCp1251(const QString& html) { return toCp1251(HtmlNumericRefs(html)); }

QString HtmlNumericRefs(const QString& html) {
    // Text that already fits is returned unchanged, without the character loop.
    if (fitsCp1251(html)) return html;
    QString out;
    out.reserve(html.size() + 64);
    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html.at(i);
        // A surrogate pair becomes one reference to the full code point, so U+1F600 gives
        // &#128512;; a lone surrogate or other character outside Windows-1251 is written by its
        // 16-bit value.
        if (c.isHighSurrogate() && i + 1 < html.size() && html.at(i + 1).isLowSurrogate()) {
            out += QStringLiteral("&#%1;").arg(QChar::surrogateToUcs4(c, html.at(i + 1)));
            ++i;
        } else if (!fitsCp1251(QStringView(&c, 1))) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

void SavePodborkaHtml(const QString& document, const QString& fileName) {
    // Characters outside Windows-1251 are already numeric references, so the page still shows
    // them; the file is replaced through a temporary file.
    writeFileAtomically(fileName, HtmlToCp1251(document));
}

QString PodborkaToPageFile(const QString& document, const THomeFolders& folders) {
    // The generated page name is both written and returned, so the caller can open the saved file.
    const QString name = GeneratePageName(folders, QStringLiteral("podborka"));
    SavePodborkaHtml(document, name);
    return name;
}

// ------------------------------------------------- other programs' formats

namespace {

struct TItemFacts {
    const TZvSearchArticle* article = nullptr;
    QString book;
    QString title;  // encyclopedia title with blanks
};

// False when the article or its book is missing; f.article may still be set then, so f is used
// only on true.
bool factsOf(const TBookmarkItem& r, TCorpus& corpus, TItemFacts& f) {
    f.article = corpus.GetArticleByID(r.shlokaid);
    const TZvSearchBook* b = f.article ? corpus.book(f.article->id_book) : nullptr;
    if (!b) return false;
    f.book = b->bookname;
    f.title = f.article->LGetWikiArticleName();
    return true;
}

// Plain text of a rendered article: tags dropped, breaks as line ends.
QString plainText(const TZvSearchArticle& a, TCorpus& corpus) {
    TZvParameters params;
    const TRenderContext ctx{corpus, params};
    QString t = StandartChangings(a, ctx, a.parcont1, true, false, false, false);
    // Breaks and paragraph ends become CRLF before removetags drops the remaining tags.
    t.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption), kCrLf);
    t.replace(QRegularExpression(QStringLiteral("</p>"), QRegularExpression::CaseInsensitiveOption), kCrLf);
    t = removetags(t);
    // Entities are decoded after tag removal, with &amp; last, so &amp;lt; ends as &lt; rather
    // than <.
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    t.replace(QStringLiteral("&#60;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&#62;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return ToCrLf(t).trimmed();
}

QString csvField(QString s) {
    s = ToCrLf(s);
    // A field with the separator, a quote or a line end is quoted with inner quotes doubled: a"b;c
    // becomes "a""b;c".
    if (s.contains(u';') || s.contains(u'"') || s.contains(u'\r') || s.contains(u'\n')) {
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + s + u'"';
    }
    return s;
}

}  // namespace

QString PodborkaToText(const std::vector<TBookmarkItem*>& items, TCorpus& corpus, const TPodborkaChoices& choices,
                       int* missing) {
    QStringList blocks;
    int skipped = 0;
    for (const TBookmarkItem* r : items) {
        TItemFacts f;
        if (!factsOf(*r, corpus, f)) {
            ++skipped;
            continue;
        }
        // The item's name heads the block, or the encyclopedia title when the name is blank;
        // joining blocks with CRLF leaves a blank line between them.
        QString block = (r->name.trimmed().isEmpty() ? f.title : r->name.trimmed()) + kCrLf;
        block += QStringLiteral("(") + f.book + QStringLiteral("; ") + f.title + QStringLiteral(")") + kCrLf;
        if (choices.addcites && !r->cite.trimmed().isEmpty())
            block += QStringLiteral("«") + ToCrLf(r->cite.trimmed()) + QStringLiteral("»") + kCrLf;
        if (choices.addcomments && !r->comment.trimmed().isEmpty())
            block += QStringLiteral("Комментарий: ") + ToCrLf(r->comment.trimmed()) + kCrLf;
        if (choices.addfulltext) block += plainText(*f.article, corpus) + kCrLf;
        blocks << block;
    }
    // Items skipped for a missing article or book are reported through missing when given.
    if (missing) *missing = skipped;
    return blocks.join(kCrLf);
}

QString PodborkaToCsv(const std::vector<TBookmarkItem*>& items, TCorpus& corpus, int* missing) {
    // The header names the six fields each row writes, in the same order.
    QString out = QStringLiteral("Статья;Книга;Энциклопедия;Цитата;Комментарий;Дата добавления") + kCrLf;
    int skipped = 0;
    for (const TBookmarkItem* r : items) {
        TItemFacts f;
        if (!factsOf(*r, corpus, f)) {
            ++skipped;
            continue;
        }
        // Cite and comment are written in full regardless of the choices; the date comes from
        // CreatedText.
        const QStringList fields = {r->name, f.book, f.title, r->cite, r->comment, CreatedText(*r)};
        QStringList quoted;
        for (const QString& s : fields) quoted << csvField(s);
        out += quoted.join(u';') + kCrLf;
    }
    if (missing) *missing = skipped;
    return out;
}

}  // namespace velmar
