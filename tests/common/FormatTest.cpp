/*
 * Checks printf-like formatting that takes its arguments as a list of FormatArg values, so number
 * and text can stand in for each other. The same expectations hold under a foreign process locale
 * and for non-finite numbers, and formatPlaceholders reduces a format to the conversions it asks
 * for.
 */
#include "common/Format.h"

#include <clocale>
#include <gtest/gtest.h>

using namespace ovra;

TEST(Format, ConversionsTable) {
    struct Case {
        const char* fmt;
        std::vector<FormatArg> args;
        const char* expected;
    };
    // A missing argument gives empty text and a lone percent sign at the end stays. Rounding that
    // reaches zero keeps its sign: -0.004 with two digits is "-0.00".
    const std::vector<Case> cases = {
        {"%@ 项", {"3"}, "3 项"},
        {"%@ 项", {3}, "3 项"},
        {"%d 个", {42}, "42 个"},
        {"%d", {"17"}, "17"},
        {"%ld/%lld/%qd", {1, -2, 3}, "1/-2/3"},
        {"%.1f GB", {1.25}, "1.2 GB"}, // binary 1.25 is exact: round half to even like printf
        {"%.1f", {1.35}, "1.4"},       // 1.35 is stored slightly above
        {"%.0f%%", {99.5}, "100%"},
        {"%5.1f|", {3.14159}, "  3.1|"},
        {"%-4d|", {7}, "7   |"},
        {"%03d", {-7}, "-07"},
        {"%+d", {5}, "+5"},
        {"%x %X %#x", {255, 255, 255}, "ff FF 0xff"},
        {"%2$@ %1$@", {"a", "b"}, "b a"},
        {"%@ and %@", {"only"}, "only and "},
        {"100%", {}, "100%"},
        {"%s", {std::string("text")}, "text"},
        {"%.2f", {-0.004}, "-0.00"},
        {"%f", {0.5}, "0.500000"},
    };
    for (const auto& c : cases) EXPECT_EQ(cformat(c.fmt, c.args), c.expected) << c.fmt;
}

TEST(Format, IgnoresProcessLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // The text is copied because a later setlocale call may overwrite what the pointer refers to.
    std::string saved = old ? old : "C";
    bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE");
    // German writes a decimal comma, so output that followed the locale would be "1,5".
    EXPECT_EQ(cformat("%.1f", {1.5}), "1.5");
    EXPECT_EQ(formatFixed(1234.5678, 2), "1234.57");
    EXPECT_EQ(formatShortest(0.1), "0.1");
    // The locale belongs to the whole process and would otherwise leak into later tests.
    std::setlocale(LC_ALL, saved.c_str());
    if (!german) GTEST_LOG_(INFO) << "no German locale installed; checked under the current one";
}

TEST(Format, NonFiniteNumbers) {
    EXPECT_EQ(formatFixed(std::numeric_limits<double>::quiet_NaN(), 1), "nan");
    EXPECT_EQ(formatFixed(-std::numeric_limits<double>::infinity(), 1), "-inf");
    EXPECT_EQ(FormatArg(std::numeric_limits<double>::infinity()).integer(), 0);
}

TEST(Format, PlaceholderSignature) {
    EXPECT_EQ(formatPlaceholders("%@ 个文件，%d 项"), (std::vector<std::string>{"@", "d"}));
    // Conversions are listed in argument order, not text order, so a translation that swaps its
    // words keeps the same signature.
    EXPECT_EQ(formatPlaceholders("%2$d files, %1$@"), (std::vector<std::string>{"@", "d"}));
    EXPECT_EQ(formatPlaceholders("%.1f%% 100%%"), (std::vector<std::string>{"f"}));
    EXPECT_TRUE(formatPlaceholders("plain").empty());
}
