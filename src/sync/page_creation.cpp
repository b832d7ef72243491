#include "sync/page_creation.h"

#include "common/errors.h"
#include "platform/http_client.h"
#include "sync/wiki_api.h"
#include "sync/wiki_session.h"

namespace velmar {

TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, const QString& title, const QString& text,
                                      const TEditFormOptions& options) {
    const std::unique_ptr<THttpClient> client = session.NewClient(true);
    return CreateWikiPageIfMissing(session, *client, title, text, options);
}

TPageCreation CreateWikiPageIfMissing(const TWikiSession& session, THttpClient& client, const QString& title,
                                      const QString& text, const TEditFormOptions& options) {
    TPageCreation out;
    const QString name = title.trimmed();
    if (name.isEmpty()) {
        out.problem = QStringLiteral("пустое название страницы");
        return out;
    }
    if (session.login().isEmpty() || session.session_id().isEmpty()) {
        out.problem = QStringLiteral("нет входа в энциклопедию");
        return out;
    }
    try {
        const TWikAPIPages pages = LoadPages(client, session.server(), {name}, QStringLiteral("timestamp|user"));
        const TWikiApiPage* page = pages.FindPageByTitle(name);
        if (!page) {
            out.problem = QStringLiteral("энциклопедия не ответила о странице %1").arg(name);
            return out;
        }
        if (!page->missing) {
            out.ok = out.existed = true;
            return out;
        }
    } catch (const EVelmarError& e) {
        out.problem = e.message();
        return out;
    }
    const TEditResult r = WriteWikiPage(client, session.server(), name, text, session.login(), options);
    out.ok = r.ok;
    out.problem = r.problem;
    return out;
}

}  // namespace velmar
