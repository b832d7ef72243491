// The account window TForm2 without a network: the fields and the account,
// the proxy fields, a port that is not a number, and what OK writes.

#include "common/ini_file.h"
#include "common/qstring_printer.h"
#include "ui/account_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmar;
using namespace velmar::ui;
using namespace Qt::StringLiterals;

namespace {

// Tests the account dialog TForm2 offline: sampleAccount builds a filled-in account,
// FillFromAccount puts it into the widgets, and ReadToAccount reads them back, so comparing the
// results checks the round trip. The connect button goes through the TryConnect and ShowMessage
// callbacks, which the tests replace with recording lambdas. SaveAccountToSettings writes into a
// temporary ini file that already holds an unrelated key, and LoadFromIni reads the account back
// from it.
TWikiAccount sampleAccount() {
    TWikiAccount a;
    a.login = u"Editor"_s;
    a.passw = u"секрет-1"_s;
    a.useproxy = true;
    a.useproxyauth = false;
    a.proxyserver = u"proxy.local"_s;
    a.proxyport = 8081;
    a.proxylogin = u"p"_s;
    a.proxypassw = u"q"_s;
    a.maxprocesses = 7;
    return a;
}

TEST(AccountWindow, FieldsShowTheAccountAndGiveItBack) {
    TForm2 dlg(u"wiki.example"_s);
    // The title is built from the server name given to the constructor.
    EXPECT_EQ(dlg.windowTitle(), u"Учетная запись в wiki.example"_s);
    EXPECT_FALSE(dlg.cbChannels->isVisibleTo(&dlg));
    // The channel combo is hidden, yet it is filled with 100 entries all the same.
    EXPECT_EQ(dlg.cbChannels->count(), 100);
    const TWikiAccount a = sampleAccount();
    dlg.FillFromAccount(a);
    EXPECT_EQ(dlg.edPassword->echoMode(), QLineEdit::Password) << "the password is never shown";
    EXPECT_EQ(dlg.edProxyPassword->echoMode(), QLineEdit::Password);
    // The sample has useproxyauth false, so the proxy login is disabled until chkProxyAuth is
    // checked, which enables both proxy credential fields.
    EXPECT_FALSE(dlg.edProxyLogin->isEnabled()) << "no authentication asked for";
    dlg.chkProxyAuth->setChecked(true);
    EXPECT_TRUE(dlg.edProxyLogin->isEnabled());
    EXPECT_TRUE(dlg.edProxyPassword->isEnabled());

    // Surrounding spaces are added here. ReadToAccount trims them back to "Editor", so the only
    // field that differs from the sample is useproxyauth, which the checkbox set.
    dlg.edLogin->setText(u"  Editor  "_s);
    TWikiAccount back;
    ASSERT_TRUE(dlg.ReadToAccount(back));
    TWikiAccount expected = a;
    expected.useproxyauth = true;
    EXPECT_EQ(back, expected) << "the user name is trimmed";
}

TEST(AccountWindow, APortThatIsNoNumberStopsAndNothingIsConnected) {
    TForm2 dlg(u"wiki.example"_s);
    dlg.FillFromAccount(sampleAccount());
    dlg.edProxyPort->setText(u"80a"_s);
    TWikiAccount back;
    // "80a" is not a whole number, so ReadToAccount returns false. The login, read before the
    // port, is already copied, while proxyport keeps its default of 3128.
    EXPECT_FALSE(dlg.ReadToAccount(back));
    EXPECT_EQ(back.login, u"Editor"_s) << "the fields before the port are taken";
    EXPECT_EQ(back.proxyport, 3128) << "the port and the fields after it are not";
    QStringList messages;
    int tries = 0;
    dlg.ShowMessage = [&](const QString& m) { messages << m; };
    // TryConnect counts its calls. With the bad port, the click must give one message and zero
    // tries, so the port check runs before any connect.
    dlg.TryConnect = [&](const TWikiAccount&) { return ++tries > 0; };
    dlg.btnConnect->click();
    EXPECT_EQ(tries, 0);
    ASSERT_EQ(messages.size(), 1);

    struct Case {
        const char* label;
        bool answer;
        QString message;
    } cases[] = {
        {"accepted", true, u"Подключение прошло успешно"_s},
        {"refused", false,
         u"Подключение не состоялось. Возможно у Вас нет доступа в интернет, либо неверная пара Логин-Пароль"_s},
    };
    // With a valid port, each click reaches TryConnect with the current widget values, and the
    // single message depends only on what TryConnect returns.
    dlg.edProxyPort->setText(u"8080"_s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        messages.clear();
        TWikiAccount tried;
        dlg.TryConnect = [&](const TWikiAccount& acc) {
            tried = acc;
            return c.answer;
        };
        dlg.btnConnect->click();
        EXPECT_EQ(tried.proxyport, 8080) << "the fields as they are now";
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0], c.message);
    }
}

TEST(AccountWindow, OkWritesTheKeysAndKeepsTheOthers) {
    QTemporaryDir dir;
    const QString file = dir.path() + u"/settings.ini"_s;
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A key the account does not own, with CRLF line ends, is written first so the test can
        // check that saving keeps it.
        f.write("[Main]\r\nFontSize=12\r\n");
    }
    const TWikiAccount a = sampleAccount();
    EXPECT_TRUE(SaveAccountToSettings(a, file));
    // The return value tells whether the file changed, so saving the same account again gives
    // false.
    EXPECT_FALSE(SaveAccountToSettings(a, file)) << "nothing changed the second time";
    const TIniFile ini(file);
    TWikiAccount back;
    back.LoadFromIni(ini);
    EXPECT_EQ(back, a);
    EXPECT_EQ(ini.ReadInteger(u"Main"_s, u"FontSize"_s, 0), 12);
    // After the save, neither group nor others may read the file, so the masked bits must be
    // empty.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

}  // namespace
