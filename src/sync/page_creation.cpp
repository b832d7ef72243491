/*
 * Checks whether a title can name a new wiki page and creates the page only while the wiki reports
 * it missing. The two session overloads check the title and the login, then hand over to the
 * client overload. That overload loops: it asks the wiki about the page, stops as soon as the page
 * exists, and otherwise submits the edit form once through WriteWikiPage. It tries again only when
 * the submit got no answer. Hooks in the copied options gather missing-field warnings and count
 * submits into the result.
 */
#include "sync/page_creation.h"

#include "common/errors.h"
#include "platform/http_client.h"
#include "sync/url_encoding.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"

#include <QRegularExpression>

#include <algorithm>

namespace velmar {

namespace {

// Transport errors name the URL; the query part is cut in case it carried
// more than a title.
QString withoutQuery(const QString& message) {
    const qsizetype q = message.indexOf(u'?');
    if (q < 0) return message;
    const qsizetype colon = message.indexOf(QStringLiteral(": "), q);
    return message.left(q) + (colon >= 0 ? message.mid(colon) : QString());
}

}  // namespace

QString CheckNewPageTitle(const QString& title) {
    const QString t = title.trimmed();
    if (t.isEmpty()) return QStringLiteral("пустое название страницы");
    // The limit counts UTF-8 bytes, not characters: a Cyrillic letter takes two bytes, so 128 of
    // them (256 bytes) are refused.
    if (t.toUtf8().size() > 255) return QStringLiteral("название «%1» длиннее 255 байт").arg(t);
    for (const QChar c : t) {
        // Code points below 0x20 and DEL (0x7F) count as control characters.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("название «%1» содержит управляющий символ").arg(t);
        if (QStringLiteral("#<>[]|{}").contains(c))
            return QStringLiteral("название «%1» содержит недопустимый символ «%2»").arg(t, c);
    }
    // Only "%" followed by two hex digits is refused: "%41" fails, while "100%" and "%zz" pass.
    static const QRegularExpression escape(QStringLiteral("%[0-9A-Fa-f]{2}"));
    if (escape.match(t).hasMatch())
        return QStringLiteral("название «%1» содержит «%» с двумя шестнадцатеричными цифрами").arg(t);
    return {};
}

QString WikiTitleForRequest(const QString& title) {
    QString t = title.trimmed();
    // Blanks become "_" before encoding, so "A B" is sent as "A_B" and not with an encoded blank.
    t.replace(u' ', u'_');
    return EncodeURLComponent(t);
}

TPageCreation CreateWikiPageIfMissing(THttpClient& client, const QString& server, const QString& account,
                                      const QString& title, const QString& text, const TEditFormOptions& options) {
    TPageCreation out;
    const QString name = title.trimmed();
    // The title is checked after trimming; a bad one returns with ok false and no request sent.
    out.problem = CheckNewPageTitle(name);
    if (!out.problem.isEmpty()) return out;
    // The edit writer encodes the name itself: blanks go as "_".
    QString pageName = name;
    // The underscored form goes into requests, while the trimmed name with blanks is what the
    // answer is searched for.
    pageName.replace(u' ', u'_');

    // Each WriteWikiPage call makes exactly one submit, so every retry below goes back through the
    // missing-page check first.
    TEditFormOptions once = options;
    once.maxTries = 1;
    if (once.summary.isEmpty()) once.summary = kBotSummary;
    QStringList warnings;
    // The lambda captures warnings and options by reference; both outlive every call made before
    // this function returns. The four field lookups record a warning for each field the form
    // lacks, then the caller's own hook runs.
    once.inspectForm = [&warnings, &options](const QString& page) {
        for (const char* field : {"wpEditToken", "wpAutoSummary", "wpStarttime", "wpEdittime"})
            GetValueFromTag(QString::fromLatin1(field), page, &warnings);
        if (options.inspectForm) options.inspectForm(page);
    };
    // The counter is increased before the caller's tamper hook, and a later attempt reads it to
    // tell a lost submit of ours from a page someone else wrote.
    once.tamper = [&out, &options](TFormFields& fields) {
        ++out.posts;
        if (options.tamper) options.tamper(fields);
    };

    // A maxTries of zero or below still gives one attempt.
    const int maxTries = std::max(1, options.maxTries);
    for (int attempt = 1; attempt <= maxTries; ++attempt) {
        options.PauseBefore(attempt);
        // Written only over a page the wiki says is missing, before every submit.
        try {
            const TWikAPIPages pages = LoadPages(client, server, {pageName}, QStringLiteral("timestamp|user"));
            const TWikiApiPage* page = pages.FindPageByTitle(name);
            // A page absent from the answer ends the run with a problem and no write.
            if (!page) {
                out.problem = QStringLiteral("энциклопедия не ответила о странице «%1»").arg(name);
                break;
            }
            if (!page->missing) {
                const TRevisionItem* newest = page->GetNewestRevision();
                // After a submit whose answer was lost, the page may be ours.
                const bool ours = out.posts > 0 && newest &&
                                  NormalizeUserName(newest->user) == NormalizeUserName(account);
                out.ok = true;
                out.existed = !ours;
                out.problem.clear();
                break;
            }
        } catch (const EVelmarError& e) {
            // Any failure of the existence check ends the loop without a submit; the message loses
            // its URL query.
            out.problem = withoutQuery(e.message());
            break;
        }
        const TEditResult r = WriteWikiPage(client, server, pageName, text, account, once);
        if (r.ok) {
            out.ok = true;
            out.problem.clear();
            break;
        }
        out.problem = r.problem;
        // Only a submit that got no answer (gaveUp) goes round again, after the page is checked
        // once more.
        if (!r.gaveUp) break;  // the wiki refused the edit: trying again changes nothing
    }
    // Every attempt fetches a form and may report the same missing fields, so repeats are removed.
    warnings.removeDuplicates();
    out.warnings = warnings;
    return out;
}

TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, const QString& title, const QString& text,
                                      const TEditFormOptions& options) {
    // A fresh client is made for this one call and released when it returns.
    const std::unique_ptr<THttpClient> client = session.NewClient(true);
    return CreateWikiPageIfMissing(session, *client, title, text, options);
}

TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, THttpClient& client, const QString& title,
                                      const QString& text, const TEditFormOptions& options) {
    TPageCreation out;
    // The title is checked before the login, so a bad title is reported even without a login.
    out.problem = CheckNewPageTitle(title);
    if (!out.problem.isEmpty()) return out;
    if (session.login().isEmpty() || session.session_id().isEmpty()) {
        out.problem = QStringLiteral("нет входа в энциклопедию");
        return out;
    }
    return CreateWikiPageIfMissing(client, session.server(), session.login(), title, text, options);
}

}  // namespace velmar
