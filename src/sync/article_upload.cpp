/*
 * Turns an article record into wiki markup and uploads it to the wiki. PrepareArticleUpload reads
 * the corpus to build the page name, the text and the title to check. ArticleWikiText picks the
 * text: the verse or book-text conversion of ConvertArticleToWiki, or the main page built by
 * CreateShlokaMainPage. RunArticleUpload then writes the page through WriteWikiPage and reloads
 * the article's page to find its newest revision by a trusted editor. ApplyArticleUpload stores
 * that timestamp in the article and rewrites the book's cache file, restoring the old dates if the
 * write throws. The navigation helpers scan corpus.allarticles linearly for neighbours in
 * id_order.
 */
#include "sync/article_upload.h"

#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "sync/update_check.h"
#include "sync/wiki_session.h"

#include <algorithm>
#include <limits>

namespace velmar {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kParaOpen = QStringLiteral("<p align=justify>");
constexpr qint32 kNoNextOrder = 10000000;  // orders from here up are never a next article

// Groups 2 and 4 count as letter books: they get the LetterPostEdit pane and the family category.
bool isLetterBook(const TZvSearchArticle& a) { return a.id_group == 2 || a.id_group == 4; }

// The neighbour in id_order within the book: the largest order below (before)
// or the smallest above (after, below kNoNextOrder).
const TZvSearchArticle* neighbour(const TZvSearchArticle& a, const TCorpus& corpus, bool before) {
    // Linear scan of every article in the corpus. Example: a book has orders 3, 5 and 9, and the
    // article is at 5: before gives 3, after gives 9. An article at 10000000 is never taken as
    // next.
    const TZvSearchArticle* best = nullptr;
    for (const auto& other : corpus.allarticles) {
        if (other->id_book != a.id_book) continue;
        const qint32 o = other->id_order;
        if (before) {
            // The comparison is strict, so among articles sharing an order the first one met in
            // allarticles is kept.
            if (o < a.id_order && (!best || o > best->id_order)) best = other.get();
        } else {
            if (o > a.id_order && o < kNoNextOrder && (!best || o < best->id_order)) best = other.get();
        }
    }
    return best;
}

// Builds "previous|contents|next", used by the navigation pane and by the main-page templates. A
// missing neighbour leaves its field empty, as in "|Book, Оглавление|Next".
QString navigParams(const TZvSearchArticle& a, const TCorpus& corpus) {
    return GetPreviousArticleTitle(a, corpus) + u'|' + GetWikiOglavlenieTitle(a) + u'|' +
           GetNextArticleTitle(a, corpus);
}

// A verse: every line a paragraph in opening and closing templates, the first
// carrying the parameter that the main page passes in.
QString convertVerse(QString s) {
    // Trace for "a\r\nb": the text becomes "<p>a</p>\r\n<p>b</p>\r\n<p>" (with <p> the full
    // opening tag), then the chop and the template steps below give
    // "{{Opentagp}}{{{1}}}a{{Closetagp}}\r\n{{Opentagp}}b{{Closetagp}}" between the Shloka
    // templates.
    s.prepend(kParaOpen);
    if (!s.endsWith(kCrLf)) s += kCrLf;
    s.replace(kCrLf, QStringLiteral("</p>") + kCrLf + kParaOpen);
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.chop(kCrLf.size() + kParaOpen.size());  // the paragraph opened after the last line end
    // An empty line of the input has become an empty paragraph followed by CR LF, and it is
    // dropped here.
    s.remove(kParaOpen + QStringLiteral("</p>") + kCrLf);
    const QString open = QStringLiteral("{{Opentagp}}");
    // An opening directly followed by a stray CR or LF takes that character into the template, so
    // no line break starts the paragraph.
    s.replace(kParaOpen + u'\r', open);
    s.replace(kParaOpen + u'\n', open);
    s.replace(kParaOpen + kCrLf, open);
    s.replace(kParaOpen, open);
    s.replace(QStringLiteral("</p>"), QStringLiteral("{{Closetagp}}"));
    s = QStringLiteral("{{OpenShloka}}") + kCrLf + s + kCrLf + QStringLiteral("{{CloseShloka}}");
    const qsizetype first = s.indexOf(open);
    // Only the first paragraph gets the parameter. The main page includes this page as
    // "{{name|}}", so the parameter expands to nothing there.
    if (first >= 0) s.insert(first + open.size(), QStringLiteral("{{{1}}}"));
    // Empty paragraphs are removed only after the insertion, so the first paragraph keeps the
    // parameter even when it is empty.
    const QString emptyPara = open + QStringLiteral("{{Closetagp}}");
    s.remove(emptyPara + kCrLf);
    s.remove(emptyPara);
    return s;
}

// Books 42–44 get no author category. Any book not listed here falls back to the default category.
QString authorCategory(qint32 idBook) {
    if (idBook == 25 || idBook == 30) return QStringLiteral("[[Категория:Письма Л.С.Тарвена]]");
    if (idBook == 37 || idBook == 38) return QStringLiteral("[[Категория:Письма Д.Л.Тарвена]]");
    if (idBook == 40 || idBook == 41) return QStringLiteral("[[Категория:Тайная Доктрина]]");
    if (idBook >= 42 && idBook <= 44) return {};
    return QStringLiteral("[[Категория:Письма А.О.Тарвен]]");
}

// A letter or a book text of groups 2, 3 and 5: footnotes closed, then the
// navigation and the categories.
QString convertBookText(QString s, const TZvSearchArticle& a, const TCorpus& corpus) {
    s.remove(QStringLiteral("<body>"));
    s.remove(QStringLiteral("</body>"));
    // Repairs a span closing tag that runs straight into the next tag.
    s.replace(QStringLiteral("</span<"), QStringLiteral("</span><"));
    s += kCrLf + QStringLiteral("{{PerevodStroki}}") + kCrLf;
    // Footnotes need a list. When a PrimText heading already exists, only the list is appended;
    // otherwise the heading is added as well.
    if (s.contains(QStringLiteral("<ref>")) && !s.contains(QStringLiteral("<references/>"))) {
        if (s.contains(QStringLiteral("{{PrimText}}")))
            s += kCrLf + QStringLiteral("<references/>");
        else
            s += QStringLiteral("== {{PrimText}} ==") + kCrLf + QStringLiteral("<references/>");
    }
    const QString family = isLetterBook(a) ? QStringLiteral("[[Категория:Письма семьи Тарвен]]") : QString();
    // linktoscan1 becomes a category unless it is empty or holds the "|empty date|" marker.
    const QString date = !a.linktoscan1.isEmpty() && a.linktoscan1 != QLatin1String("|empty date|")
                             ? QStringLiteral("[[Категория:") + a.linktoscan1 + QStringLiteral("]]") + kCrLf
                             : QString();
    // The navigation pane comes before the categories. For a non-letter book, family is empty and
    // leaves a blank line.
    s += GetNavigPaneForWiki(a, corpus) + kCrLf;
    s += kCrLf + QStringLiteral("[[Категория:Источники]]") + kCrLf + family + kCrLf + date +
         authorCategory(a.id_book) + kCrLf + QStringLiteral("[[Категория:") + a.bookname + QStringLiteral("]]");
    return s;
}

// "<img ... src=images/B/name ...>" becomes "[[Изображение:BookB_name]]".
void convertImages(QString& s, qint32 bookOfPictures) {
    // Only this exact upper-case spelling is folded, so the search below finds "<img ".
    s.replace(QStringLiteral("<IMG"), QStringLiteral("<img"));
    const QString folder = QStringLiteral("images/%1/").arg(bookOfPictures);
    const QString prefix = QStringLiteral("Book%1_").arg(bookOfPictures);
    qsizetype from = 0;
    for (;;) {
        // Example with bookOfPictures 7: "<img src=\"images/7/a.jpg\" width=5>" becomes
        // "[[Изображение:Book7_a.jpg]]". The source runs from after "src=" to the first space
        // before '>', and quotes are then stripped.
        const qsizetype begin = s.indexOf(QStringLiteral("<img "), from);
        if (begin < 0) return;
        const qsizetype end = s.indexOf(u'>', begin);
        if (end < 0) return;  // unclosed: left as it is
        const qsizetype srcAt = s.indexOf(QStringLiteral("src="), begin);
        // A "src=" found past this tag's '>' belongs to a later tag, so this tag is skipped.
        if (srcAt < 0 || srcAt > end) {
            from = end + 1;  // a picture without a source stays
            continue;
        }
        qsizetype srcEnd = srcAt + 4;
        while (srcEnd < end && s[srcEnd] != u' ') ++srcEnd;
        QString src = s.mid(srcAt + 4, srcEnd - srcAt - 4);
        src.remove(u'"');
        src.remove(u'\'');
        src.replace(folder, prefix);
        const QString link = QStringLiteral("[[Изображение:") + src + QStringLiteral("]]");
        s.replace(begin, end + 1 - begin, link);
        // Scanning resumes after the inserted link, so the replacement is never rescanned.
        from = begin + link.size();
    }
}

// "[[#id#" becomes "[[" + the name the lookup gives; unknown ids stay.
void resolveIdLinks(QString& s, const TWikiLinkLookup& lookup) {
    const QString open = QStringLiteral("[[#");
    qsizetype from = 0;
    for (;;) {
        // Example: "[[#12#|x]]", with the lookup giving "Enc" for "12", becomes "[[Enc|x]]". The
        // text from the first '#' through the second is replaced.
        const qsizetype begin = s.indexOf(open, from);
        if (begin < 0) return;
        const qsizetype idBegin = begin + open.size();
        const qsizetype hash = s.indexOf(u'#', idBegin);
        // Without a second '#', no further id link can be complete, so scanning ends.
        if (hash < 0) return;
        const QString id = s.mid(idBegin, hash - idBegin);
        const QString name = lookup ? lookup(id) : QString();
        // An id containing "]" or "|" means the second '#' lies outside this link. Such a link,
        // like an unknown id, stays, and the scan moves on past its "[[#".
        if (name.isNull() || id.contains(u']') || id.contains(u'|')) {
            from = idBegin;
            continue;
        }
        s.replace(begin + 2, hash + 1 - (begin + 2), name);
        from = begin + 2 + name.size();
    }
}

// Gives "== {{name}} ==\r\n{{header}}{{templID}}{{footer}}\r\n\r\n"; with templ "LettersSection"
// and id 5 the middle part is "{{LettersSection5}}".
QString section(const char* name, const char* header, const char* templ, const char* footer, qint32 id) {
    return QStringLiteral("== {{%1}} ==").arg(QLatin1String(name)) + kCrLf + QStringLiteral("{{%1}}").arg(QLatin1String(header)) +
           QStringLiteral("{{%1%2}}").arg(QLatin1String(templ)).arg(id) +
           QStringLiteral("{{%1}}").arg(QLatin1String(footer)) + kCrLf + kCrLf;
}

}  // namespace

