/*
 * Runs QtHttpFetcher against a loopback server to tell a finished transfer from a request that
 * ended without one.
 */
#include "infrastructure/LoopbackHttpServer.h"
#include "platform/network/HttpFetcher.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

TEST(QtHttpFetcher, ReturnsStatusAndBodyWithinTheCap) {
    test::LoopbackHttpServer server;
    server.answer(200, "envelope");
    QtHttpFetcher fetcher(std::chrono::seconds(10), 64);
    auto r = fetcher.get(server.url());
    EXPECT_TRUE(r.transferred);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "envelope");

    server.answer(404, "missing");
    r = fetcher.get(server.url());
    // A 404 is still a finished transfer; the status and the error text tell that it failed.
    EXPECT_TRUE(r.transferred);
    EXPECT_EQ(r.status, 404);
    EXPECT_FALSE(r.error.empty());

    // 1000 bytes exceed the cap of 64 given above.
    server.answer(200, QByteArray(1000, 'x'));
    r = fetcher.get(server.url());
    EXPECT_FALSE(r.transferred);

    EXPECT_FALSE(QtHttpFetcher(std::chrono::milliseconds(300)).get("http://127.0.0.1:1/").transferred);
    // Here only the 300 ms limit ends the wait.
    server.neverAnswer();
    EXPECT_FALSE(QtHttpFetcher(std::chrono::milliseconds(300)).get(server.url()).transferred);
}

} // namespace
} // namespace ovra
