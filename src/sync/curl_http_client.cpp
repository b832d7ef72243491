/*
 * Implements the HTTP client on one libcurl easy handle guarded by m_lock, with a cookie jar held
 * in memory. Setters store limits, timeouts and proxy; each Get or PostForm calls prepare to reset
 * the handle and apply them, then perform runs the transfer into a size-limited buffer and turns
 * curl errors into EHttpError. Cookies can be read, imported, cleared or copied into a new client
 * made by NewClient with the same settings.
 */
#include "sync/curl_http_client.h"

#include <curl/curl.h>

#include <QCoreApplication>

namespace velmar {

namespace {

// The body being received, and the most it may grow to.
struct TBodySink {
    QByteArray* body;
    qint64 max;
};

// Returning less than was given ends the transfer with CURLE_WRITE_ERROR.
size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto* sink = static_cast<TBodySink*>(target);
    const qint64 n = qint64(size * count);
    // With a limit of 1000 and 900 bytes already received, a chunk of 200 returns 0 and aborts the
    // transfer, which perform reports as an oversized answer.
    if (sink->body->size() + n > sink->max) return 0;
    sink->body->append(data, qsizetype(n));
    return size * count;
}

// The lines of a curl string list, freed here.
QByteArrayList takeLines(curl_slist* list) {
    QByteArrayList lines;
    for (curl_slist* item = list; item != nullptr; item = item->next) lines.append(QByteArray(item->data));
    // The list comes from libcurl and must be freed with its own function.
    curl_slist_free_all(list);
    return lines;
}

}  // namespace

TCurlHttpClient::TCurlHttpClient() {
    // Reference-counted and thread-safe in the libcurl versions we build on.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_curl = curl_easy_init();
    if (m_curl == nullptr) throw EHttpError(QStringLiteral("libcurl: no handle"));
    curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");  // an empty in-memory jar
}

TCurlHttpClient::~TCurlHttpClient() {
    curl_easy_cleanup(m_curl);
    curl_global_cleanup();
}

void TCurlHttpClient::SetMaxRedirects(int count) {
    std::lock_guard guard(m_lock);
    // A negative count becomes 0, which disables following redirects in prepare.
    m_maxRedirects = qMax(0, count);
}

int TCurlHttpClient::MaxRedirects() const {
    std::lock_guard guard(m_lock);
    return m_maxRedirects;
}

void TCurlHttpClient::SetProxy(const THttpProxy& proxy) {
    std::lock_guard guard(m_lock);
    m_proxy = proxy;
}

void TCurlHttpClient::SetAnswerLimits(qint64 maxBodyBytes, int totalMs) {
    std::lock_guard guard(m_lock);
    m_maxBodyBytes = qMax<qint64>(1, maxBodyBytes);
    m_totalMs = qMax(1, totalMs);
}

THttpProxy TCurlHttpClient::Proxy() const {
    std::lock_guard guard(m_lock);
    return m_proxy;
}

void TCurlHttpClient::SetTimeouts(int connectMs, int stallMs) {
    std::lock_guard guard(m_lock);
    m_connectMs = qMax(1, connectMs);
    // The stall time is at least one second because libcurl's low-speed time is counted in whole
    // seconds.
    m_stallMs = qMax(1000, stallMs);
}

// Called with m_lock held, before each transfer.
void TCurlHttpClient::prepare(const QByteArray& url) {
    // Reset keeps the cookies and the open connections, drops the options of
    // the previous request (its body, its method).
    curl_easy_reset(m_curl);
    // The cookie option is set again because reset clears it, and without it the cookie engine
    // would stop.
    curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(m_curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // With 0 redirects a 3xx answer comes back as it is, so its location can be read.
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, m_maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(m_curl, CURLOPT_MAXREDIRS, static_cast<long>(m_maxRedirects));
    curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);  // timeouts without signals: clients run on threads
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectMs));
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Rounded up to seconds: 1500 ms becomes 2 s. Together with the 1-byte limit, a transfer
    // slower than that for that long is aborted.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>((m_stallMs + 999) / 1000));
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_totalMs));
    // Lets libcurl refuse an answer whose announced size is already too large, before any of it is
    // read.
    curl_easy_setopt(m_curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxBodyBytes));
    // An empty list asks for every encoding libcurl supports and has the body decoded.
    curl_easy_setopt(m_curl, CURLOPT_ACCEPT_ENCODING, "");
    const QByteArray agent = "VelmarReader/" + QCoreApplication::applicationVersion().toUtf8();
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, agent.constData());  // copied by libcurl
    // An empty server or port 0 means no proxy.
    if (m_proxy.server.isEmpty() || m_proxy.port == 0) {
        curl_easy_setopt(m_curl, CURLOPT_PROXY, "");  // "" also ignores proxy variables of the environment
    } else {
        const QByteArray server = m_proxy.server.toUtf8();
        // libcurl copies string options, so the temporary byte arrays may go once set.
        curl_easy_setopt(m_curl, CURLOPT_PROXY, server.constData());
        curl_easy_setopt(m_curl, CURLOPT_PROXYPORT, static_cast<long>(m_proxy.port));
        if (!m_proxy.user.isEmpty()) {
            const QByteArray user = m_proxy.user.toUtf8();
            const QByteArray password = m_proxy.password.toUtf8();
            curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, user.constData());
            curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, password.constData());
        }
    }
}