QString ScanPrefixForBook(qint32 idBook) {
    static constexpr const char* kPrefixes[] = {"Zov",    "Ozar", "Ob",   "Zv",   "Bespr1-", "Bespr2-", "Ierar",
                                                "Serdze", "MO1-", "MO2-", "MO3-", "Aum",     "Brat",    "Sm_"};
    // Only books 1 to 14 have a prefix, taken from the table at index idBook - 1.
    if (idBook < 1 || idBook > qint32(std::size(kPrefixes))) return {};
    return QString::fromLatin1(kPrefixes[idBook - 1]);
}

QString ScanPageNumber(qint32 idBook, const QString& fileName) {
    QString page = fileName;
    page.remove(QStringLiteral(".gif"));
    page.remove(QStringLiteral(".jpg"));
    const QString prefix = ScanPrefixForBook(idBook);
    // Example: book 1 with "Zov012.gif" gives "012". Every occurrence of the prefix is removed,
    // not only the leading one.
    if (!prefix.isEmpty()) return page.remove(prefix);
    // Book without a prefix: "scan_77.jpg" gives "77", and "cover.jpg" with no trailing digits
    // gives "cover".
    qsizetype digits = page.size();
    while (digits > 0 && page[digits - 1].isDigit()) --digits;
    return digits < page.size() ? page.mid(digits) : page;
}

