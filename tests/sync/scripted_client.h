#pragma once

// A client that plays a script, for the writers' rules: each request takes
// the next step (an answer, or no answer at all) and is recorded with its
// fields.

#include "platform/http_client.h"

#include <deque>
#include <optional>

namespace velmar::test {

class ScriptedClient final : public THttpClient {
public:
    struct Step {
        std::optional<THttpResponse> answer;  // none: the request gets no answer
        QString error = QStringLiteral("no answer");  // the transport's message then
    };
    std::deque<Step> script;
    QStringList requests;  // "GET url" / "POST url"
    QList<QList<QPair<QString, QString>>> posted;
    QList<int> redirectsAtPost;

    void SetMaxRedirects(int count) override { m_redirects = count; }
    int MaxRedirects() const override { return m_redirects; }
    void SetProxy(const THttpProxy&) override {}
    THttpProxy Proxy() const override { return {}; }
    void SetTimeouts(int, int) override {}
    void SetAnswerLimits(qint64, int) override {}
    THttpResponse Get(const QString& url) override { return play(QStringLiteral("GET ") + url); }
    THttpResponse PostForm(const QString& url, const QList<QPair<QString, QString>>& fields, bool) override {
        posted.append(fields);
        redirectsAtPost.append(m_redirects);
        return play(QStringLiteral("POST ") + url);
    }
    QStringList Cookies() const override { return {}; }
    QByteArrayList ExportCookies() const override { return {}; }
    void ImportCookies(const QByteArrayList&) override {}
    void ClearCookies() override {}
    std::unique_ptr<THttpClient> NewClient(bool) const override { return nullptr; }

private:
    THttpResponse play(const QString& request) {
        requests.append(request);
        if (script.empty()) throw EHttpError(QStringLiteral("script ended"));
        const Step step = script.front();
        script.pop_front();
        if (!step.answer) throw EHttpError(step.error);
        return *step.answer;
    }
    int m_redirects = 10;
};

inline THttpResponse reply(int status, const QString& body = {}, const QString& location = {}) {
    THttpResponse r;
    r.status = status;
    r.body = body.toUtf8();
    r.location = location;
    return r;
}

}  // namespace velmar::test
