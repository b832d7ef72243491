/*
 * Builds revision queries to the wiki's api.php and turns the XML answers into pages and
 * revisions. LoadPages splits the titles into queries of at most kMaxTitlesPerQuery, LoadXML
 * encodes each query into one URL and fetches it, and ParseAPIXML walks the answer with the markup
 * scanner. FindPageByTitle and NormalizeTitle let callers find a page under the title they asked
 * for, even after the wiki renamed it. A malformed or refused answer ends in EWikiAnswerError.
 */
#include "sync/wiki_api.h"

#include "sync/markup_scan.h"
#include "sync/url_encoding.h"
#include "sync/wiki_session.h"

#include <QRegularExpression>

namespace velmar {

namespace {

// Reads one element that may be missing: false when there is none.
bool optionalElement(const QString& tag, QString& source, QString* attributes, QString* content,
                     bool remove = false) {
    // A broken element throws instead of returning false, so a cut-off answer is never read as one
    // that simply lacks the element.
    switch (GetTagContentAdv(tag, source, attributes, content, false, remove)) {
    case TTagScan::Found: return true;
    case TTagScan::None: return false;
    case TTagScan::Broken: break;
    }
    throw EWikiAnswerError(QStringLiteral("the answer is cut off in <%1>").arg(tag));
}

int toInt(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is not a number gives 0, so a page without a pageid or ns attribute gets 0.
    return ok ? value : 0;
}

bool hasAttribute(const QString& name, const QString& attributes) {
    bool present = false;
    // Only presence matters and the value is ignored, so an attribute with an empty value counts
    // as present.
    GetParamVal(name, attributes, &present);
    return present;
}

// The text of a revision: in a main slot (newer wikis) or in the rev element itself.
QString revisionText(QString revContent) {
    QString slots;
    // A revision without slots is its own text; when slots are present but none has the role main,
    // the text is empty.
    if (!optionalElement(QStringLiteral("slots"), revContent, nullptr, &slots)) return DecodeEntities(revContent);
    QString attributes;
    QString text;
    // Each slot found is removed from slots, so the next call finds the one after it, and the loop
    // ends when none is left.
    while (optionalElement(QStringLiteral("slot"), slots, &attributes, &text, true)) {
        if (GetParamVal(QStringLiteral("role"), attributes) == u"main") return DecodeEntities(text);
    }
    return {};
}

TRevisionItem readRevision(const QString& attributes, const QString& content) {
    TRevisionItem rev;
    rev.user = GetParamVal(QStringLiteral("user"), attributes);
    rev.timestamp = StrStampToNormal(GetParamVal(QStringLiteral("timestamp"), attributes));
    rev.content = revisionText(content);
    return rev;
}

TWikiApiPage readPage(const QString& attributes, QString content) {
    TWikiApiPage page;
    page.title = GetParamVal(QStringLiteral("title"), attributes);
    page.pageid = toInt(GetParamVal(QStringLiteral("pageid"), attributes));
    page.ns = toInt(GetParamVal(QStringLiteral("ns"), attributes));
    page.missing = hasAttribute(QStringLiteral("missing"), attributes) ||
                   hasAttribute(QStringLiteral("invalid"), attributes);
    QString revisions;
    if (!optionalElement(QStringLiteral("revisions"), content, nullptr, &revisions)) return page;
    QString revAttributes;
    QString revContent;
    while (optionalElement(QStringLiteral("rev"), revisions, &revAttributes, &revContent, true))
        page.revisions.append(readRevision(revAttributes, revContent));
    return page;
}

// Namespace names as the Russian wiki writes them, by their English and Russian names.
QString localNamespace(const QString& name) {
    static const struct {
        const char16_t* english;
        const char16_t* russian;
    } names[] = {
        {u"Template", u"Шаблон"}, {u"Category", u"Категория"}, {u"File", u"Файл"},
        {u"Image", u"Файл"},      {u"Help", u"Справка"},       {u"User", u"Участник"},
        {u"Special", u"Служебная"}, {u"Talk", u"Обсуждение"},  {u"MediaWiki", u"MediaWiki"},
    };
    // Matching is case-insensitive on either name, and both map to the Russian one, so "image" and
    // "Файл" both give "Файл"; an unknown prefix gives an empty string.
    for (const auto& n : names) {
        if (name.compare(QStringView(n.english), Qt::CaseInsensitive) == 0 ||
            name.compare(QStringView(n.russian), Qt::CaseInsensitive) == 0)
            return QString::fromUtf16(n.russian);
    }
    return {};
}

QString upperFirst(const QString& s) { return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1); }

}  // namespace

const TRevisionItem* TWikiApiPage::GetNewestRevision() const {
    const TRevisionItem* newest = nullptr;
    for (const TRevisionItem& rev : revisions) {
        // Only a strictly later timestamp replaces the newest, so among equal timestamps the first
        // in the list is kept; a page with no revisions gives null.
        if (newest == nullptr || rev.timestamp > newest->timestamp) newest = &rev;
    }
    return newest;
}

const TWikiApiPage* TWikAPIPages::FindPageByTitle(const QString& title) const {
    const QString normalizedByWiki = normalized.value(title);
    const QString normalizedHere = NormalizeTitle(title);
    // Candidates are tried in order: the title as asked, the wiki's normalization of it from the
    // answer, then the local one. A title absent from normalized gives an empty value, which is
    // skipped.
    for (const QString& wanted : {title, normalizedByWiki, normalizedHere}) {
        if (wanted.isEmpty()) continue;
        for (const TWikiApiPage& page : pages) {
            if (page.title == wanted) return &page;
        }
    }
    return nullptr;
}