TWikiLinkLookup CorpusLinkLookup(const TCorpus& corpus) {
    // The lambda keeps a reference to corpus, so the corpus must outlive the lookup.
    return [&corpus](const QString& id) -> QString {
        bool ok = false;
        if (id.startsWith(QLatin1String("artid"))) {
            // "artid5" gives 5. A non-numeric rest or an unknown article yields a null string,
            // which leaves the link unchanged.
            const qint32 n = id.mid(5).toInt(&ok);
            const TZvSearchArticle* a = ok ? corpus.GetArticleByID(n) : nullptr;
            return a ? ArticlePageTitle(*a) : QString();
        }
        // A plain number names an index article, and its wikititle is the target page.
        const qint32 n = id.toInt(&ok);
        const TZvSearchArticle* title = ok ? corpus.GetIndexArticleByID(n) : nullptr;
        return title ? title->wikititle : QString();
    };
}

QString GetPreviousArticleTitle(const TZvSearchArticle& a, const TCorpus& corpus) {
    const TZvSearchArticle* p = neighbour(a, corpus, true);
    return p ? p->GetWikiArticleName(false) : QString();
}

QString GetNextArticleTitle(const TZvSearchArticle& a, const TCorpus& corpus) {
    const TZvSearchArticle* n = neighbour(a, corpus, false);
    return n ? n->GetWikiArticleName(false) : QString();
}

