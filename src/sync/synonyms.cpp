/*
 * Plans the redirect titles of a "Синонимы" run and writes each one as a page holding
 * RedirectText(target), created only when missing. Afterwards it asks the API where the title
 * resolves. TRedirectBatch lets several threads call Create, with a token request made once before
 * the first write.
 */
#include "sync/synonyms.h"

#include "common/errors.h"
#include "platform/http_client.h"
#include "sync/markup_scan.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"

#include <QSet>

namespace velmar {

TSynonymsPlan PlanSynonyms(const QString& target, const QStringList& titles) {
    TSynonymsPlan plan;
    plan.target = target.trimmed();
    if (plan.target.isEmpty()) {
        plan.problem = QStringLiteral("Не указана статья, на которую нужно создать перенаправления");
        return plan;
    }
    if (const QString bad = CheckNewPageTitle(plan.target); !bad.isEmpty()) {
        plan.problem = QStringLiteral("Статья для перенаправлений: ") + bad;
        return plan;
    }
    // The target's own key goes in first, so a title equal to it counts as a repeat. Example with
    // target "Кошка" and titles "Кот", " Кот ", "Кошка": "Кот" is kept, " Кот " is dropped
    // silently, and "Кошка" is skipped as the article itself.
    QSet<QString> seen{NormalizeTitle(plan.target)};
    for (const QString& raw : titles) {
        const QString title = raw.trimmed();
        if (title.isEmpty()) continue;
        if (const QString bad = CheckNewPageTitle(title); !bad.isEmpty()) {
            plan.skipped << bad;
            continue;
        }
        const QString key = NormalizeTitle(title);
        if (seen.contains(key)) {
            // Only a repeat of the target gets a reason; other repeats vanish without one.
            if (key == NormalizeTitle(plan.target))
                plan.skipped << QStringLiteral("«%1» — это сама статья").arg(title);
            continue;
        }
        seen.insert(key);
        plan.titles << title;
    }
    return plan;
}

// Example: a target of " Кот " gives "#REDIRECT [[Кот]]".
QString RedirectText(const QString& target) { return QStringLiteral("#REDIRECT [[") + target.trimmed() + QStringLiteral("]]"); }

QString RedirectTargetOf(THttpClient& client, const QString& server, const QString& title) {
    // With redirects=1 the API follows the redirect and lists it in a <redirects> element.
    const THttpResponse r = client.Get(server + QStringLiteral("/api.php?action=query&redirects=1&titles=") +
                                       WikiTitleForRequest(title) + QStringLiteral("&format=xml"));
    if (!r.ok()) throw EWikiAnswerError(QStringLiteral("the wiki answered with status %1").arg(r.status));
    QString answer = r.text();
    if (!answer.contains(QStringLiteral("<api"))) throw EWikiAnswerError(QStringLiteral("the answer is not the API's"));
    if (answer.contains(QStringLiteral("<error"))) throw EWikiAnswerError(QStringLiteral("the API reported an error"));
    const QString wanted = NormalizeTitle(title);
    // <redirects><r from="A" to="B"/></redirects>; the "from" is the
    // normalised title the query asked for.
    for (qsizetype at = answer.indexOf(QStringLiteral("<r ")); at >= 0; at = answer.indexOf(QStringLiteral("<r "), at + 1)) {
        const qsizetype end = answer.indexOf(u'>', at);
        if (end < 0) break;
        const QStringView attributes = QStringView(answer).mid(at + 3, end - at - 3);
        if (NormalizeTitle(GetParamVal(QStringLiteral("from"), attributes)) == wanted)
            return GetParamVal(QStringLiteral("to"), attributes);
    }
    return {};
}

TRedirectCreation CreateRedirect(THttpClient& client, const QString& server, const QString& account,
                                 const QString& title, const QString& target, const TEditFormOptions& options) {
    TRedirectCreation out;
    // Only the TPageCreation part is assigned, so pointsToTarget stays false until it is read
    // back.
    static_cast<TPageCreation&>(out) =
        CreateWikiPageIfMissing(client, server, account, title, RedirectText(target), options);
    // A failed creation returns without a read-back.
    if (!out.ok) return out;
    QString resolved;
    try {
        resolved = RedirectTargetOf(client, server, title);
    } catch (const EVelmarError& e) {
        // A failed read-back fails only a page written now; a page that already existed stays ok.
        if (!out.existed) {
            out.ok = false;
            // section keeps the message only up to the first "?", which drops a URL query and
            // anything after it.
            out.problem = QStringLiteral("перенаправление не удалось проверить: ") + e.message().section(u'?', 0, 0);
        }
        return out;
    }
    // Both sides are normalised, so "кот" and "Кот" match whenever NormalizeTitle maps them to the
    // same key.
    out.pointsToTarget = !resolved.isEmpty() && NormalizeTitle(resolved) == NormalizeTitle(target);
    // An existing page that points elsewhere stays ok, with pointsToTarget false.
    if (!out.pointsToTarget && !out.existed) {
        out.ok = false;
        out.problem = QStringLiteral("страница «%1» записана, но не перенаправляет на «%2»").arg(title.trimmed(), target.trimmed());
    }
    return out;
}

TRedirectCreation CreateRedirect(const TWikiSession& session, const QString& title, const QString& target,
                                 const TEditFormOptions& options) {
    TRedirectCreation out;
    // The login is checked before a client is made; the title is checked later by
    // CreateWikiPageIfMissing.
    if (session.login().isEmpty() || session.session_id().isEmpty()) {
        out.problem = QStringLiteral("нет входа в энциклопедию");
        return out;
    }
    std::unique_ptr<THttpClient> client = session.NewClient(true);
    return CreateRedirect(*client, session.server(), session.login(), title, target, options);
}

TRedirectBatch::TRedirectBatch(const TWikiSession& session, QString target, TEditFormOptions options)
    : m_session(session), m_target(std::move(target).trimmed()), m_options(std::move(options)) {}

TRedirectCreation TRedirectBatch::Create(const QString& title) {
    // The first Create runs this and any concurrent callers wait for it to finish. Because the
    // lambda returns normally even when there is no session or a request fails, it never runs
    // again for this batch. The token answer is not read.
    std::call_once(m_tokenReady, [this] {
        if (m_session.session_id().isEmpty()) return;
        try {
            const auto client = m_session.NewClient(true);
            client->Get(m_session.server() + QStringLiteral("/api.php?action=query&meta=tokens&type=csrf&format=xml"));
        } catch (const EVelmarError&) {
            // The writes then find out for themselves.
        }
    });
    return CreateRedirect(m_session, title, m_target, m_options);
}

}  // namespace velmar
