/*
 * Checks fastHash64 against fixed values for inputs from empty to 100000 bytes, so a change in its
 * output shows up as a failure.
 */
#include "infrastructure/scanning/FastHash.h"

#include <gtest/gtest.h>
#include <string>

namespace ovra {
namespace {

TEST(FastHash, MatchesTheReferenceValues) {
    struct Case {
        std::string text;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {"", 0xef46db3751d8e999ULL},
        {"a", 0xd24ec4f1a98c6e5bULL},
        {"abc", 0x44bc2cf5ad770999ULL},
        {"Nobody inspects the spammish repetition", 0xfbcea83c8a378bf1ULL}, // the 32-byte lanes
        {std::string(100000, 'q'), 0x5e86eb74e0567f9eULL},
    };
    for (const auto& c : cases) EXPECT_EQ(fastHash64(c.text.data(), c.text.size()), c.expected) << c.text.size();
    // The same three bytes must hash differently when only the third argument changes.
    EXPECT_NE(fastHash64("abc", 3, 1), fastHash64("abc", 3, 0));
}

} // namespace
} // namespace ovra
