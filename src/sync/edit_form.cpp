/*
 * Reads the wiki's HTML edit form and drives one page edit through it. Regex helpers pull the
 * attributes of a tag, decode character references and cut out the "editform" form;
 * ValueFromXMLTag and HiddenFormFields build on them, and BuildEditSubmitFields assembles the
 * submit from what they return. WriteWikiPage runs each try as a GET of the form, a POST of the
 * submit with redirects turned off, and then an api.php query for the page's newest revision to
 * check its author. The only client state it changes is the redirect limit, which it puts back
 * after each submit, also when the request throws.
 */
#include "sync/edit_form.h"

#include "sync/url_encoding.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"

#include <QRegularExpression>
#include <QUrl>

#include <thread>

namespace velmar {

namespace {

// Character references in attribute values: the named ones the wiki writes
// and numeric ones.
QString decodeEntities(const QString& s) {
    if (!s.contains(u'&')) return s;
    // Only the five names and digit runs match, so an unknown reference such as "&nbsp;" is copied
    // through unchanged with the text around it.
    static const QRegularExpression ref(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|amp|quot|lt|gt|apos);"));
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(s); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the plain text between the end of the previous reference, held in last, and the
        // start of this one.
        out += QStringView(s).mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name == QLatin1String("amp")) out += u'&';
        else if (name == QLatin1String("quot")) out += u'"';
        else if (name == QLatin1String("lt")) out += u'<';
        else if (name == QLatin1String("gt")) out += u'>';
        else if (name == QLatin1String("apos")) out += u'\'';
        else {
            bool ok = false;
            // A "#x" or "#X" prefix selects base 16 on the digits after two characters, otherwise
            // base 10 after the "#": "#x41" gives 0x41 and "#65" gives 65, both "A".
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? name.mid(2).toUInt(&ok, 16)
                                                                                        : name.mid(1).toUInt(&ok, 10);
            // Zero, a value past the Unicode range, or digits too long for uint (ok stays false)
            // keep the whole reference text as written.
            if (ok && code > 0 && code <= 0x10FFFF) {
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1);
            } else {
                out += m.captured(0);
            }
        }
        last = m.capturedEnd();
    }
    // The tail after the last reference; when s has an "&" but no reference, this copies all of s.
    out += QStringView(s).mid(last);
    return out;
}

