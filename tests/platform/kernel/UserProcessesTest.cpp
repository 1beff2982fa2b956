/*
 * Checks what UserProcesses reads about a process from its stat and cmdline files, using both the
 * running test process and files written below a TempDir root.
 */
#include "platform/kernel/UserProcesses.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ovra {
namespace {

TEST(UserProcessesTest, StatFieldsAfterTheLastParenthesis) {
    const auto fields = UserProcesses::parseStat("42 (a) b (c)) S 7 1 1 0 -1 4194304 100 0 0 0 10 5 0 0 20 0 1 0 98765 1000 50");
    ASSERT_TRUE(fields);
    // The pair holds the parent identifier, field 4, and the start time, field 22.
    EXPECT_EQ(fields->first, 7);
    EXPECT_EQ(fields->second, 98765u);
    EXPECT_FALSE(UserProcesses::parseStat("42 (a) S 7 1"));
    EXPECT_FALSE(UserProcesses::parseStat("no parenthesis"));
}

TEST(UserProcessesTest, ReadsOwnProcessAndNotOthers) {
    const auto self = UserProcesses().read(static_cast<int>(::getpid()));
    ASSERT_TRUE(self);
    EXPECT_EQ(self->parentPid, static_cast<int>(::getppid()));
    EXPECT_FALSE(self->executableName.empty());
    EXPECT_EQ(self->sessionId, static_cast<int>(::getsid(0)));
    // Another user's view of the same process.
    EXPECT_FALSE(UserProcesses("/", ::getuid() + 1).read(static_cast<int>(::getpid())));
    // An identifier can be reused, so the start time must match as well. One tick off has to be
    // refused, or the test would be asking for its own end.
    EXPECT_FALSE(UserProcesses().terminate(static_cast<int>(::getpid()), self->startTicks + 1));
}

// The command line's words after the first are the process's arguments, empty ones kept.
TEST(UserProcessesTest, ArgumentsFromTheCommandLine) {
    test::TempDir root;
    const std::string stat = "(x) S 1 7 7 0 -1 4194304 100 0 0 0 10 5 0 0 20 0 1 0 500 1000 50\n";
    root.write("proc/10/stat", "10 " + stat);
    // The length is given because the words are separated by zero bytes, and a plain literal would
    // stop at the first. The 41 bytes include the final zero.
    root.write("proc/10/cmdline", std::string("/usr/bin/xfce4-panel\0--preferences\0\0last\0", 41));
    root.write("proc/11/stat", "11 " + stat);
    root.write("proc/11/cmdline", std::string("mousepad\0", 9));
    const auto panel = UserProcesses(root.path()).read(10);
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->commandName, "xfce4-panel");
    EXPECT_EQ(panel->arguments, (std::vector<std::string>{"--preferences", "", "last"}));
    EXPECT_EQ(panel->sessionId, 7);
    const auto editor = UserProcesses(root.path()).read(11);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->arguments.empty());
}

} // namespace
} // namespace ovra
