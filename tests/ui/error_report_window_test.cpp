// The report window and the application object: an exception leaving an
// event handler reaches the window with the stack of its thrower, later
// errors join the open window, and nothing secret is shown.

#include "ui/except_informer.h"
#include "ui/velmar_application.h"
#include "ui_test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmar;
using namespace velmar::ui;

namespace {

// Keeping this function from being inlined keeps its own frame, so its name can appear in the
// captured stack that the first test searches.
[[gnu::noinline]] void failInsideHandler(const char* what) { throw std::runtime_error(what); }

// An object whose every timer event fails.
class TFailingObject : public QObject {
protected:
    void timerEvent(QTimerEvent* e) override {
        // The timer is killed first, so the event fires only once and the failure is not repeated
        // on every pass of the event loop.
        killTimer(e->timerId());
        failInsideHandler("handler failed on purpose");
    }
};

}  // namespace

TEST(ErrorReportWindow, AnErrorLeavingAnEventHandlerIsReportedWithItsThrower) {
    // The test program's application object has to be the program's own application class, since
    // that class catches exceptions that leave event handlers.
    auto* app = qobject_cast<TVelmarApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    QList<TErrorReport> got;
    // The OnError hook collects the reports instead of showing the report window.
    app->OnError = [&got](const TErrorReport& r) { got << r; };
    TFailingObject obj;
    // A zero-interval timer fires on the next pass of the event loop, which the spin below
    // provides.
    obj.startTimer(0);
    EXPECT_TRUE(test::spinUntil([&] { return !got.isEmpty(); }, 5000));
    // The hook is cleared while got still exists, so no later error can reach a lambda that refers
    // to a local of this test.
    app->OnError = nullptr;
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].message, QStringLiteral("handler failed on purpose"));
    // The joined stack has to name the throwing function. If it does not, the whole stack is
    // printed.
    EXPECT_TRUE(got[0].stack.join(u'\n').contains(QStringLiteral("failInsideHandler")))
        << got[0].stack.join(u'\n').toStdString();
}

TEST(ErrorReportWindow, ErrorsWhileOpenAreAppendedAndSecretsMasked) {
    // The URL given here is the one the feedback button is expected to open.
    TfmExceptInformer w(QStringLiteral("http://forum.example/feedback"));
    // Every string returned by Secrets has to be masked in the report text.
    w.Secrets = [] { return QStringList{QStringLiteral("MyWikiPass")}; };
    QString opened;
    w.OpenExternally = [&opened](const QString& url) {
        opened = url;
        return true;
    };
    int shown = 0;
    // The modal run is replaced by a hook that runs once. Inside it a second report arrives, and
    // it must be added to the open window's text instead of opening another one (shown stays 1).
    w.ShowModal = [&shown](TfmExceptInformer& self) {
        ++shown;
        // A second error while the window is up: appended, no second window.
        TErrorReport again;
        again.message = QStringLiteral("second while open");
        again.time = QDateTime::currentDateTime();
        self.ApplicationEventsException(again);
        // Feedback opens the constructor's URL through the hook, and Copy puts the whole log text
        // on the clipboard.
        self.btFeedback->click();
        self.btCopy->click();
    };
    TErrorReport first;
    first.message = QStringLiteral("login with MyWikiPass failed");
    first.time = QDateTime::currentDateTime();
    w.ApplicationEventsException(first);

    EXPECT_EQ(shown, 1);
    const QString text = w.ExceptionLogMemo->toPlainText();
    // Each report starts with its own header line, so two reports give two headers, and the first
    // report comes before the second.
    EXPECT_EQ(text.count(QStringLiteral("---- ZvSearchErrorReport ---")), 2);
    EXPECT_LT(text.indexOf(QStringLiteral("login with")), text.indexOf(QStringLiteral("second while open")));
    // The password inside the first message must not appear anywhere in the log.
    EXPECT_FALSE(text.contains(QStringLiteral("MyWikiPass")));
    EXPECT_TRUE(w.windowTitle().startsWith(QStringLiteral("Ошибка в программе (версия ")));
    EXPECT_EQ(opened, QStringLiteral("http://forum.example/feedback"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    // FeedbackPageUrl adds "feedback" after the server URL's trailing slash and keeps the port.
    EXPECT_EQ(FeedbackPageUrl(QStringLiteral("http://wiki.example:8080/")),
              QStringLiteral("http://wiki.example:8080/feedback"));
}

// ShowLastException builds its own window, hands it to the callback and deletes it afterwards,
// which the QPointer shows by becoming null.
TEST(ErrorReportWindow, ShowLastExceptionUsesAWindowOfItsOwnAndFreesIt) {
    QPointer<TfmExceptInformer> seen;
    QString text;
    TErrorReport r;
    // The message carries a proxy password. Because Secrets lists it, reportText must leave it
    // out.
    r.message = QStringLiteral("start-up failed, proxypassw=Hidden99");
    r.time = QDateTime::currentDateTime();
    ShowLastException(r, QStringLiteral("http://f/feedback"), [] { return QStringList{QStringLiteral("Hidden99")}; },
                      [&](TfmExceptInformer& w) {
                          seen = &w;
                          text = w.reportText();
                      });
    EXPECT_TRUE(text.contains(QStringLiteral("start-up failed")));
    EXPECT_FALSE(text.contains(QStringLiteral("Hidden99")));
    EXPECT_TRUE(seen.isNull()) << "the window is gone once shown";
}
