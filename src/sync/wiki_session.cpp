/*
 * Keeps the state of one connection to the wiki server, shared between threads, and logs its
 * shared client in. Two mutexes split the work: m_clientLock serialises every use of the shared
 * client (login, proxy, cloning), and m_lock guards the plain values, which each getter copies out
 * under it. LoginIfDue checks the pause under m_lock, then calls LoginToVelmarWiki. That call
 * holds m_clientLock for the whole exchange and takes m_lock only briefly, to read the account and
 * to store the result, so the locks are always taken client lock first. editorsload works on a
 * per-call client from NewClient. Failed logins push m_nextLogin out by a doubling LoginPause.
 */
#include "sync/wiki_session.h"

#include "common/text_file.h"
#include "sync/markup_scan.h"
#include "sync/url_encoding.h"

namespace velmar {

namespace {

// The shared client follows this many redirects (the per-call ones 10).
constexpr int kSessionRedirects = 100;

// The text an older server shows after a successful login.
const QString kLoginSuccessText = QStringLiteral("Опознание прошло успешно");

// The value of the login form's hidden wpLoginToken field, "" when absent.
QString findLoginToken(const QString& page) {
    // Each "<input" tag is scanned; its attributes are the text between "<input" (6 characters)
    // and the next ">". An unclosed tag ends the scan, and the first input named wpLoginToken
    // wins.
    for (qsizetype at = page.indexOf(QStringLiteral("<input")); at >= 0;
         at = page.indexOf(QStringLiteral("<input"), at + 1)) {
        const qsizetype end = page.indexOf(u'>', at);
        if (end < 0) break;
        const QStringView attributes = QStringView(page).mid(at + 6, end - at - 6);
        if (GetParamVal(QStringLiteral("name"), attributes) == u"wpLoginToken")
            return GetParamVal(QStringLiteral("value"), attributes);
    }
    return {};
}

}  // namespace

// Example: "  john__smith " becomes "John smith", because simplified() trims and also collapses
// the inner run of blanks.
QString NormalizeUserName(const QString& name) {
    QString n = name;
    n.replace(u'_', u' ');
    n = n.simplified();
    if (!n.isEmpty()) n = n.left(1).toUpper() + n.mid(1);
    return n;
}

QString LoggedInUser(THttpClient& client, const QString& server) {
    try {
        const THttpResponse r = client.Get(server + QStringLiteral("/api.php?action=query&meta=userinfo&format=xml"));
        // Any status other than OK, a missing userinfo element or an anon attribute gives "", the
        // same as a failed transfer.
        if (!r.ok()) return {};
        QString answer = r.text();
        QString attributes;
        if (GetTagContentAdv(QStringLiteral("userinfo"), answer, &attributes, nullptr) != TTagScan::Found) return {};
        bool anonymous = false;
        GetParamVal(QStringLiteral("anon"), attributes, &anonymous);
        if (anonymous) return {};
        return GetParamVal(QStringLiteral("name"), attributes);
    } catch (const EHttpError&) {
        return {};
    }
}

TWikiSession::TWikiSession(QString server, std::unique_ptr<THttpClient> client)
    : m_server(std::move(server)), m_client(std::move(client)) {
    // The session relies on this limit; LoginToVelmarWiki lowers it to 0 for the form post and
    // always puts it back.
    m_client->SetMaxRedirects(kSessionRedirects);
}

void TWikiSession::SetAccount(const QString& login, const QString& password) {
    std::lock_guard guard(m_lock);
    // An unchanged account keeps the failure count and the pause, so setting it again on every
    // settings save does not shorten the wait.
    if (login == m_login && password == m_password) return;
    m_login = login.trimmed();
    m_password = password;
    m_loginFailures = 0;
    m_nextLogin = {};
}

QString TWikiSession::login() const {
    std::lock_guard guard(m_lock);
    return m_login;
}

void TWikiSession::SetProxy(const THttpProxy& proxy) {
    std::lock_guard clientGuard(m_clientLock);
    m_client->SetProxy(proxy);
}

bool TWikiSession::editorsloaded() const {
    std::lock_guard guard(m_lock);
    return m_editorsloaded;
}

int TWikiSession::connectstatus() const {
    std::lock_guard guard(m_lock);
    return m_connectstatus;
}

QString TWikiSession::session_id() const {
    std::lock_guard guard(m_lock);
    return m_session_id;
}

QStringList TWikiSession::editorslist() const {
    std::lock_guard guard(m_lock);
    return m_editorslist;
}

QString TWikiSession::loadvers() const {
    std::lock_guard guard(m_lock);
    return m_loadvers;
}

bool TWikiSession::IsTrustedEditor(const QString& user) const {
    const QString wanted = NormalizeUserName(user);
    if (wanted.isEmpty()) return false;
    std::lock_guard guard(m_lock);
    // Index 0 is skipped because the first line is the announced version. Both sides are
    // normalised, so "John_Smith" matches "John Smith"; an empty line normalises to "" and never
    // equals a non-empty name.
    for (qsizetype i = 1; i < m_editorslist.size(); ++i) {
        if (NormalizeUserName(m_editorslist[i]) == wanted) return true;
    }
    return false;
}

bool TWikiSession::editorsload() {
    try {
        const auto client = NewClient(false);
        const THttpResponse r = client->Get(m_server + QStringLiteral("/bureaucrats.txt"));
        // A proxy's or portal's page arrives as 200 too, but as HTML.
        if (r.ok() && !r.contentType.contains(QStringLiteral("html"), Qt::CaseInsensitive)) {
            // The whole list is stored, version line included; loadvers is that line trimmed, ""
            // for an empty body.
            const QStringList lines = splitLines(r.text());
            std::lock_guard guard(m_lock);
            m_editorslist = lines;
            m_loadvers = lines.value(0).trimmed();
            m_editorsloaded = true;
            return true;
        }
    } catch (const EVelmarError&) {
    }
    // Reached on a thrown error as well as on a non-200 or HTML answer; the old list and version
    // stay.
    std::lock_guard guard(m_lock);
    m_editorsloaded = false;
    return false;
}

bool TWikiSession::LoginToVelmarWiki() {
    std::lock_guard clientGuard(m_clientLock);
    QString login;
    QString password;
    {
        std::lock_guard guard(m_lock);
        login = m_login;
        password = m_password;
        // The attempt is counted even when no login is set.
        ++m_loginAttempts;
    }
    bool loggedIn = false;
    // With an empty login no request is made, the status becomes 0 and the failure count is not
    // raised.
    if (!login.isEmpty()) {
        try {
            // A fresh jar: the cookies of an earlier, failed session must not mix in.
            m_client->ClearCookies();
            m_client->SetMaxRedirects(kSessionRedirects);
            const THttpResponse form = m_client->Get(m_server + QStringLiteral("/index.php?title=Special:Userlogin"));
            // If the form cannot be fetched, the post still goes out, with an empty token.
            const QString token = form.ok() ? findLoginToken(form.text()) : QString();
            // The answer to the form is a redirect on success; it is not followed,
            // since following it could land on a page that looks like a failure.
            m_client->SetMaxRedirects(0);
            const THttpResponse answer = m_client->PostForm(
                EncodeURL(m_server + QStringLiteral("/index.php?title=Special:Userlogin&action=submitlogin"
                                                    "&type=login&returnto=Main_Page")),
                {{QStringLiteral("wpName"), login},
                 {QStringLiteral("wpPassword"), password},
                 {QStringLiteral("wpRemember"), QStringLiteral("1")},
                 {QStringLiteral("wpLoginToken"), token},
                 {QStringLiteral("authAction"), QStringLiteral("login")}});
            // The limit is restored before LoggedInUser, so the userinfo query may follow
            // redirects.
            m_client->SetMaxRedirects(kSessionRedirects);
            // Success means either the page shows the success text, or userinfo on the same
            // cookies names the same user after normalisation.
            loggedIn = answer.text().contains(kLoginSuccessText) ||
                       NormalizeUserName(LoggedInUser(*m_client, m_server)) == NormalizeUserName(login);
        } catch (const EVelmarError&) {
            // Restored here as well, since the throw may come between setting 0 and the restore
            // above.
            m_client->SetMaxRedirects(kSessionRedirects);
            loggedIn = false;
        }
    }
    QString sessionCookie;
    if (loggedIn) {
        for (const QString& cookie : m_client->Cookies()) {
            // The cookie is matched by the text "session" anywhere in it.
            if (cookie.contains(QStringLiteral("session"))) sessionCookie = cookie;  // the last one wins
        }
    }
    std::lock_guard guard(m_lock);
    m_connectstatus = loggedIn ? 1 : 0;
    // On failure the session id is cleared, since sessionCookie stays "".
    m_session_id = sessionCookie;
    if (loggedIn) {
        m_loginFailures = 0;
        m_nextLogin = {};
    } else if (!login.isEmpty()) {
        ++m_loginFailures;
        // Example: the third failure in a row sets the next try 120 s from now.
        m_nextLogin = Clock::now() + LoginPause(m_loginFailures);
    }
    return loggedIn;
}

std::chrono::seconds TWikiSession::LoginPause(int failures) {
    // Trace: 1 failure gives 30 s, 2 give 60 s, 3 give 120 s, and 7 give 1920 s, capped to 1800 s.
    // The loop stops once the cap is reached, so a huge count cannot overflow.
    if (failures <= 0) return std::chrono::seconds(0);
    constexpr std::chrono::seconds first(30);
    constexpr std::chrono::seconds cap(30 * 60);
    std::chrono::seconds pause = first;
    for (int i = 1; i < failures && pause < cap; ++i) pause *= 2;
    return std::min(pause, cap);
}

bool TWikiSession::LoginIfDue(Clock::time_point now) {
    {
        std::lock_guard guard(m_lock);
        // A logged-in session answers true without trying; with no account the answer is false.
        if (m_login.isEmpty() || m_connectstatus == 1) return m_connectstatus == 1;
        // m_nextLogin starts at the clock's epoch, so the first attempt is never held back.
        if (now < m_nextLogin) return false;
    }
    const bool loggedIn = LoginToVelmarWiki();
    if (!loggedIn) {
        std::lock_guard guard(m_lock);
        // The pause is measured again from the caller's now, replacing the one LoginToVelmarWiki
        // set from Clock::now(), so a caller that passes its own clock sees consistent times.
        m_nextLogin = now + LoginPause(m_loginFailures);
    }
    return loggedIn;
}

TWikiSession::Clock::time_point TWikiSession::nextLoginAttempt() const {
    std::lock_guard guard(m_lock);
    return m_nextLogin;
}

int TWikiSession::loginAttempts() const {
    std::lock_guard guard(m_lock);
    return m_loginAttempts;
}

std::unique_ptr<THttpClient> TWikiSession::NewClient(bool withCookies) const {
    std::lock_guard clientGuard(m_clientLock);
    // Cloning takes place under the client lock, so it never overlaps a login that is clearing
    // cookies or changing the redirect limit.
    return m_client->NewClient(withCookies);
}

}  // namespace velmar
