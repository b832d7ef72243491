/*
 * Checks the wiki account settings and the mode bits of the settings file. An account saved to ini
 * text and parsed back must compare equal, and keys absent from an ini must take the
 * default-constructed values. The effective proxy getters must return data only when the proxy
 * flags allow it. Saving a settings file that holds a non-empty password must strip every group
 * and other permission bit. The first two tests work on in-memory TIniFile objects; the last
 * writes into a temporary folder and reads back the bits the file system reports.
 */
#include "common/ini_file.h"
#include "common/qstring_printer.h"
#include "settings/parameters.h"
#include "settings/wiki_account.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// All group and other bits. After saving a password none of them may remain; without a password
// the group and other read bits set before the save must still be there.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteOther | QFileDevice::ExeOther;

TEST(WikiAccount, KeysReadBackAndMissingOnesTakeTheirDefaults) {
    TIniFile empty;
    TWikiAccount defaults;
    defaults.LoadFromIni(empty);
    EXPECT_EQ(defaults, TWikiAccount{});
    EXPECT_EQ(defaults.proxyport, 3128);
    EXPECT_EQ(defaults.maxprocesses, 10);

    TWikiAccount a;
    // The login and passwords carry non-Latin letters, ';', '=' and a double quote, so the round
    // trip through toText and fromText has to escape and unescape them.
    a.login = u"Редактор"_s;
    a.passw = u"пароль; с = знаками"_s;
    a.useproxy = true;
    a.useproxyauth = true;
    a.proxyport = 8081;
    a.proxyserver = u"proxy.local"_s;
    a.proxylogin = u"p"_s;
    a.proxypassw = u"q\"r"_s;
    a.maxprocesses = 3;
    TIniFile ini;
    a.SaveToIni(ini);
    TIniFile reread;
    // Parsing the written text into a fresh TIniFile, instead of reading from ini itself, tests
    // the text format and not only the in-memory map.
    reread.fromText(ini.toText());
    TWikiAccount b;
    b.LoadFromIni(reread);
    EXPECT_EQ(b, a);
    // The keys in their order, in section Main.
    const QString text = ini.toText();
    qsizetype at = text.indexOf(u"[Main]"_s);
    ASSERT_GE(at, 0);
    // Each key is searched from the previous key's position, starting at the [Main] header. A key
    // placed earlier in the text fails EXPECT_GT, so this fixes the order of the keys and not only
    // that they exist.
    for (const char* key : {"Password=", "Login=", "useproxy=", "useproxyauth=", "proxyport=", "maxprocesses=",
                            "proxyserver=", "proxylogin=", "proxypassw="}) {
        const qsizetype next = text.indexOf(QLatin1String(key), at);
        EXPECT_GT(next, at) << key;
        at = next;
    }
}

TEST(WikiAccount, TheProxyIsUsedOnlyWhenSwitchedOn) {
    struct Case {
        const char* label;
        bool useproxy, useproxyauth;
        QString server;
        int port;
        QString user;
    } cases[] = {
        {"no proxy", false, true, QString(), 0, QString()},
        {"proxy without authentication", true, false, u"proxy.local"_s, 8081, QString()},
        {"proxy with authentication", true, true, u"proxy.local"_s, 8081, u"p"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TWikiAccount a;
        a.useproxy = c.useproxy;
        a.useproxyauth = c.useproxyauth;
        // The server carries spaces on both sides; the expected value shows the effective server
        // is trimmed.
        a.proxyserver = u" proxy.local "_s;
        a.proxyport = 8081;
        a.proxylogin = u"p"_s;
        a.proxypassw = u"q"_s;
        EXPECT_EQ(a.effectiveProxyServer(), c.server);
        EXPECT_EQ(a.effectiveProxyPort(), c.port);
        EXPECT_EQ(a.effectiveProxyUser(), c.user);
        // Only the emptiness of the password is compared: it is handed out exactly when a user is.
        EXPECT_EQ(a.effectiveProxyPassword().isEmpty(), c.user.isEmpty());
    }
}

TEST(WikiAccount, ASettingsFileWithAPasswordIsTheOwnersOnly) {
    struct Case {
        const char* label;
        QString key, value;
        bool ownerOnly;
    } cases[] = {
        {"the account's password", u"Password"_s, u"secret"_s, true},
        {"the proxy's password", u"proxypassw"_s, u"secret"_s, true},
        {"an empty password", u"Password"_s, QString(), false},
        {"no password at all", u"Login"_s, u"Editor"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString file = dir.path() + u"/settings.ini"_s;
        // An existing file readable by everyone, as older programs left it.
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Main]\r\nFontSize=12\r\n");
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                        QFileDevice::ReadOther);
        TIniFile ini(file);
        ini.WriteString(TZvParameters::kSection, c.key, c.value);
        // IniHoldsPassword must match ownerOnly; an empty value counts as no password.
        EXPECT_EQ(IniHoldsPassword(ini), c.ownerOnly);
        SaveSettingsFile(ini, file);
        const QFileDevice::Permissions p = QFile::permissions(file);
        EXPECT_TRUE(p & QFileDevice::ReadOwner);
        EXPECT_TRUE(p & QFileDevice::WriteOwner);
        EXPECT_EQ((p & kOthers) == QFileDevice::Permissions(), c.ownerOnly);
        // An empty value reads back as an empty string and not as the '?' default, so the key is
        // written even when empty.
        EXPECT_EQ(TIniFile(file).ReadString(TZvParameters::kSection, c.key, u"?"_s), c.value.isEmpty() ? QString() : c.value);

        // The parameters' own save keeps it so.
        TZvParameters params;
        // The parameters' save rewrites the same file; the mode it leaves must give the same
        // ownerOnly result.
        params.SaveToIniFile(file, dir.path() + u'/');
        EXPECT_EQ((QFile::permissions(file) & kOthers) == QFileDevice::Permissions(), c.ownerOnly);
    }
}

}  // namespace