THttpResponse TCurlHttpClient::perform(const QString& url) {
    THttpResponse response;
    char errorText[CURL_ERROR_SIZE] = {};
    // The sink and error buffer live on this stack frame, so the error buffer option is cleared
    // after the transfer.
    TBodySink sink{&response.body, m_maxBodyBytes};
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, errorText);
    const CURLcode code = curl_easy_perform(m_curl);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
    // A write refused by appendBody and a size refused by libcurl give the same message.
    if (code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED)
        throw EHttpError(url + QStringLiteral(": the answer is larger than %1 bytes").arg(m_maxBodyBytes));
    if (code != CURLE_OK) {
        const QString detail = errorText[0] != '\0' ? QString::fromUtf8(errorText)
                                                    : QString::fromUtf8(curl_easy_strerror(code));
        throw EHttpError(url + QStringLiteral(": ") + detail);
    }
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    const char* text = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_CONTENT_TYPE, &text) == CURLE_OK && text != nullptr)
        response.contentType = QString::fromUtf8(text);
    text = nullptr;
    // The redirect target is read only for a 3xx answer, which is returned only when redirects
    // were not followed.
    if (response.isRedirect() && curl_easy_getinfo(m_curl, CURLINFO_REDIRECT_URL, &text) == CURLE_OK &&
        text != nullptr)
        response.location = QString::fromUtf8(text);
    text = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text != nullptr)
        response.effectiveUrl = QString::fromUtf8(text);
    return response;
}

THttpResponse TCurlHttpClient::Get(const QString& url) {
    std::lock_guard guard(m_lock);
    prepare(url.toUtf8());
    // Sets the method back to GET explicitly.
    curl_easy_setopt(m_curl, CURLOPT_HTTPGET, 1L);
    return perform(url);
}

THttpResponse TCurlHttpClient::PostForm(const QString& url, const QList<QPair<QString, QString>>& fields,
                                        bool multipart) {
    std::lock_guard guard(m_lock);
    prepare(url.toUtf8());
    if (multipart) {
        // libcurl copies each part's name and data, so the local byte arrays may end within the
        // loop.
        curl_mime* form = curl_mime_init(m_curl);
        for (const auto& [name, value] : fields) {
            curl_mimepart* part = curl_mime_addpart(form);
            const QByteArray n = name.toUtf8();
            const QByteArray v = value.toUtf8();
            curl_mime_name(part, n.constData());
            curl_mime_data(part, v.constData(), static_cast<size_t>(v.size()));
        }
        curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, form);
        try {
            THttpResponse response = perform(url);
            curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, nullptr);
            curl_mime_free(form);
            return response;
        } catch (...) {
            // On any failure the form is detached from the handle before being freed, so the
            // handle never keeps a pointer to freed memory.
            curl_easy_setopt(m_curl, CURLOPT_MIMEPOST, nullptr);
            curl_mime_free(form);
            throw;
        }
    }
    QByteArray body;
    for (const auto& [name, value] : fields) {
        if (!body.isEmpty()) body += '&';
        // Form values are escaped completely, "%" included: a password is sent as typed.
        body += QByteArray(name.toUtf8().toPercentEncoding()) + '=' + value.toUtf8().toPercentEncoding();
    }
    // The size is set before the copy so libcurl copies exactly that many bytes.
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(m_curl, CURLOPT_COPYPOSTFIELDS, body.constData());
    return perform(url);
}

// Caller holds m_lock; a failed query gives an empty list.
QByteArrayList TCurlHttpClient::exportCookiesLocked() const {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(m_curl, CURLINFO_COOKIELIST, &list) != CURLE_OK) return {};
    return takeLines(list);
}

QStringList TCurlHttpClient::Cookies() const {
    std::lock_guard guard(m_lock);
    QStringList cookies;
    // Netscape lines: domain, subdomains, path, secure, expiry, name, value.
    for (const QByteArray& line : exportCookiesLocked()) {
        const QByteArrayList fields = line.split('\t');
        // Lines with fewer than 7 tab-separated fields are skipped; a line ending "sid" and "abc"
        // gives "sid=abc".
        if (fields.size() < 7) continue;
        cookies.append(QString::fromUtf8(fields[5]) + u'=' + QString::fromUtf8(fields[6]));
    }
    return cookies;
}

QByteArrayList TCurlHttpClient::ExportCookies() const {
    std::lock_guard guard(m_lock);
    return exportCookiesLocked();
}

void TCurlHttpClient::ImportCookies(const QByteArrayList& lines) {
    std::lock_guard guard(m_lock);
    for (const QByteArray& line : lines) {
        // Commands of the cookie-list option ("ALL", "FLUSH", ...) are not cookies.
        if (line.count('\t') < 6) continue;
        curl_easy_setopt(m_curl, CURLOPT_COOKIELIST, line.constData());
    }
}

void TCurlHttpClient::ClearCookies() {
    std::lock_guard guard(m_lock);
    // "ALL" erases every cookie held in memory.
    curl_easy_setopt(m_curl, CURLOPT_COOKIELIST, "ALL");
}

std::unique_ptr<THttpClient> TCurlHttpClient::NewClient(bool withCookies) const {
    // The new client is built before taking m_lock, since its constructor needs no state of this
    // one.
    auto client = std::make_unique<TCurlHttpClient>();
    std::lock_guard guard(m_lock);
    client->m_proxy = m_proxy;
    client->m_connectMs = m_connectMs;
    client->m_stallMs = m_stallMs;
    client->m_maxBodyBytes = m_maxBodyBytes;
    client->m_totalMs = m_totalMs;
    // The redirect limit is set to 10 rather than copied from this client.
    client->m_maxRedirects = 10;
    if (withCookies) {
        // Each exported line is added to the new handle's jar, so the two clients start with the
        // same cookies but do not share them afterward.
        for (const QByteArray& line : exportCookiesLocked())
            curl_easy_setopt(client->m_curl, CURLOPT_COOKIELIST, line.constData());
    }
    return client;
}

}  // namespace velmar
