/*
 * Collects errors that reach the application into one dialog whose read-only text holds every
 * report kept in m_log, with buttons to copy that text and to open the feedback page.
 * ApplicationEventsException is the entry: AddReport appends the report, masking the strings
 * returned by Secrets, and refreshes the text; ShowReports then opens the window through ShowModal
 * unless it is already showing. ShowModal and OpenExternally default to exec() and
 * QDesktopServices and may be replaced. ShowLastException makes a separate window on the stack for
 * a single report.
 */
#include "ui/except_informer.h"

#include "shell/error_stack.h"
#include "shell/version_info.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

namespace velmar::ui {

QString FeedbackPageUrl(const QString& wikiServer) {
    QString server = wikiServer;
    while (server.endsWith(u'/')) server.chop(1);
    return server + QStringLiteral("/feedback");
}

void CopyStringToClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }

TfmExceptInformer::TfmExceptInformer(const QString& feedbackUrl, QWidget* parent)
    : QDialog(parent), m_sys(CurrentSystemInfo()), m_feedbackUrl(feedbackUrl) {
    setObjectName(QStringLiteral("fmExceptInformer"));
    setWindowTitle(QStringLiteral("Ошибка в программе"));
    resize(640, 480);
    ShowModal = [](TfmExceptInformer& w) { w.exec(); };
    OpenExternally = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };

    auto* root = new QVBoxLayout(this);
    lbTitle = new QLabel(QStringLiteral("Ошибка при выполнении программы!"), this);
    lbTitle->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    root->addWidget(lbTitle);
    root->addWidget(new QLabel(QStringLiteral("Вы можете помочь в ее обнаружении и исправлении отправив содержимое \n"
                                              "текстового поля, приведенного ниже через форму отправки сообщений."),
                               this));
    ExceptionLogMemo = new QPlainTextEdit(this);
    ExceptionLogMemo->setObjectName(QStringLiteral("ExceptionLogMemo"));
    ExceptionLogMemo->setReadOnly(true);
    // Lines are not wrapped, so each stack frame stays on one line of the copied text.
    ExceptionLogMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    root->addWidget(ExceptionLogMemo, 1);

    auto* row = new QHBoxLayout;
    btCopy = new QPushButton(QStringLiteral("Скопировать текст в буфер обмена"), this);
    btFeedback = new QPushButton(QStringLiteral("Открыть форму отправки сообщения"), this);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setDefault(true);
    row->addWidget(btCopy);
    row->addWidget(btFeedback);
    row->addStretch(1);
    row->addWidget(btOk);
    root->addLayout(row);
    connect(btCopy, &QPushButton::clicked, this, [this] { CopyStringToClipboard(ExceptionLogMemo->toPlainText()); });
    connect(btFeedback, &QPushButton::clicked, this, [this] {
        // A hook cleared to an empty function makes the button do nothing.
        if (OpenExternally) OpenExternally(m_feedbackUrl);
    });
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
}

TErrorReport TfmExceptInformer::ReportOfCurrentException() {
    TErrorReport r;
    r.time = QDateTime::currentDateTime();
    // Outside a catch block the pointer is null: hasError is then false and the message is
    // whatever ExceptionMessage gives for a null pointer.
    const std::exception_ptr e = std::current_exception();
    r.hasError = bool(e);
    r.message = ExceptionMessage(e);
    TStackFrames frames = StackOfCurrentException();
    // When no stack was recorded at the throw, the stack of this call is captured instead.
    if (frames.empty()) frames = CaptureStack(1);
    r.stack = SymbolizeStack(frames);
    return r;
}

QString TfmExceptInformer::reportText() const { return ExceptionLogMemo->toPlainText(); }

void TfmExceptInformer::ApplicationEventsException(const TErrorReport& report) {
    AddReport(report);
    ShowReports();
}

void TfmExceptInformer::AddReport(const TErrorReport& report) {
    // The title is rebuilt on each report from tekvers and otdata.
    setWindowTitle(QStringLiteral("Ошибка в программе (версия ") + tekvers + otdata + u')');
    // Secrets is called anew for each report; when it is unset an empty list is passed.
    m_log.Append(report, m_sys, Secrets ? Secrets() : QStringList());
    ExceptionLogMemo->setPlainText(m_log.Text());
    // The whole log replaces the text, and the view is scrolled to the end so the newest report is
    // in sight.
    ExceptionLogMemo->verticalScrollBar()->setValue(ExceptionLogMemo->verticalScrollBar()->maximum());
}

void TfmExceptInformer::ShowReports() {
    // An error met while the window is open joins the reports shown.
    if (m_showing || isVisible()) return;
    m_showing = true;
    if (ShowModal) ShowModal(*this);
    // Cleared once the modal call returns, so the next error opens the window again.
    m_showing = false;
}

void ShowLastException(const TErrorReport& report, const QString& feedbackUrl,
                       const std::function<QStringList()>& secrets,
                       const std::function<void(TfmExceptInformer&)>& showModal) {
    // The window lives only for this call, so ShowModal must finish before the function returns.
    TfmExceptInformer w(feedbackUrl, nullptr);
    w.Secrets = secrets;
    // An empty showModal keeps the default exec().
    if (showModal) w.ShowModal = showModal;
    w.ApplicationEventsException(report);
}

}  // namespace velmar::ui
