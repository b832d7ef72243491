/*
 * Builds the HTML page of text excerpts for search results. ExcerptPlainText turns an article's
 * markup into plain text. ArticleExcerpts uses ExcerptWord to find each highlight word's hits in
 * that text, cuts a window of context around each hit, marks the word in red bold spans and orders
 * the excerpts by position. OpenHTMLView first prunes the search's all-words list with
 * RemoveIncludes. It then writes, for each visible result in the range, a caption link followed by
 * that result's excerpts.
 */
#include "search/search_panel_excerpts.h"

#include "common/text_helpers.h"
#include "corpus/corpus.h"
#include "search/letters.h"
#include "search/local_data.h"
#include "search/search_lists.h"
#include "search/tokenizer.h"

#include <algorithm>

namespace velmar {

namespace {

const QString kMarkOpen = QStringLiteral("<span style=\"color:#ff0000; font-weight:bold;\">");
const QString kMarkClose = QStringLiteral("</span>");

bool isWordChar(QChar c) { return IsAnyBukva(c) || IsDigit(c); }

// A highlight entry: "[" and "]" ask for a word boundary before and after.
struct ExcerptWord {
    QString core;  // upper case
    bool boundaryBefore = false;
    bool boundaryAfter = false;

    explicit ExcerptWord(const QString& entry) {
        QString w = entry;
        boundaryBefore = w.startsWith(u'[');
        if (boundaryBefore) w.remove(0, 1);
        boundaryAfter = w.endsWith(u']');
        if (boundaryAfter) w.chop(1);
        core = upperCaseSimple(w);
    }

    // The next occurrence at or after from in upper-case text, -1 for none.
    qsizetype find(const QString& upper, qsizetype from) const {
        // When a boundary test fails, the search resumes at f + 1, so overlapping occurrences are
        // still tried. The start and the end of the text count as boundaries.
        for (qsizetype f = upper.indexOf(core, from); f >= 0; f = upper.indexOf(core, f + 1)) {
            const qsizetype end = f + core.size();
            if (boundaryBefore && f > 0 && isWordChar(upper[f - 1])) continue;
            if (boundaryAfter && end < upper.size() && isWordChar(upper[end])) continue;
            return f;
        }
        return -1;
    }

    QString mark(const QString& text) const {
        const QString upper = upperCaseSimple(text);
        QString out;
        qsizetype copied = 0;
        // Searching again after the end of the marked hit keeps marks from overlapping. Only the
        // positions come from the upper-case copy; every piece that is copied out is taken from
        // the original text.
        for (qsizetype f = find(upper, 0); f >= 0; f = find(upper, f + core.size())) {
            out += QStringView(text).sliced(copied, f - copied);
            out += kMarkOpen;
            out += QStringView(text).sliced(f, core.size());
            out += kMarkClose;
            copied = f + core.size();
        }
        out += QStringView(text).sliced(copied);
        return out;
    }
};

// The number of characters kept on each side of a hit before the window is widened to whole words.
constexpr int kContext = 30;
constexpr int kMostExcerpts = 15;  // more than this: each further word gives one

}  // namespace

QString ExcerptPlainText(const QString& markup) {
    QString s = markup;
    // "&amp;" is replaced before the bare "&amp", so the semicolon form leaves no stray ";".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    s.replace(QStringLiteral("&amp"), QStringLiteral("&"));
    s.replace(QStringLiteral("&#243;"), QStringLiteral("о"));
    s = removetags(s);
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    dropLinkTargets(s);
    s.replace(QStringLiteral("]]"), QStringLiteral(" "));
    // The replacements do not repeat. A run of five blanks becomes three, and then two, so runs
    // get shorter but need not shrink to one.
    s.replace(QStringLiteral("   "), QStringLiteral(" "));
    s.replace(QStringLiteral("  "), QStringLiteral(" "));
    return s;
}

QStringList ArticleExcerpts(const QString& text, const QStringList& words) {
    const QString upper = upperCaseSimple(text);
    const qsizetype n = text.size();
    std::vector<std::pair<qsizetype, QString>> excerpts;  // hit position, excerpt
    for (const QString& entry : words) {
        const ExcerptWord w(entry);
        if (w.core.isEmpty()) continue;
        for (qsizetype f = w.find(upper, 0); f >= 0;) {
            qsizetype left = std::max<qsizetype>(f - kContext, 0);
            while (left > 0 && IsAnyBukva(text[left - 1])) --left;
            const qsizetype rightStart = f + w.core.size();
            qsizetype right = std::min(rightStart + kContext, n);
            while (right > rightStart && right < n && IsAnyBukva(text[right - 1]) && IsAnyBukva(text[right])) ++right;
            // The leading "..." is always added, even when left is 0. The trailing one is added
            // only when text follows.
            QString excerpt = QStringLiteral("...") + text.mid(left, right - left);
            if (right < n) excerpt += QStringLiteral("...");
            excerpts.emplace_back(f, w.mark(excerpt));
            // The count runs over all words so far. The 16th excerpt ends this word's loop, and
            // every later word adds one excerpt before it breaks out as well.
            if (int(excerpts.size()) > kMostExcerpts) break;
            // Searching resumes past the window, so a hit that lies inside this excerpt gets no
            // excerpt of its own. w.mark still marks it inside this one.
            f = w.find(upper, right);
        }
    }
    // Stable sort: when two words hit at the same position, their excerpts keep the order of the
    // words list.
    std::stable_sort(excerpts.begin(), excerpts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (auto& e : excerpts) out << std::move(e.second);
    return out;
}

TExcerptPage OpenHTMLView(TLocalData& ld, TCorpus& corpus, int s) {
    // This changes the search's own list in place, so later highlighting also works with the
    // pruned words.
    RemoveIncludes(ld.SearchAllWordsList);
    const QStringList words = ld.SearchAllWordsList;

    TExcerptPage page;
    page.highlight = words;
    QString blocks;
    const int count = int(ld.searchresults.size());
    s = std::max(s, 0);
    // Computed in 64 bits so that s + kExcerptPageResults cannot overflow int when s is large.
    const int end = int(std::min<qint64>(count, qint64(s) + kExcerptPageResults));
    for (int i = s; i < end; ++i) {
        TZvSearchResult& r = *ld.searchresults[size_t(i)];
        // Skipped results still use up indexes of the range. firstIndex and lastIndex therefore
        // span the indexes looked at, not the number of results shown.
        if (!ld.IsVisible(r) || r.hidden_as_duplicate) continue;
        const TZvSearchArticle* a = r.article(corpus);
        if (!a) continue;
        // Headed like the result's row: many articles have no encyclopedia title.
        const QString caption = r.caption().isEmpty() ? ResultCaption(corpus, *a) : r.caption();
        // The caption is escaped because it is placed inside the page's markup. The link carries
        // the article's Fid.
        blocks += QStringLiteral("<a href=\"[artidx:") + QString::number(a->Fid) + QStringLiteral("]\">") +
                  caption.toHtmlEscaped() + QStringLiteral("</a><br>");
        for (const QString& e : ArticleExcerpts(ExcerptPlainText(a->parcont1), words)) blocks += e + QStringLiteral("<br>");
        blocks += QStringLiteral("<br>");
    }
    // When s is at or past the result count, the range stays at -1.
    if (s < end) {
        page.firstIndex = s;
        page.lastIndex = end - 1;
    }
    page.html = QStringLiteral(
                    "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                    "<style>body {color:black; font-size:14pt; font-family:Times New Roman; "
                    "background-color:white;}</style></head><body>") +
                blocks + QStringLiteral("</body>");
    return page;
}

}  // namespace velmar