QString GetWikiOglavlenieTitle(const TZvSearchArticle& a) {
    // Books 88 and 89 join the contents title with a period; every other book uses a comma.
    if (a.id_book == 88 || a.id_book == 89) return a.bookname + QStringLiteral(". Оглавление");
    return a.bookname + QStringLiteral(", Оглавление");
}

QString GetNavigPaneForWiki(const TZvSearchArticle& a, const TCorpus& corpus) {
    return QStringLiteral("{{") +
           (isLetterBook(a) ? QStringLiteral("LetterPostEdit") : QStringLiteral("BookPostEdit")) + u'|' +
           navigParams(a, corpus) + QStringLiteral("}}");
}

QString ConvertArticleToWiki(const TZvSearchArticle& a, const TCorpus& corpus, const TWikiLinkLookup& lookup) {
    QString s = a.parcont1;
    // Group 1 goes through the verse conversion and groups 2, 3 and 5 through the book-text
    // conversion. Any other group gets only the common steps below.
    const bool bookText = a.id_group == 2 || a.id_group == 3 || a.id_group == 5;
    if (a.id_group == 1)
        s = convertVerse(s);
    else if (bookText)
        s = convertBookText(s, a, corpus);

    // Only book texts map their own picture folder; other texts look for "images/0/".
    convertImages(s, bookText ? a.id_book : 0);
    s.remove(QStringLiteral("<o:p>"));
    s.remove(QStringLiteral("</o:p>"));
    s.replace(QStringLiteral("<a"), QStringLiteral("<span"));
    s.replace(QStringLiteral("</a>"), QStringLiteral("</span>"));
    // Id links are resolved after the anchors became spans, and before the LetterInfo template is
    // prepended.
    resolveIdLinks(s, lookup);
    if (a.id_group == 2) {
        s.prepend(QStringLiteral("{{LetterInfo|") + a.letterfrom + u'|' + a.letterto + u'|' + a.letterdate + u'|' +
                  a.letterizd + u'|' + a.letterfromaddr + u'|' + a.lettertoaddr + QStringLiteral("}}"));
    }
    // Runs last, so it also reaches the letter fields in LetterInfo.
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return s;
}

QString ConvertArticleToWiki(const TZvSearchArticle& a, const TCorpus& corpus) {
    // Uses the corpus lookup for id links.
    return ConvertArticleToWiki(a, corpus, CorpusLinkLookup(corpus));
}

