/*
 * Checks how the text of /proc/net/dev becomes a map from interface name to bytes received and
 * sent, first from string constants and then from a file below a TempDir root. A broken row costs
 * only its own entry, whereas text that is not the counters table gives no result.
 */
#include "platform/network/NetDevCounters.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

constexpr const char* kNetDev =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
    "    lo:  123456     100    0    0    0     0          0         0   123456     100    0    0    0     0       0          0\n"
    "enp3s0:8589934592 5000000  0    0    0     0          0         7 42         3    0    0    0     0       0          0\n"
    "wlp2s0: 10 1 0 0 0 0 0 0\n" // truncated line: skipped
    "  bad0: x 1 0 0 0 0 0 0 20 2 0 0 0 0 0 0\n";

} // namespace

TEST(NetDevCounters, ParsesReceivedAndSentBytesAndSkipsBrokenLines) {
    const auto map = parseNetDev(kNetDev);
    ASSERT_TRUE(map);
    // Of the four rows two remain: wlp2s0 has 8 of its 16 counters, and the first counter of bad0
    // is not a number.
    ASSERT_EQ(map->size(), 2u);
    EXPECT_EQ(map->at("lo").received, 123456u);
    // 64-bit counters, and a name glued to its first counter (no blank after the colon).
    EXPECT_EQ(map->at("enp3s0").received, 8589934592u);
    // Sent bytes are the ninth counter, after the eight of the receiving side.
    EXPECT_EQ(map->at("enp3s0").sent, 42u);
}

TEST(NetDevCounters, ParsesRowsWithBlanksAfterTheColon) {
    const auto map = parseNetDev(
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
        "    lo: 1000 10 0 0 0 0 0 0 1000 10 0 0 0 0 0 0\n"
        "  eth0: 5000 50 0 0 0 0 0 0 7000 70 0 0 0 0 0 0\n"
        "broken: 1 2\n");
    ASSERT_TRUE(map);
    ASSERT_EQ(map->size(), 2u);
    ASSERT_TRUE(map->contains("eth0"));
    EXPECT_EQ(map->at("eth0").received, 5000u);
    EXPECT_EQ(map->at("eth0").sent, 7000u);
}

TEST(NetDevCounters, ReadsBelowAnInjectedRootAndReportsAMissingFile) {
    test::TempDir root;
    EXPECT_FALSE(readNetDevCounters(root.path()));
    root.write("proc/net/dev", kNetDev);
    const auto map = readNetDevCounters(root.path());
    ASSERT_TRUE(map);
    EXPECT_EQ(map->size(), 2u);
    // A file that exists but holds no table is reported like a missing one, not as an empty map.
    root.write("proc/net/dev", "not the counters file\n");
    EXPECT_FALSE(readNetDevCounters(root.path()));
}
