#pragma once

#include <QString>

namespace velmar {

class TIniFile;

// The encyclopedia account and the proxy, kept in settings.ini, section
// "Main": the editor's own wiki account ("Login", "Password", stored as
// typed) and the proxy the program's requests go through.
struct TWikiAccount {
    QString login;   // "Login"
    QString passw;   // "Password"
    bool useproxy = false;      // "useproxy" (0/1)
    bool useproxyauth = false;  // "useproxyauth" (0/1)
    qint32 proxyport = 3128;    // "proxyport"
    QString proxyserver;        // "proxyserver"
    QString proxylogin;         // "proxylogin"
    QString proxypassw;         // "proxypassw"
    qint32 maxprocesses = 10;   // "maxprocesses": channels of the editors' batch work

    // ReadBotParams: every key, defaults for missing ones.
    void LoadFromIni(const TIniFile& ini);
    // Writes the keys in the order "Password", "Login", "useproxy",
    // "useproxyauth", "proxyport", "maxprocesses", "proxyserver",
    // "proxylogin", "proxypassw".
    void SaveToIni(TIniFile& ini) const;

    // The proxy actually used: none unless useproxy; no credentials unless
    // useproxyauth.
    QString effectiveProxyServer() const { return useproxy ? proxyserver.trimmed() : QString(); }
    int effectiveProxyPort() const { return useproxy ? proxyport : 0; }
    QString effectiveProxyUser() const { return useproxy && useproxyauth ? proxylogin : QString(); }
    QString effectiveProxyPassword() const { return useproxy && useproxyauth ? proxypassw : QString(); }

    bool operator==(const TWikiAccount&) const = default;
};

// True when the settings text holds a password (the account's or the
// proxy's): such a file is written readable by its owner only.
bool IniHoldsPassword(const TIniFile& ini);

// Writes settings.ini atomically, owner-only when it holds a password.
void SaveSettingsFile(const TIniFile& ini, const QString& fileName);

}  // namespace velmar
