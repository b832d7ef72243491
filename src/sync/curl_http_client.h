#pragma once

#include "platform/http_client.h"

#include <mutex>

using CURL = void;

namespace velmar {

// THttpClient on libcurl. Each client owns one easy handle (so connections
// are kept alive between its requests) with its own in-memory cookie jar.
// Only http and https are spoken, also after a redirect; certificates and
// host names are verified; proxies come only from SetProxy, never from the
// environment. Calls are serialised by a lock, so a client shared between
// two threads is safe, though each request then waits for the other.
class TCurlHttpClient final : public THttpClient {
public:
    TCurlHttpClient();
    ~TCurlHttpClient() override;
    TCurlHttpClient(const TCurlHttpClient&) = delete;
    TCurlHttpClient& operator=(const TCurlHttpClient&) = delete;

    void SetMaxRedirects(int count) override;
    int MaxRedirects() const override;
    void SetProxy(const THttpProxy& proxy) override;
    THttpProxy Proxy() const override;
    void SetTimeouts(int connectMs, int stallMs) override;
    void SetAnswerLimits(qint64 maxBodyBytes, int totalMs) override;

    THttpResponse Get(const QString& url) override;
    THttpResponse PostForm(const QString& url, const QList<QPair<QString, QString>>& fields,
                           bool multipart = true) override;

    QStringList Cookies() const override;
    QByteArrayList ExportCookies() const override;
    void ImportCookies(const QByteArrayList& lines) override;
    void ClearCookies() override;

    std::unique_ptr<THttpClient> NewClient(bool withCookies) const override;

private:
    void prepare(const QByteArray& url);
    THttpResponse perform(const QString& url);
    QByteArrayList exportCookiesLocked() const;

    mutable std::mutex m_lock;
    CURL* m_curl = nullptr;
    int m_maxRedirects = 10;
    THttpProxy m_proxy;
    int m_connectMs = 10000;
    int m_stallMs = 30000;
    // Larger than any page, answer or scan of the wiki; long enough for a
    // scan on a slow line.
    qint64 m_maxBodyBytes = 64 << 20;
    int m_totalMs = 300000;
};

}  // namespace velmar
