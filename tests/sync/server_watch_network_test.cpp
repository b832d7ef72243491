// The server watch against a server that is stopped and started again: a
// small PHP server of the test's own (the shared test wiki keeps running).

#include "common/qstring_printer.h"
#include "sync/curl_http_client.h"
#include "sync/server_watch.h"
#include "support/list_server.h"
#include "sync/wiki_session.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using namespace velmar;
using namespace Qt::StringLiterals;

namespace {

// Waits until the last reported state is wanted; false after the deadline.
bool waitFor(const std::atomic<int>& state, int wanted, int deadlineMs, qint64* took) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < deadlineMs) {
        if (state.load() == wanted) {
            *took = timer.elapsed();
            return true;
        }
        QThread::msleep(20);
    }
    return false;
}

TEST(ServerWatch, IndicatorFollowsTheServerGoingDownAndComingUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile list(dir.path() + u"/bureaucrats.txt"_s);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("1.90\r\nEditor\r\n");
    }
    test::ListServer server(dir.path());
    ASSERT_TRUE(server.start()) << "php -S did not come up";

    TWikiSession session(server.url(), std::make_unique<TCurlHttpClient>());
    std::atomic<int> state{-1};  // -1 nothing reported yet, 0 unreachable, 1 reachable
    std::atomic<int> reports{0};
    TConnectCheckThread watch(session, [&](bool reachable) {
        state = reachable ? 1 : 0;
        ++reports;
    });
    watch.Start();

    // Deadlines only keep a broken watch from hanging the test; the times are reported.
    qint64 took = 0;
    ASSERT_TRUE(waitFor(state, 1, 5000, &took)) << "the running server was never seen";
    EXPECT_TRUE(session.editorsloaded());
    EXPECT_EQ(session.editorslist(), (QStringList{u"1.90"_s, u"Editor"_s}));
    EXPECT_EQ(session.connectstatus(), 0) << "no account: no login";

    server.stop();
    EXPECT_TRUE(waitFor(state, 0, 5000, &took)) << "the stopped server still counts as reachable";
    RecordProperty("down_ms", int(took));
    EXPECT_FALSE(session.editorsloaded());
    EXPECT_EQ(session.editorslist(), (QStringList{u"1.90"_s, u"Editor"_s})) << "a failed load keeps the list";

    ASSERT_TRUE(server.start(server.port())) << "php -S did not come up again on port " << server.port();
    EXPECT_TRUE(waitFor(state, 1, 5000, &took)) << "the server coming back was not seen";
    RecordProperty("up_ms", int(took));

    watch.Stop();
    EXPECT_FALSE(watch.running());
    const int after = reports.load();
    QThread::msleep(300);
    EXPECT_EQ(reports.load(), after) << "a stopped watch reports nothing";
    EXPECT_EQ(TConnectCheckThread::IndicatorText(true), u"Есть доступ к серверу"_s);
    EXPECT_EQ(TConnectCheckThread::IndicatorText(false), u"Нет доступа к серверу"_s);
}

}  // namespace