QString CreateShlokaMainPage(const TZvSearchArticle& a, const TCorpus& corpus) {
    const QString p = navigParams(a, corpus);
    const bool canon = a.id_group == 1;
    QString s = QStringLiteral("{{TocOrNot}} {{ShlokaPageHeader|") + p + QStringLiteral("}}{{TitleImage|") +
                QString::number(a.id_book) + QStringLiteral("}}") + kCrLf;
    // Includes the text page as a template with an empty first argument, which fills the "{{{1}}}"
    // the verse conversion placed.
    s += QStringLiteral("{{ShlokaPreEdit}}{{") + a.GetWikiArticleName(true) + QStringLiteral("|}}{{ShlokaPostEdit|") + p +
         QStringLiteral("}}") + kCrLf;
    // The scan section is written only when the article has scans, with one PagescanList entry per
    // file.
    if (!a.scans.isEmpty()) {
        s += QStringLiteral("== {{ScanSectionName|%1}} ==").arg(a.id_book) + kCrLf + QStringLiteral("{{Pagescansbegin}}") + kCrLf;
        for (const QString& scan : a.scans)
            s += QStringLiteral("{{PagescanList|") + scan + u'|' + a.bookname + QStringLiteral(", стр.") +
                 ScanPageNumber(a.id_book, scan) + QStringLiteral("}}");
        s += kCrLf + QStringLiteral("{{Pagescansend}}") + kCrLf;
    }
    // The corrections section appears only when corr_bylo holds entries. Its template name joins
    // the book id with the trimmed ProceedParname of parname.
    if (!a.corr_bylo.isEmpty()) {
        s += QStringLiteral("== {{IsprSectionName}} ==") + kCrLf + QStringLiteral("{{IspravlHeader}}") + kCrLf +
             QStringLiteral("{{Исправления%1.").arg(a.id_book) + ProceedParname(a.parname).trimmed() +
             QStringLiteral("|fff|EBEEF2}}") + kCrLf + QStringLiteral("{{IspravlFooter}}") + kCrLf + kCrLf;
    }
    // The canon sections exist only for group 1. Each is written when IsEmptyPP says its field has
    // content, and is keyed by Fid.
    if (canon) {
        if (!IsEmptyPP(a.fromsymphony))
            s += QStringLiteral("== {{SymSectionName}} ==") + kCrLf + QStringLiteral("{{OpenSym}}{{Symphony%1}}{{CloseSym}}").arg(a.Fid) +
                 kCrLf + kCrLf;
        if (!IsEmptyPP(a.fromletters))
            s += section("LettersSectionName", "LettersSectionHeader", "LettersSection", "LettersSectionFooter", a.Fid);
        if (!IsEmptyPP(a.othersources))
            s += section("CitesSectionName", "CitesSectionHeader", "CitesSection", "CitesSectionFooter", a.Fid);
        if (!IsEmptyPP(a.redactions))
            s += section("RedactionSectionName", "RedactionSectionHeader", "RedactionSection", "RedactionSectionFooter", a.Fid);
        if (!IsEmptyPP(a.comments))
            s += section("CommentsSectionName", "CommentsSectionHeader", "CommSection", "CommentsSectionFooter", a.Fid);
    }
    s += QStringLiteral("{{ShlokaPageFooter|") + p + QStringLiteral("}}");
    if (canon)
        s += kCrLf + QStringLiteral("[[Category:Учение]]") + kCrLf + QStringLiteral("[[Category:") + a.bookname +
             QStringLiteral("]]");
    return s;
}

QString GenerateContentsForBook(const TZvSearchArticle& a, const TCorpus& corpus) {
    std::vector<const TZvSearchArticle*> pages;
    for (const auto& other : corpus.allarticles)
        if (other->id_book == a.id_book) pages.push_back(other.get());
    // stable_sort keeps corpus order among equal id_order. Unlike next-article navigation, orders
    // from 10000000 up are listed too.
    std::stable_sort(pages.begin(), pages.end(),
                     [](const TZvSearchArticle* x, const TZvSearchArticle* y) { return x->id_order < y->id_order; });
    QString s;
    for (const TZvSearchArticle* page : pages) {
        const QString name = page->GetWikiArticleName(false);
        QString shown = name;
        // The link target keeps underscores, while the shown label uses spaces.
        shown.replace(u'_', u' ');
        s += QStringLiteral("# [[") + name + u'|' + shown + QStringLiteral("]] ") + kCrLf;
    }
    return s;
}

QString ArticleWikiText(const TZvSearchArticle& a, const TCorpus& corpus, bool textPage) {
    // A group-6 article ignores textPage: its stored text is sent between two copies of the pane.
    if (a.id_group == 6) {
        const QString pane = GetNavigPaneForWiki(a, corpus);
        return pane + a.parcont1 + pane;
    }
    return textPage ? ConvertArticleToWiki(a, corpus) : CreateShlokaMainPage(a, corpus);
}

}  // namespace velmar

