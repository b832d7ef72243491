#pragma once

#include "platform/http_client.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <mutex>

namespace velmar {

// The connection to the encyclopedia server: the shared HTTP client with its
// login cookies, whether the server is reachable (editorsloaded), whether the
// session is logged in (connectstatus), the trusted editors and the program
// version the server announces. The server watch thread and the UI thread
// both use one session: every value is read and written under a lock, and
// readers get copies.
class TWikiSession {
public:
    using Clock = std::chrono::steady_clock;

    // server: scheme, host and port, without a trailing "/". The client
    // becomes the shared session client (idHttp_connection).
    TWikiSession(QString server, std::unique_ptr<THttpClient> client);

    QString server() const { return m_server; }

    // The editor's own account ("Login", "Password" of the settings); with
    // none the session reads anonymously and never logs in. A change starts
    // the login pauses afresh.
    void SetAccount(const QString& login, const QString& password);
    QString login() const;
    void SetProxy(const THttpProxy& proxy);

    bool editorsloaded() const;
    int connectstatus() const;
    QString session_id() const;
    QStringList editorslist() const;
    QString loadvers() const;
    // True when user is on the editors list. The first line is the announced
    // version, and an empty line names nobody.
    bool IsTrustedEditor(const QString& user) const;

    // Reloads the editors list from /bureaucrats.txt on a client of its own.
    // Only a 200 answer that is not an HTML page counts; anything else leaves
    // the list as it was and marks the server unreachable. Returns editorsloaded.
    bool editorsload();

    // Logs the shared client in with the account now: reads the login form's
    // token, posts the form without following its redirect, and checks the
    // result. Returns connectstatus() == 1. Never throws.
    bool LoginToVelmarWiki();

    // The watch's login: tries only when an account is set, the session is not
    // logged in, and the pause after the last failed attempt is over. The
    // pauses grow with every failure up to a cap, so a wrong password is
    // tried a few times an hour at most and never locks the account.
    bool LoginIfDue(Clock::time_point now = Clock::now());
    Clock::time_point nextLoginAttempt() const;
    int loginAttempts() const;  // attempts made by LoginToVelmarWiki so far
    static std::chrono::seconds LoginPause(int failures);

    // A per-call client: the session's proxy, at most 10 redirects, and with
    // withCookies a copy of the session's cookies (for requests that must be
    // logged in); otherwise an anonymous one.
    std::unique_ptr<THttpClient> NewClient(bool withCookies = false) const;

private:
    const QString m_server;
    std::unique_ptr<THttpClient> m_client;  // used only under m_clientLock
    mutable std::mutex m_clientLock;        // one login at a time on the shared client
    mutable std::mutex m_lock;              // the values below
    QString m_login;
    QString m_password;
    bool m_editorsloaded = false;
    int m_connectstatus = 0;
    QString m_session_id;
    QStringList m_editorslist;
    QString m_loadvers;
    int m_loginFailures = 0;
    int m_loginAttempts = 0;
    Clock::time_point m_nextLogin{};
};

// What the wiki's userinfo query says about a client's cookies: the user name
// when they belong to a logged-in user, "" when anonymous or on any failure.
QString LoggedInUser(THttpClient& client, const QString& server);

// MediaWiki's form of a user name: blanks for "_", trimmed, first letter upper case.
QString NormalizeUserName(const QString& name);

}  // namespace velmar
