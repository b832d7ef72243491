#pragma once

#include "settings/wiki_account.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace velmar::ui {

// TForm2, "Учетная запись в <host>": the editor's wiki account and the proxy.
// OK takes the fields and writes them to settings.ini (readable by its owner
// only when a password is kept); "Подключиться" tries the account at once.
// The password is never shown in clear text or logged.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(const QString& serverHost, QWidget* parent = nullptr);

    void FillFromAccount(const velmar::TWikiAccount& account);
    // The fields into account, in the order of the form; false (account
    // partly filled, as far as the port) when the port is not a whole number.
    bool ReadToAccount(velmar::TWikiAccount& account) const;

    // Tries a login with the account; true on success. Replaced by tests.
    std::function<bool(const velmar::TWikiAccount&)> TryConnect;
    // Messages to the user (a message box unless replaced).
    std::function<void(const QString&)> ShowMessage;
    // "Подключиться": the fields, then the login and its message.
    void Connect();

    QLineEdit* edLogin;
    QLineEdit* edPassword;
    QCheckBox* chkUseProxy;
    QGroupBox* gbProxy;
    QLineEdit* edProxyServer;
    QLineEdit* edProxyPort;
    QCheckBox* chkProxyAuth;
    QLineEdit* edProxyLogin;
    QLineEdit* edProxyPassword;
    QComboBox* cbChannels;  // hidden: the channel count, "1" to "100"
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnConnect;
};

// The account window's OK: settingsFile is rewritten with the account's keys,
// its other keys kept (owner-only when it holds a password). True when the
// keys changed. Throws EFileError when the file cannot be written.
bool SaveAccountToSettings(const velmar::TWikiAccount& account, const QString& settingsFile);

}  // namespace velmar::ui
