#include "platform/network/LoopbackAddress.h"

#include <gtest/gtest.h>

TEST(LoopbackAddress, OnlyNumericLoopbackAddressesCount) {
    // Brackets as in a URL and text after the address are refused too.
    const struct {
        const char* host;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.255.3.4", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"128.0.0.1", false},
        {"10.0.0.1", false},
        {"::2", false},
        {"::ffff:10.0.0.1", false},
        {"localhost", false},
        {"", false},
        {"127.0.0.1.evil.example", false},
        {"[::1]", false},
        {"0.0.0.0", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ovra::isLoopbackAddress(c.host), c.loopback) << c.host;
}
