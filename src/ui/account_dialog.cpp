/*
 * Edits the wiki account and its proxy settings. FillFromAccount copies a TWikiAccount into the
 * widgets, and ReadToAccount copies them back. Connect reads the fields, calls the TryConnect
 * callback and reports the result through ShowMessage. The constructor sets ShowMessage to show a
 * message box and leaves TryConnect empty, so a connection attempt reports failure until it is
 * set. SaveAccountToSettings writes an account into a settings file and reports whether it
 * differed from what the file held.
 */
#include "ui/account_dialog.h"

#include "common/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmar::ui {

TForm2::TForm2(const QString& serverHost, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Учетная запись в ") + serverHost);
    // The default ShowMessage shows an information box owned by this dialog. Both callbacks are
    // function members, so callers can replace them.
    ShowMessage = [this](const QString& t) { QMessageBox::information(this, QStringLiteral("Внимание"), t); };

    edLogin = new QLineEdit(this);
    edLogin->setObjectName(QStringLiteral("edLogin"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    chkUseProxy = new QCheckBox(QStringLiteral("использовать прокси-сервер"), this);
    gbProxy = new QGroupBox(QStringLiteral("Параметры прокси"), this);
    edProxyServer = new QLineEdit(gbProxy);
    edProxyPort = new QLineEdit(gbProxy);
    chkProxyAuth = new QCheckBox(QStringLiteral("требуется аутентификация"), gbProxy);
    edProxyLogin = new QLineEdit(gbProxy);
    edProxyPassword = new QLineEdit(gbProxy);
    edProxyPassword->setEchoMode(QLineEdit::Password);
    cbChannels = new QComboBox(this);
    // Items "1" to "100" map index i to maxprocesses i + 1. The combo box is hidden, so its value
    // only passes from FillFromAccount to ReadToAccount unchanged.
    for (int i = 1; i <= 100; ++i) cbChannels->addItem(QString::number(i));
    cbChannels->setCurrentIndex(0);
    cbChannels->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Логин"), edLogin);
    form->addRow(QStringLiteral("Пароль"), edPassword);
    auto* proxy = new QFormLayout(gbProxy);
    proxy->addRow(QStringLiteral("сервер"), edProxyServer);
    proxy->addRow(QStringLiteral("порт"), edProxyPort);
    proxy->addRow(chkProxyAuth);
    proxy->addRow(QStringLiteral("логин"), edProxyLogin);
    proxy->addRow(QStringLiteral("пароль"), edProxyPassword);

    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnConnect = new QPushButton(QStringLiteral("Подключиться"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnConnect);
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(chkUseProxy);
    lay->addWidget(gbProxy);
    lay->addLayout(buttons);

    // authFields runs once right away so the proxy login fields match the unchecked box. After
    // that it runs on each toggle, including toggles caused by FillFromAccount.
    auto authFields = [this] {
        edProxyLogin->setEnabled(chkProxyAuth->isChecked());
        edProxyPassword->setEnabled(chkProxyAuth->isChecked());
    };
    connect(chkProxyAuth, &QCheckBox::toggled, this, authFields);
    authFields();
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnConnect, &QPushButton::clicked, this, &TForm2::Connect);
}

void TForm2::FillFromAccount(const TWikiAccount& a) {
    edLogin->setText(a.login);
    edPassword->setText(a.passw);
    chkUseProxy->setChecked(a.useproxy);
    chkProxyAuth->setChecked(a.useproxyauth);
    edProxyServer->setText(a.proxyserver);
    // The port is shown in decimal, so an unset port of 0 appears as "0".
    edProxyPort->setText(QString::number(a.proxyport));
    edProxyLogin->setText(a.proxylogin);
    edProxyPassword->setText(a.proxypassw);
    // The clamp keeps the index in range: maxprocesses 0 selects index 0, and 250 selects index
    // 99.
    cbChannels->setCurrentIndex(std::clamp(a.maxprocesses, 1, 100) - 1);
}

bool TForm2::ReadToAccount(TWikiAccount& a) const {
    // Login, password and proxy server are trimmed, but the proxy login and password are kept
    // exactly as typed.
    a.passw = edPassword->text().trimmed();
    a.login = edLogin->text().trimmed();
    a.useproxy = chkUseProxy->isChecked();
    a.useproxyauth = chkProxyAuth->isChecked();
    a.proxyserver = edProxyServer->text().trimmed();
    int port = 0;
    // On a port that parseIniInt rejects, the call returns false with login, password, both proxy
    // flags and the proxy server already written into a, and the remaining fields unchanged.
    if (!parseIniInt(edProxyPort->text().trimmed(), port)) return false;
    a.proxyport = port;
    a.proxylogin = edProxyLogin->text();
    a.proxypassw = edProxyPassword->text();
    a.maxprocesses = cbChannels->currentIndex() + 1;
    return true;
}

void TForm2::Connect() {
    TWikiAccount a;
    if (!ReadToAccount(a)) {
        // The message quotes the port text untrimmed.
        ShowMessage(QStringLiteral("'%1' is not a valid integer value").arg(edProxyPort->text()));
        return;
    }
    // An empty TryConnect counts as a failed connection, so the failure message appears.
    const bool ok = TryConnect && TryConnect(a);
    ShowMessage(ok ? QStringLiteral("Подключение прошло успешно")
                   : QStringLiteral("Подключение не состоялось. Возможно у Вас нет доступа в интернет, "
                                    "либо неверная пара Логин-Пароль"));
}

// The previous account is read from the same file before the new one is written, so the result
// compares against the file's contents. The file is saved even when nothing changed, and the
// function returns true only when the account differs.
bool SaveAccountToSettings(const TWikiAccount& account, const QString& settingsFile) {
    TIniFile ini(settingsFile);
    TWikiAccount before;
    before.LoadFromIni(ini);
    account.SaveToIni(ini);
    SaveSettingsFile(ini, settingsFile);
    return !(before == account);
}

}  // namespace velmar::ui