// The attributes of one element's opening tag, names in lower case.
QList<QPair<QString, QString>> attributes(QStringView tag) {
    // A value is double-quoted (group 2), single-quoted (group 3) or bare (group 4); a name with
    // no "=" still matches, with an empty value.
    static const QRegularExpression attr(
        QStringLiteral(R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*(?:=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?)re"));
    QList<QPair<QString, QString>> result;
    // Skip the element name.
    qsizetype start = 1;
    while (start < tag.size() && !tag[start].isSpace()) ++start;
    // Index 0 is "<"; the element name runs to the first white space, and a tag with no space
    // leaves an empty text and no attributes.
    for (auto it = attr.globalMatch(tag.mid(start).toString()); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QString value = m.captured(2);
        // At most one of the three value groups takes part, and capturedStart is -1 for the
        // others, so this picks the group that matched; group 2's empty default covers a bare
        // name.
        if (m.capturedStart(3) >= 0) value = m.captured(3);
        if (m.capturedStart(4) >= 0) value = m.captured(4);
        // Lower-casing the names lets attribute() find them whatever case the page used; the
        // values are decoded here, once.
        result.append({m.captured(1).toLower(), decodeEntities(value)});
    }
    return result;
}

// Returns the first attribute with exactly this name, which must be lower case to match; "" both
// when it is missing and when its value is empty.
QString attribute(const QList<QPair<QString, QString>>& attrs, const char* name) {
    for (const auto& [n, v] : attrs)
        if (n == QLatin1String(name)) return v;
    return {};
}

// The wiki's edit form, or the whole page when it has none.
QStringView editForm(const QString& page) {
    // Finds the opening "<form" tag whose id, quoted or not, starts with the word "editform";
    // other attributes may come before the id.
    static const QRegularExpression formStart(QStringLiteral(R"(<form\b[^>]*\bid=["']?editform\b)"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = formStart.match(page);
    if (!m.hasMatch()) return page;
    // The view runs from "<form" up to, but not including, the first "</form" after the start tag,
    // or to the end of the page when there is none; it points into page, so page must outlive it.
    qsizetype end = page.indexOf(QStringLiteral("</form"), m.capturedEnd(), Qt::CaseInsensitive);
    if (end < 0) end = page.size();
    return QStringView(page).mid(m.capturedStart(), end - m.capturedStart());
}


// Whether a redirect answer leads to the page itself (the wiki's answer to a
// saved edit), not to a login or error page.
bool redirectsToPage(const THttpResponse& r, const QString& pageName) {
    if (!r.isRedirect() || r.location.isEmpty()) return false;
    // The Location is percent-decoded and its underscores become spaces so it can be compared with
    // the title; contains, not equality, so the server and query around the title do not matter,
    // e.g. "/index.php?title=Main_Page" holds "Main Page".
    QString target = QUrl::fromPercentEncoding(r.location.toUtf8());
    target.replace(u'_', u' ');
    return target.contains(NormalizeTitle(TitleOfPageName(pageName)));
}

// Why the wiki answered the submit without saving, from the page it showed.
QString rejection(const THttpResponse& r) {
    if (r.isRedirect())
        return QStringLiteral("the wiki sent the edit elsewhere (%1) without saving it").arg(r.location);
    // Redirects are tested first; any other status than 200 is reported by its number before the
    // page text is read.
    if (r.status != 200) return QStringLiteral("the wiki answered the edit with status %1").arg(r.status);
    // The wiki's own messages (Russian or English interface); the page also
    // carries the form again, so the field names alone tell nothing.
    const QString page = r.text();
    // says is true when any one of the phrases occurs in the page, case ignored; the tests below
    // run in order and the first that matches gives the reason.
    auto says = [&page](std::initializer_list<const char16_t*> phrases) {
        return std::any_of(phrases.begin(), phrases.end(),
                           [&page](const char16_t* p) { return page.contains(QString::fromUtf16(p), Qt::CaseInsensitive); });
    };
    if (says({u"не достигли сервера", u"did not reach the server"}))
        return QStringLiteral("the wiki received an incomplete edit form and showed a preview instead of saving");
    if (says({u"потери данных сессии", u"loss of session data"}))
        return QStringLiteral("the wiki rejected the edit: the session token was not accepted (session lost)");
    if (says({u"не поддерживает Unicode", u"не поддерживает Юникод", u"support Unicode"}))
        return QStringLiteral("the wiki rejected the edit: its Unicode check failed");
    // The second text box is looked for only after none of the messages matched.
    if (page.contains(QStringLiteral("wpTextbox2")))
        return QStringLiteral("the wiki reported an edit conflict");
    return QStringLiteral("the wiki answered the edit without saving it");
}

QString sanitize(const QString& message) {
    // Transport errors name the URL only; cut anything after a "?" in case a
    // query carried more than a title.
    QString s = message;
    const qsizetype q = s.indexOf(u'?');
    if (q >= 0) {
        const qsizetype colon = s.indexOf(QStringLiteral(": "), q);
        s = s.left(q) + (colon >= 0 ? s.mid(colon) : QString());
    }
    return s;
}

}  // namespace

QString TitleOfPageName(const QString& pageName) {
    // Escapes the name as the request URL does and percent-decodes the result, so the title is
    // what the server decodes from that URL.
    return QUrl::fromPercentEncoding(EncodeURLComponent(pageName).toUtf8());
}

QString ValueFromXMLTag(const QString& fieldName, const QString& page) {
    // name="field" is tried first; failing that, the bare field name anywhere in the page, which
    // may also hit an id or plain text.
    qsizetype at = page.indexOf(QStringLiteral("name=\"") + fieldName + u'"');
    if (at < 0) at = page.indexOf(fieldName);
    if (at < 0) return {};
    // The tag is taken from the nearest "<" before the match to the next ">" after it, or up to
    // the last character when no ">" follows.
    const qsizetype open = page.lastIndexOf(u'<', at);
    if (open < 0) return {};
    qsizetype close = page.indexOf(u'>', at);
    if (close < 0) close = page.size() - 1;
    // attributes() skips the element name, so only the value attribute of this one tag is read.
    return attribute(attributes(QStringView(page).mid(open, close - open)), "value");
}

QString GetValueFromTag(const QString& fieldName, const QString& page, QStringList* missing) {
    // This contains test is looser than ValueFromXMLTag's lookup: the message is added only when
    // the name is absent altogether, and a name found without a value returns "" with no message.
    if (!page.contains(fieldName)) {
        if (missing) missing->append(QStringLiteral("Не обнаружен параметр ") + fieldName);
        return {};
    }
    return ValueFromXMLTag(fieldName, page);
}

TFormFields HiddenFormFields(const QString& page) {
    static const QRegularExpression input(QStringLiteral(R"(<input\b[^>]*>)"), QRegularExpression::CaseInsensitiveOption);
    TFormFields fields;
    // Only inputs inside the editform region are scanned when the page has that form, so hidden
    // inputs elsewhere on the page are left out.
    for (auto it = input.globalMatch(editForm(page).toString()); it.hasNext();) {
        const auto attrs = attributes(it.next().captured(0));
        // The type is compared case-insensitively; inputs with no name are dropped, and fields
        // with the same name are all kept in page order.
        if (attribute(attrs, "type").compare(QLatin1String("hidden"), Qt::CaseInsensitive) != 0) continue;
        const QString name = attribute(attrs, "name");
        if (!name.isEmpty()) fields.append({name, attribute(attrs, "value")});
    }
    return fields;
}

TFormFields BuildEditSubmitFields(const QString& formPage, const QString& text) {
    const TFormFields hidden = HiddenFormFields(formPage);
    // Returns the value of the first hidden field with this name, or def when the form has none.
    auto hiddenValue = [&](const QString& name, const QString& def) {
        for (const auto& [n, v] : hidden)
            if (n == name) return v;
        return def;
    };
    // wpStarttime, wpEdittime, wpEditToken and wpAutoSummary are looked up in the whole page with
    // ValueFromXMLTag, while wpSection and wpScrolltop come only from the form's hidden inputs, ""
    // by default; wpSummary starts empty for the caller to fill.
    TFormFields fields = {
        {QStringLiteral("wpStarttime"), ValueFromXMLTag(QStringLiteral("wpStarttime"), formPage)},
        {QStringLiteral("wpEdittime"), ValueFromXMLTag(QStringLiteral("wpEdittime"), formPage)},
        {QStringLiteral("wpTextbox1"), text},
        {QStringLiteral("wpSave"), QStringLiteral("Save page")},
        {QStringLiteral("wpSummary"), QString()},
        {QStringLiteral("wpEditToken"), ValueFromXMLTag(QStringLiteral("wpEditToken"), formPage)},
        {QStringLiteral("wpAutoSummary"), ValueFromXMLTag(QStringLiteral("wpAutoSummary"), formPage)},
        {QStringLiteral("wpSection"), hiddenValue(QStringLiteral("wpSection"), QString())},
        {QStringLiteral("wpRecreate"), QStringLiteral("1")},
        {QStringLiteral("wpScrolltop"), hiddenValue(QStringLiteral("wpScrolltop"), QString())},
    };
    const QString last = QStringLiteral("wpUltimateParam");
    // Each remaining hidden field is appended in page order unless its name is already in fields;
    // because fields grows as it goes, a name repeated in the form is also sent only once.
    for (const auto& field : hidden) {
        if (field.first == last) continue;
        const bool sent = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field.first; });
        if (!sent) fields.append(field);
    }
    // wpUltimateParam goes last, with the form's value or "1" when the form has none.
    fields.append({last, hiddenValue(last, QStringLiteral("1"))});
    return fields;
}

void TEditFormOptions::PauseBefore(int attempt) const {
    if (attempt < 2) return;
    // Example with pauseStep 1000 ms: attempt 2 waits 1000 ms and attempt 3 waits 2000 ms;
    // attempts below 2 wait nothing.
    const auto wait = pauseStep * (attempt - 1);
    if (pause) pause(wait);
    else std::this_thread::sleep_for(wait);
}

TEditResult WriteWikiPage(THttpClient& client, const QString& server, const QString& pageName, const QString& text,
                          const QString& account, const TEditFormOptions& options) {
    TEditResult result;
    // The page name is escaped once and shared by the form GET and the submit POST.
    const QString base = server + QStringLiteral("/index.php?title=") + EncodeURLComponent(pageName);
    const int redirects = client.MaxRedirects();
    // A maxTries of zero or less still makes one try.
    const int maxTries = std::max(1, options.maxTries);
    for (int attempt = 1; attempt <= maxTries; ++attempt) {
        options.PauseBefore(attempt);
        result.tries = attempt;
        THttpResponse answer;
        try {
            const THttpResponse form = client.Get(base + QStringLiteral("&action=edit"));
            if (!form.ok()) {
                result.problem = QStringLiteral("the edit form answered with status %1").arg(form.status);
                continue;
            }
            const QString page = form.text();
            // Any page without a wpEditToken value counts as no form and the try is repeated.
            if (ValueFromXMLTag(QStringLiteral("wpEditToken"), page).isEmpty()) {
                result.problem = QStringLiteral("the wiki sent no edit form");
                continue;
            }
            if (options.inspectForm) options.inspectForm(page);
            TFormFields fields = BuildEditSubmitFields(page, text);
            // A non-empty summary replaces the empty wpSummary; an empty one leaves it as built.
            if (!options.summary.isEmpty())
                for (auto& f : fields)
                    if (f.first == QLatin1String("wpSummary")) f.second = options.summary;
            // tamper runs last, so it sees the fields after the summary is set.
            if (options.tamper) options.tamper(fields);
            // The answer to a saved edit is a redirect to the page: it is read, not followed.
            client.SetMaxRedirects(0);
            answer = client.PostForm(base + QStringLiteral("&action=submit"), fields, true);
            client.SetMaxRedirects(redirects);
        } catch (const EVelmarError& e) {
            client.SetMaxRedirects(redirects);
            // Strips the query from the transport error so the reason kept does not carry the
            // submitted URL's parameters.
            result.problem = sanitize(e.message());
            continue;
        }
        // Only a server error repeats the try; continue keeps problem for the message after the
        // loop.
        if (answer.status >= 500) {
            result.problem = QStringLiteral("the wiki answered the edit with status %1").arg(answer.status);
            continue;
        }
        // Any other answer that is not a redirect to the page ends every try at once with its
        // reason and gaveUp false, since the wiki read the edit and refused it.
        if (!redirectsToPage(answer, pageName)) {
            result.problem = rejection(answer);
            return result;
        }
        // The redirect alone does not tell whose edit it was: a session lost
        // on the way saves the edit under the address of the computer.
        try {
            // "%7C" is an escaped "|", asking for both the timestamp and the user of the revision.
            const QString url = server + QStringLiteral("/api.php?action=query&prop=revisions&titles=") +
                                EncodeURLComponent(pageName) + QStringLiteral("&rvprop=timestamp%7Cuser&format=xml");
            const THttpResponse r = client.Get(url);
            if (!r.ok()) throw EWikiAnswerError(QStringLiteral("the wiki answered with status %1").arg(r.status));
            const TWikAPIPages pages = ParseAPIXML(r.text());
            // Only the first page of the answer is read.
            const TWikiApiPage* p = pages.pages.isEmpty() ? nullptr : &pages.pages.first();
            const TRevisionItem* rev = p ? p->GetNewestRevision() : nullptr;
            if (!rev) throw EWikiAnswerError(QStringLiteral("the page has no revision after the edit"));
            result.user = rev->user;
            result.revisionTime = rev->timestamp;
        } catch (const EVelmarError& e) {
            // A failed check returns without another try because the submit was already answered
            // with a redirect to the page.
            result.problem = QStringLiteral("the edit could not be confirmed: ") + sanitize(e.message());
            return result;
        }
        // An empty or blank account is also refused, so it can never match a revision with an
        // empty user.
        if (NormalizeUserName(result.user) != NormalizeUserName(account) || account.trimmed().isEmpty()) {
            result.problem = QStringLiteral("the page's newest revision is by \"%1\", not by the account \"%2\"")
                                 .arg(result.user, account);
            return result;
        }
        result.ok = true;
        result.problem.clear();
        return result;
    }
    // Reached only when every try ended with continue; problem holds the last try's reason, e.g.
    // "the edit form answered with status 503 (after 3 tries)".
    result.problem = QStringLiteral("%1 (after %2 tries)").arg(result.problem).arg(result.tries);
    result.gaveUp = true;
    return result;
}

}  // namespace velmar
