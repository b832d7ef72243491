/*
 * Reads and writes the wiki login and the proxy settings in the same "Main" section as
 * TZvParameters. IniHoldsPassword reports whether either password key holds text, and
 * SaveSettingsFile passes that answer to the save, so the file's protection follows its contents
 * at the time of saving.
 */
#include "settings/wiki_account.h"

#include "common/ini_file.h"
#include "settings/parameters.h"

namespace velmar {

void TWikiAccount::LoadFromIni(const TIniFile& ini) {
    const QString& S = TZvParameters::kSection;
    login = ini.ReadString(S, QStringLiteral("Login"), QString());
    passw = ini.ReadString(S, QStringLiteral("Password"), QString());
    useproxy = ini.ReadBool(S, QStringLiteral("useproxy"), false);
    useproxyauth = ini.ReadBool(S, QStringLiteral("useproxyauth"), false);
    // The proxy port defaults to 3128 and the process limit to 10.
    proxyport = ini.ReadInteger(S, QStringLiteral("proxyport"), 3128);
    maxprocesses = ini.ReadInteger(S, QStringLiteral("maxprocesses"), 10);
    proxyserver = ini.ReadString(S, QStringLiteral("proxyserver"), QString());
    proxylogin = ini.ReadString(S, QStringLiteral("proxylogin"), QString());
    proxypassw = ini.ReadString(S, QStringLiteral("proxypassw"), QString());
}

void TWikiAccount::SaveToIni(TIniFile& ini) const {
    const QString& S = TZvParameters::kSection;
    ini.WriteString(S, QStringLiteral("Password"), passw);
    ini.WriteString(S, QStringLiteral("Login"), login);
    ini.WriteBool(S, QStringLiteral("useproxy"), useproxy);
    ini.WriteBool(S, QStringLiteral("useproxyauth"), useproxyauth);
    ini.WriteInteger(S, QStringLiteral("proxyport"), proxyport);
    ini.WriteInteger(S, QStringLiteral("maxprocesses"), maxprocesses);
    ini.WriteString(S, QStringLiteral("proxyserver"), proxyserver);
    ini.WriteString(S, QStringLiteral("proxylogin"), proxylogin);
    ini.WriteString(S, QStringLiteral("proxypassw"), proxypassw);
}

// This reads the ini as it is in memory, so values written just before are counted even though the
// file itself is not saved yet.
bool IniHoldsPassword(const TIniFile& ini) {
    const QString& S = TZvParameters::kSection;
    return !ini.ReadString(S, QStringLiteral("Password"), QString()).isEmpty() ||
           !ini.ReadString(S, QStringLiteral("proxypassw"), QString()).isEmpty();
}

// Call this only after every key has been written, because the password flag is taken at the
// moment of the call.
void SaveSettingsFile(const TIniFile& ini, const QString& fileName) {
    ini.save(fileName, IniHoldsPassword(ini));
}

}  // namespace velmar
