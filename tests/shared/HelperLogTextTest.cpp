/*
 * Checks how text such as a file path is made fit for a log line. Each table row goes through
 * HelperLogText::escaped and hasControlCharacter, and the escaped text must hold no raw newline,
 * so one name cannot look like two entries.
 */
#include "shared/HelperLogText.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

using namespace std::string_literals;

TEST(HelperLogText, ControlCharactersAndStrayBytesBecomeVisibleEscapes) {
    const struct {
        std::string in;
        std::string out;
        // Independent of whether the text changes: C0, DEL and C1 characters set it, while the
        // line separator, bidi marks, backslashes and stray bytes are escaped with it false.
        bool control;
    } cases[] = {
        {"/var/log/plain.log", "/var/log/plain.log", false},
        {"/var/log/中文 目录/x", "/var/log/中文 目录/x", false},
        {"/var/log/x\n已删除: /etc", "/var/log/x\\n已删除: /etc", true},
        {"a\rb\tc", "a\\rb\\tc", true},
        {"/var/log/..\0"s, "/var/log/..\\x00", true},
        {"esc\x1b[2J", "esc\\x1b[2J", true},
        {"del\x7f", "del\\x7f", true},
        {"c1\u0085next", "c1\\x85next", true},
        {"sep\u2028line", "sep\\u2028line", false},
        {"/var/log/\u202egol.exe", "/var/log/\\u202egol.exe", false}, // reads as "exe.log" otherwise
        {"iso\u2066late\u2069", "iso\\u2066late\\u2069", false},
        {"back\\n slash", "back\\\\n slash", false}, // a real backslash cannot pass for an escape
        {"bad\xff\xc3", "bad\\xff\\xc3", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(HelperLogText::escaped(c.in), c.out);
        EXPECT_EQ(HelperLogText::hasControlCharacter(c.in), c.control);
        EXPECT_EQ(HelperLogText::escaped(c.in).find('\n'), std::string::npos);
    }
}

} // namespace
} // namespace ovra
