/*
 * Checks three ways to print a byte count: file sizes in steps of 1000, memory in steps of 1024,
 * and limits in exact binary units. The last test makes sure the decimal point does not follow the
 * process locale.
 */
#include "domain/ByteCount.h"
#include "domain/SizeLimit.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

using namespace ovra;

// Rounding can carry into the next unit: 999,999 bytes would round to 1000 KB and print as "1 MB".
// TB is the top unit, so larger values just grow in number.
TEST(ByteCount, FileStyle) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {-5, "0 B"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {999'999, "1 MB"},
        {1'250'000, "1.3 MB"},
        {1'500'000'000, "1.5 GB"},
        {2'000'000'000, "2 GB"},
        {1'234'567'890'123, "1.23 TB"},
        {5'000'000'000'000'000, "5000 TB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(formattedBytes(bytes), text) << bytes;
}

TEST(ByteCount, MemoryStyle) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 B"},
        {-1, "0 B"},
        {1, "0 MB"},
        {512LL << 20, "512 MB"},
        {1536LL << 20, "1.5 GB"},
        {(1LL << 30) - 1, "1 GB"},
        {64LL << 30, "64 GB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(formattedMemory(bytes), text) << bytes;
}

// A unit is used only if it divides the value exactly, so 1536 stays in bytes rather than becoming
// 1.5 KiB.
TEST(ByteCount, LimitStyleNamesWholeBinaryUnits) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {104'857'600, "100 MiB"}, // the large-files threshold, never "104.9 MB"
        {1 << 20, "1 MiB"},       {1 << 30, "1 GiB"}, {1536LL << 20, "1536 MiB"}, {1536, "1536 B"}, {4096, "4 KiB"}, {0, "0 B"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(formattedLimit(bytes), text) << bytes;
}

TEST(ByteCount, GermanProcessLocaleStillPrintsAPoint) {
    // Copied into a string, as a later setlocale call may overwrite the buffer it returned.
    std::string previous = std::setlocale(LC_ALL, nullptr);
    bool german = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) german = german || std::setlocale(LC_ALL, name);
    if (!german) GTEST_SKIP() << "no German locale installed";
    const std::string bytes = formattedBytes(1'500'000'000);
    const std::string memory = formattedMemory(1536LL << 20);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(bytes, "1.5 GB");
    EXPECT_EQ(memory, "1.5 GB");
}