TDateTime StrStampToNormal(const QString& stamp) {
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z$"));
    const QRegularExpressionMatch m = form.match(stamp.trimmed());
    // Only the exact form YYYY-MM-DDTHH:MM:SSZ, after trimming, is read, as UTC; any other text,
    // or a date or time out of range, gives 0.
    if (!m.hasMatch()) return 0;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid()) return 0;
    return QDateTimeToDateTime(QDateTime(date, time, Qt::UTC));
}

QString NormalizeTitle(const QString& title) {
    QString t = title;
    t.replace(u'_', u' ');
    t = t.simplified();
    const qsizetype colon = t.indexOf(u':');
    // A colon at position 0 does not start a namespace. For "template:foo_bar" the steps give
    // "template:foo bar", the prefix maps to "Шаблон", and the result is "Шаблон:Foo bar".
    if (colon > 0) {
        const QString ns = localNamespace(t.left(colon).trimmed());
        if (!ns.isEmpty()) return ns + u':' + upperFirst(t.mid(colon + 1).trimmed());
    }
    return upperFirst(t);
}

TWikAPIPages ParseAPIXML(const QString& text) {
    // The wiki never declares entities; an answer that does would have its
    // own names taken for text (and, by a parser, expanded without end).
    if (text.contains(QLatin1String("<!ENTITY"), Qt::CaseInsensitive))
        throw EWikiAnswerError(QStringLiteral("the answer declares entities of its own"));
    QString source = text;
    QString apiAttributes;
    QString api;
    switch (GetTagContentAdv(QStringLiteral("api"), source, &apiAttributes, &api)) {
    case TTagScan::Found: break;
    case TTagScan::None: throw EWikiAnswerError(QStringLiteral("not an answer of the wiki's query interface"));
    case TTagScan::Broken: throw EWikiAnswerError(QStringLiteral("the answer is cut off"));
    }
    QString errorAttributes;
    // An error element ends the parse with its code and info, even when pages came with it.
    if (optionalElement(QStringLiteral("error"), api, &errorAttributes, nullptr)) {
        throw EWikiAnswerError(QStringLiteral("the wiki answered with an error: %1 (%2)")
                                   .arg(GetParamVal(QStringLiteral("code"), errorAttributes),
                                        GetParamVal(QStringLiteral("info"), errorAttributes)));
    }
    TWikAPIPages result;
    QString query;
    // An answer without query or pages is not an error: it gives an empty result.
    if (!optionalElement(QStringLiteral("query"), api, nullptr, &query)) return result;
    QString normalized;
    if (optionalElement(QStringLiteral("normalized"), query, nullptr, &normalized)) {
        QString attributes;
        // Each n element maps a title as sent to the title the wiki uses, which FindPageByTitle
        // looks up later.
        while (optionalElement(QStringLiteral("n"), normalized, &attributes, nullptr, true)) {
            result.normalized.insert(GetParamVal(QStringLiteral("from"), attributes),
                                     GetParamVal(QStringLiteral("to"), attributes));
        }
    }
    QString pages;
    if (!optionalElement(QStringLiteral("pages"), query, nullptr, &pages)) return result;
    QString attributes;
    QString content;
    while (optionalElement(QStringLiteral("page"), pages, &attributes, &content, true))
        result.pages.append(readPage(attributes, content));
    return result;
}

QString LoadXML(THttpClient& client, const QString& server, const QStringList& titles, const QString& rvprop) {
    if (titles.size() > kMaxTitlesPerQuery)
        throw EWikiAnswerError(QStringLiteral("%1 titles in one query").arg(titles.size()));
    QStringList encoded;
    for (const QString& title : titles) encoded.append(EncodeURLComponent(title));
    // Titles are joined by "%7C", an escaped "|", which EncodeURL keeps as it is because it is a
    // valid escape; the already escaped titles likewise pass through EncodeURL unchanged.
    const QString url = server + QStringLiteral("/api.php?action=query&prop=revisions&titles=") +
                        encoded.join(QStringLiteral("%7C")) + QStringLiteral("&rvprop=") +
                        EncodeURLComponent(rvprop) + QStringLiteral("&rvslots=main&format=xml");
    const THttpResponse r = client.Get(EncodeURL(url));
    // Any status that ok() rejects throws, so an HTTP error page is never parsed.
    if (!r.ok()) throw EWikiAnswerError(QStringLiteral("the wiki answered with status %1").arg(r.status));
    QString text = r.text();
    // Every line break becomes CRLF. Carriage returns are dropped first, so a CRLF answer does not
    // turn into CR CR LF.
    text.remove(u'\r');
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

QString LoadXML(const TWikiSession& session, const QStringList& titles, const QString& rvprop) {
    const auto client = session.NewClient(false);
    return LoadXML(*client, session.server(), titles, rvprop);
}

TWikAPIPages LoadPages(THttpClient& client, const QString& server, const QStringList& titles, const QString& rvprop) {
    TWikAPIPages all;
    // With 2·kMaxTitlesPerQuery + 1 titles this sends three queries, the last with one title, and
    // the pages keep the order of the queries.
    for (qsizetype from = 0; from < titles.size(); from += kMaxTitlesPerQuery) {
        // A failing query throws out of the loop, and the pages of the earlier queries are dropped
        // with all.
        TWikAPIPages part = ParseAPIXML(LoadXML(client, server, titles.mid(from, kMaxTitlesPerQuery), rvprop));
        all.pages.append(part.pages);
        all.normalized.insert(part.normalized);
    }
    return all;
}

TWikAPIPages LoadPages(const TWikiSession& session, const QStringList& titles, const QString& rvprop) {
    const auto client = session.NewClient(false);
    return LoadPages(*client, session.server(), titles, rvprop);
}

}  // namespace velmar
