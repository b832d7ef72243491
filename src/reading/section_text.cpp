/*
 * Rewrites the link markup of section texts into HTML anchors and turns wiki italics into tags.
 * UpdateLinksToWWW runs two passes over the same string in a fixed order: wiki links found by
 * FindWikiLink first, then bracketed web addresses. Each pass resumes just after the text it has
 * inserted, so that pass never scans its own output again.
 */
#include "reading/section_text.h"

#include "corpus/corpus.h"
#include "reading/wiki_address.h"
#include "reading/wiki_link.h"
#include "settings/parameters.h"

namespace velmar {

namespace {

void wikiLinks(QString& tx, TCorpus& corpus, const TZvParameters& params) {
    TWikiLink link;
    qsizetype from = 0;
    while (FindWikiLink(tx, from, link)) {
        QString target = link.target;
        const TZvSearchArticle* article = nullptr;
        // An id link names a corpus article directly; the target is cleared so no page-name lookup
        // follows. An index link takes the index article's wikititle, or nothing when the id is
        // unknown.
        if (const qint32 id = CorpusLinkId(target); id >= 0) {
            article = corpus.GetArticleByID(id);
            target.clear();
        } else if (const qint32 iid = IndexLinkId(target); iid >= 0) {
            const TZvSearchArticle* ia = corpus.GetIndexArticleByID(iid);
            target = ia ? ia->wikititle : QString();
        }
        // Page names use underscores for blanks, both for the corpus lookup and the web address.
        target.replace(u' ', u'_');

        QString open;
        if (params.ShowWikiLinks) {
            if (!article && !target.isEmpty()) article = corpus.GetArticleByWikiName(target);
            // A corpus article, opened through [artidx:], wins over the web page address.
            if (article)
                open = QStringLiteral("<a href=\"[artidx:%1]\">").arg(article->Fid);
            else if (!target.isEmpty())
                open = QStringLiteral("<a href=\"") + WikiPageAddress(params, target) + QStringLiteral("\">");
        }
        // An anchor is closed only where one was opened.
        const QString rendered = open + link.kept + (open.isEmpty() ? QString() : QStringLiteral("</a>"));
        // The whole link markup is replaced by the rendered text; without ShowWikiLinks that is
        // just the kept text.
        tx.replace(link.begin, link.end - link.begin, rendered);
        // Resuming after the inserted text stops the link's own kept text from being matched
        // again.
        from = link.begin + rendered.size();
    }
}

void externalLinks(QString& tx) {
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = tx.indexOf(QStringLiteral("[http"), from);
        if (open < 0) return;
        const qsizetype close = tx.indexOf(u']', open);
        // A "[http" with no "]" after it ends the pass and leaves the rest of the text as it is.
        if (close < 0) return;
        const QString inside = tx.mid(open + 1, close - open - 1);
        const qsizetype blank = inside.indexOf(u' ');
        QString url = blank < 0 ? inside : inside.left(blank);
        // A link without its own text shows its address rather than nothing.
        const QString shown = blank < 0 ? url : inside.mid(blank + 1);
        // Escaping quotes keeps the href attribute from ending early.
        url.replace(u'"', QStringLiteral("%22"));
        const QString anchor = QStringLiteral("<a href=\"") + url + QStringLiteral("\">") + shown + QStringLiteral("</a>");
        tx.replace(open, close + 1 - open, anchor);
        from = open + anchor.size();
    }
}

}  // namespace

void UpdateLinksToWWW(QString& tx, TCorpus& corpus, const TZvParameters& params) {
    wikiLinks(tx, corpus, params);
    externalLinks(tx);
}

QString WikiToHTML(const QString& s) {
    QString r;
    r.reserve(s.size() + 16);
    // Marks alternate: "''a'' b" gives "<i>a</i> b". An odd mark count leaves a "<i>" unclosed,
    // and in "'''x" the third quote stays as text, giving "<i>'x".
    bool open = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\'' && i + 1 < s.size() && s[i + 1] == u'\'') {
            r += open ? QStringLiteral("<i>") : QStringLiteral("</i>");
            open = !open;
            ++i;
        } else {
            r += s[i];
        }
    }
    return r;
}

}  // namespace velmar
