#pragma once

#include "common/errors.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmar {

// A request that got no HTTP answer at all (refused connection, name not
// found, TLS failure, timeout, a redirect to a scheme other than http/https).
// An answer with an error status is not an exception at this level: the
// callers decide which statuses count.
class EHttpError : public EVelmarError {
public:
    using EVelmarError::EVelmarError;
};

// Proxy of a client; an empty server (or port 0) means a direct connection.
struct THttpProxy {
    QString server;
    int port = 0;
    QString user;      // empty: the proxy needs no authentication
    QString password;

    bool operator==(const THttpProxy&) const = default;
};

// One HTTP answer: the final one when redirects are followed.
struct THttpResponse {
    int status = 0;        // HTTP status code
    QByteArray body;       // raw body bytes
    QString contentType;   // the Content-Type header, "" when none
    QString location;      // the Location header of a 3xx answer, "" otherwise
    QString effectiveUrl;  // the URL the answer came from

    bool ok() const { return status == 200; }
    bool isRedirect() const { return status >= 300 && status < 400; }
    // The body as text (the wiki answers in UTF-8).
    QString text() const { return QString::fromUtf8(body); }
};

// What the encyclopedia connection needs of an HTTP client. A client keeps
// its own cookie jar for later requests, never retries by itself, and is used
// by one thread at a time (an implementation may serialise calls). URLs given
// to it are sent as they are: encoding is the caller's step.
class THttpClient {
public:
    virtual ~THttpClient() = default;

    // Redirects to follow (http and https only); 0 returns a 3xx answer as it is.
    virtual void SetMaxRedirects(int count) = 0;
    virtual int MaxRedirects() const = 0;

    virtual void SetProxy(const THttpProxy& proxy) = 0;
    virtual THttpProxy Proxy() const = 0;

    // Limits of one request: connecting, and how long the answer may stall
    // (no byte received) before the request fails.
    virtual void SetTimeouts(int connectMs, int stallMs) = 0;

    // Limits of one answer: its body size, and the whole request's time (a
    // server that trickles bytes never stalls). A request over either fails
    // with EHttpError, as one without an answer does.
    virtual void SetAnswerLimits(qint64 maxBodyBytes, int totalMs) = 0;

    // GET; throws EHttpError when no answer arrives.
    virtual THttpResponse Get(const QString& url) = 0;

    // POST of named text fields (UTF-8), as multipart/form-data or as
    // application/x-www-form-urlencoded. Throws EHttpError when no answer arrives.
    virtual THttpResponse PostForm(const QString& url, const QList<QPair<QString, QString>>& fields,
                                   bool multipart = true) = 0;

    // The cookies of the jar as "name=value" texts.
    virtual QStringList Cookies() const = 0;
    // The whole jar in the Netscape cookie-file line format, for another client.
    virtual QByteArrayList ExportCookies() const = 0;
    // Adds cookies in that format; a cookie of the same name, domain and path is replaced.
    virtual void ImportCookies(const QByteArrayList& lines) = 0;
    virtual void ClearCookies() = 0;

    // A new, independent client of the same kind with this one's proxy and
    // timeouts, at most 10 redirects, and, when withCookies, a copy of this
    // one's cookies (otherwise an empty jar). Requests on it never touch this one.
    virtual std::unique_ptr<THttpClient> NewClient(bool withCookies) const = 0;
};

}  // namespace velmar