namespace velmar {

TEditResult SaveWikiArticle(const QString& text, const QString& pageName, TWikiSession& session, THttpClient* client,
                            const TEditFormOptions& options) {
    // A failed login returns before any client is made or any request is sent.
    if (!session.LoginToVelmarWiki()) {
        TEditResult failed;
        failed.problem = QStringLiteral("the login to the wiki failed");
        return failed;
    }
    // own keeps a per-call client alive until WriteWikiPage returns.
    std::unique_ptr<THttpClient> own;
    if (client) {
        // A caller's client gets the cookies of a freshly made session client and a limit of 10
        // redirects.
        client->ImportCookies(session.NewClient(true)->ExportCookies());
        client->SetMaxRedirects(10);
    } else {
        own = session.NewClient(true);
        client = own.get();
    }
    return WriteWikiPage(*client, session.server(), pageName, text, session.login(), options);
}

TUploadJob PrepareArticleUpload(const TZvSearchArticle& a, const TCorpus& corpus, bool textPage) {
    TUploadJob job;
    // This is the only step that reads the corpus, so it runs on the thread that owns it.
    job.articleId = a.Fid;
    job.pageName = a.GetWikiArticleName(textPage);
    job.text = ArticleWikiText(a, corpus, textPage);
    job.checkTitle = ArticlePageTitle(a);
    return job;
}

TUploadResult RunArticleUpload(const TUploadJob& job, const TWikiSession& session, THttpClient* client,
                               const TEditFormOptions& options) {
    TUploadResult result;
    result.pageName = job.pageName;
    result.text = job.text;
    // Without a page name, nothing is sent over the network.
    if (job.pageName.isEmpty()) {
        result.problem = QStringLiteral("the article has no wiki page name");
        return result;
    }
    std::unique_ptr<THttpClient> own;
    if (!client) {
        own = session.NewClient(true);
        client = own.get();
    }
    result.edit = WriteWikiPage(*client, session.server(), job.pageName, job.text, session.login(), options);
    // ok reflects only the write. A failed check below sets versionProblem but leaves ok true.
    result.ok = result.edit.ok;
    if (!result.ok) {
        result.problem = result.edit.problem;
        return result;
    }
    // The page is written: the article's own page is checked again, and its
    // newest trusted revision is the version the article now has.
    if (job.checkTitle.isEmpty()) {
        result.versionProblem = QStringLiteral("the article has no page to check");
        return result;
    }
    try {
        // Only timestamps and users are requested; the page content is not needed to find the
        // version.
        const TWikAPIPages pages = LoadPages(session, {job.checkTitle}, QStringLiteral("timestamp|user"));
        const TRevisionItem* rev = TrustedNewestRevision(
            pages, job.checkTitle, [&session](const QString& user) { return session.IsTrustedEditor(user); });
        if (rev)
            result.checkedVersion = rev->timestamp;
        else
            result.versionProblem = QStringLiteral("the article's page has no revision by a trusted editor");
    } catch (const EVelmarError& e) {
        result.versionProblem = QStringLiteral("the check after the upload failed: ") + e.message();
    }
    return result;
}

void ApplyArticleUpload(TCorpus& corpus, TZvSearchArticle& a, TUploadResult& result) {
    result.versionUpdated = false;
    // A checkedVersion of 0 means the check found no trusted revision, so the article keeps its
    // dates.
    if (!result.ok || result.checkedVersion == 0) return;
    const TDateTime version = result.checkedVersion;
    // When both dates already equal the checked revision, the cache file is not rewritten.
    if (SameRevisionTime(version, a.versiondate) && SameRevisionTime(version, a.updateversiondate)) return;
    // The old values are kept so that a failed SaveBook leaves the article exactly as it was.
    const TDateTime oldVersion = a.versiondate;
    const TDateTime oldUpdate = a.updateversiondate;
    const bool oldNeed = a.articleNeedUpdate;
    a.updateversiondate = version;
    // versiondate copies updateversiondate, so both end equal to the checked revision.
    a.versiondate = a.updateversiondate;
    a.articleNeedUpdate = false;
    try {
        // SaveBook rewrites the whole book's cache file, not just this article.
        corpus.SaveBook(a.id_book);
    } catch (const EVelmarError& e) {
        a.versiondate = oldVersion;
        a.updateversiondate = oldUpdate;
        a.articleNeedUpdate = oldNeed;
        result.versionProblem = QStringLiteral("the cache file was not written: ") + e.message();
        return;
    }
    // Set only after the cache file was written.
    result.versionUpdated = true;
}

TUploadResult SaveArticleToWiki(TCorpus& corpus, TZvSearchArticle& a, TWikiSession& session, THttpClient* client,
                                bool textPage, const TEditFormOptions& options) {
    // Runs all three steps on the calling thread, which must therefore own the corpus.
    TUploadResult result = RunArticleUpload(PrepareArticleUpload(a, corpus, textPage), session, client, options);
    ApplyArticleUpload(corpus, a, result);
    return result;
}

}  // namespace velmar
