// The client's answer limits against a hostile server of the test's own.
#include "support/hostile_server.h"
#include "sync/curl_http_client.h"

#include <gtest/gtest.h>

using namespace velmar;
using test::HostileServer;

namespace {

TEST(HttpLimits, AnswersOverTheLimitsFailAndOthersPass) {
    // This body is 1 MiB. The limits of 1000 bytes and 2 MiB (2 << 20) fall on either side of it,
    // and the eight sends of the unannounced case reach 8 MiB.
    const QByteArray body(1 << 20, 'x');  // 1 MiB
    struct Case {
        const char* label;
        HostileServer::Handler handler;
        qint64 maxBytes;
        bool fails;
    } cases[] = {
        {"announced length over the size limit",
         [&](HostileServer::Connection& c) { c.send(HostileServer::answer(200, "text/plain", body)); }, 1000, true},
        {"no length, body over the size limit",
         [&](HostileServer::Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
             // The loop ends early once send returns false, which happens when the client hangs up
             // after passing its size limit.
             for (int i = 0; i < 8 && c.send(body); ++i) {
             }
         },
         2 << 20, true},
        {"a trickle that never stalls, over the total time",
         [](HostileServer::Connection& c) {
             c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
             // One byte every 100 ms never stalls the connection, so only the total-time limit of
             // 1500 given to SetAnswerLimits can end this answer.
             while (c.send("x") && c.sleep(100)) {
             }
         },
         1 << 20, true},
        {"a body within the limits",
         [&](HostileServer::Connection& c) { c.send(HostileServer::answer(200, "text/plain", body)); }, 2 << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HostileServer server(c.handler, 2, 20000);
        // An empty URL means the hostile server never came up.
        ASSERT_FALSE(server.url().isEmpty());
        TCurlHttpClient client;
        client.SetTimeouts(2000, 1000);
        client.SetAnswerLimits(c.maxBytes, 1500);
        // A client made from this one keeps its limits.
        const auto copy = client.NewClient(false);
        if (c.fails) {
            // The request goes through the copy, so the case passes only if NewClient carries both
            // limits over.
            EXPECT_THROW(copy->Get(server.url() + QStringLiteral("/a")), EHttpError);
        } else {
            EXPECT_EQ(copy->Get(server.url() + QStringLiteral("/a")).body.size(), body.size());
        }
    }
}

}  // namespace
