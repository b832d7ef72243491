#pragma once

// A client that answers from a table, for the rules that decide what an
// answer means. Requests for unknown addresses go to the handler when there
// is one, else get no answer (EHttpError). Clients made from one another
// share the web and may ask from several threads; the table is not to be
// changed while they do.

#include "platform/http_client.h"

#include <QHash>

#include <functional>
#include <memory>
#include <mutex>

namespace velmar::test {

struct FakeWeb {
    QHash<QString, THttpResponse> answers;  // by the whole URL
    QStringList requests;                   // every URL asked for, in order (under lock)
    std::function<THttpResponse(const QString& url)> handler;  // for the URLs not in answers
    std::mutex lock;
};

class FakeHttpClient final : public THttpClient {
public:
    explicit FakeHttpClient(std::shared_ptr<FakeWeb> web) : m_web(std::move(web)) {}
    void SetMaxRedirects(int count) override { m_redirects = count; }
    int MaxRedirects() const override { return m_redirects; }
    void SetProxy(const THttpProxy& proxy) override { m_proxy = proxy; }
    THttpProxy Proxy() const override { return m_proxy; }
    void SetTimeouts(int, int) override {}
    void SetAnswerLimits(qint64, int) override {}
    THttpResponse Get(const QString& url) override {
        {
            std::lock_guard guard(m_web->lock);
            m_web->requests.append(url);
        }
        const auto it = m_web->answers.constFind(url);
        if (it != m_web->answers.constEnd()) return *it;
        if (m_web->handler) return m_web->handler(url);
        throw EHttpError(url + QStringLiteral(": no answer"));
    }
    THttpResponse PostForm(const QString& url, const QList<QPair<QString, QString>>&, bool) override {
        return Get(url);
    }
    QStringList Cookies() const override { return {}; }
    QByteArrayList ExportCookies() const override { return {}; }
    void ImportCookies(const QByteArrayList&) override {}
    void ClearCookies() override {}
    std::unique_ptr<THttpClient> NewClient(bool) const override {
        auto client = std::make_unique<FakeHttpClient>(m_web);
        client->m_proxy = m_proxy;
        return client;
    }

private:
    std::shared_ptr<FakeWeb> m_web;
    int m_redirects = 10;
    THttpProxy m_proxy;
};

inline THttpResponse answer(int status, const QByteArray& body, const QString& type = QStringLiteral("text/plain")) {
    THttpResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

}  // namespace velmar::test
