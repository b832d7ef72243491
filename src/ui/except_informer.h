#pragma once

#include "shell/error_report.h"

#include <QDialog>

#include <exception>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velmar::ui {

// "Ошибка в программе": the report of errors that reached the event loop,
// as text the reader can copy and send through the feedback page. One
// window serves the whole run: later errors are appended below the earlier
// ones, also while it is open.
class TfmExceptInformer : public QDialog {
    Q_OBJECT
public:
    // feedbackUrl: the project's feedback page.
    explicit TfmExceptInformer(const QString& feedbackUrl, QWidget* parent = nullptr);

    // The error hook: appends the report of an error and shows the window
    // modally unless it is open already.
    void ApplicationEventsException(const velmar::TErrorReport& report);
    // Appends a report without showing the window.
    void AddReport(const velmar::TErrorReport& report);
    // Shows the window modally unless it is open already.
    void ShowReports();
    // The report of the exception being handled now (its message and the
    // stack where it was thrown).
    static velmar::TErrorReport ReportOfCurrentException();

    QString reportText() const;
    bool hasReports() const { return m_log.count() > 0; }

    // --- hooks (tests and the unattended program replace them) ---
    // The secrets to mask in every report (read when a report is added).
    std::function<QStringList()> Secrets;
    // Shows the window modally; exec() unless replaced.
    std::function<void(TfmExceptInformer&)> ShowModal;
    // Opens an address in the system browser.
    std::function<bool(const QString& url)> OpenExternally;

    QLabel* lbTitle;
    QPlainTextEdit* ExceptionLogMemo;
    QPushButton* btCopy;      // "Скопировать текст в буфер обмена"
    QPushButton* btFeedback;  // "Открыть форму отправки сообщения"
    QPushButton* btOk;

private:
    velmar::TErrorReportLog m_log;
    velmar::TSystemInfo m_sys;
    QString m_feedbackUrl;
    bool m_showing = false;
};

// Shows the report of one error in a window of its own (for errors met
// where the shared window may not exist yet, such as during start-up).
void ShowLastException(const velmar::TErrorReport& report, const QString& feedbackUrl,
                       const std::function<QStringList()>& secrets,
                       const std::function<void(TfmExceptInformer&)>& showModal = {});

// The project's feedback page for a wiki server address.
QString FeedbackPageUrl(const QString& wikiServer);

// Puts text on the clipboard as plain text.
void CopyStringToClipboard(const QString& text);

}  // namespace velmar::ui
