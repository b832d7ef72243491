#pragma once

// A client for the fuzz targets of the wiki's pages: the first answer whose
// key the requested address contains, else no answer (EHttpError).

#include "platform/http_client.h"

#include <QList>
#include <QPair>

#include <memory>

namespace velmar::fuzz {

class TCannedClient final : public THttpClient {
public:
    QList<QPair<QString, THttpResponse>> answers;  // by a part of the address, first match wins

    void SetMaxRedirects(int count) override { m_redirects = count; }
    int MaxRedirects() const override { return m_redirects; }
    void SetProxy(const THttpProxy&) override {}
    THttpProxy Proxy() const override { return {}; }
    void SetTimeouts(int, int) override {}
    void SetAnswerLimits(qint64, int) override {}
    THttpResponse Get(const QString& url) override {
        for (const auto& [key, r] : answers)
            if (url.contains(key)) return r;
        throw EHttpError(url + QStringLiteral(": no answer"));
    }
    THttpResponse PostForm(const QString& url, const QList<QPair<QString, QString>>&, bool) override { return Get(url); }
    QStringList Cookies() const override { return {}; }
    QByteArrayList ExportCookies() const override { return {}; }
    void ImportCookies(const QByteArrayList&) override {}
    void ClearCookies() override {}
    std::unique_ptr<THttpClient> NewClient(bool) const override {
        auto c = std::make_unique<TCannedClient>();
        c->answers = answers;
        return c;
    }

private:
    int m_redirects = 10;
};

inline THttpResponse canned(int status, const QByteArray& body, const QString& type) {
    THttpResponse r;
    r.status = status;
    r.body = body;
    r.contentType = type;
    return r;
}

}  // namespace velmar::fuzz
