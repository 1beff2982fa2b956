/*
 * Runs real child processes through runChild and checks the result it hands back: captured output,
 * exit code, and whether the child started, timed out or was cancelled. The tests rely on the
 * usual Unix tools, and succeeded() has to turn false for a non-zero exit as well as for a timeout
 * or a stop.
 */
#include "common/ChildProcess.h"

#include <gtest/gtest.h>

using namespace ovra;
using namespace std::chrono_literals;

TEST(ChildProcess, LargeOutputDoesNotHang) {
    // Both streams exceed a usual 64 KiB pipe buffer, so reading one to its end before the other
    // would leave the child blocked in a write until the timeout.
    auto r = runChild({"/bin/sh", "-c", "head -c 1048576 /dev/zero; head -c 300000 /dev/zero >&2"}, {.timeout = 20s});
    ASSERT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(r.standardOutput.size(), 1048576u);
    EXPECT_EQ(r.standardError.size(), 300000u);
}

TEST(ChildProcess, SleepingChildIsKilledAtTimeout) {
    auto start = std::chrono::steady_clock::now();
    auto r = runChild({"sleep", "30"}, {.timeout = 300ms});
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST(ChildProcess, ExitStatusDecides) {
    auto r = runChild({"/bin/sh", "-c", "echo out; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.standardOutput, "out\n");
    EXPECT_FALSE(r.succeeded());
}

TEST(ChildProcess, ArgumentsAreNotInterpretedByAShell) {
    auto r = runChild({"echo", "$(id) ; rm -rf /tmp/x"});
    ASSERT_TRUE(r.succeeded());
    EXPECT_EQ(r.standardOutput, "$(id) ; rm -rf /tmp/x\n");
}

TEST(ChildProcess, MissingProgramIsNotStarted) {
    auto r = runChild({"/nonexistent/program"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.error.empty());
}

TEST(ChildProcess, StandardInputAndEnvironment) {
    // cat ends only at end of input, so "v" is printed only if runChild closes the pipe after
    // "in\n".
    auto r = runChild({"/bin/sh", "-c", "cat; echo \"$OVRA_X\""},
                      {.environment = std::map<std::string, std::string>{{"OVRA_X", "v"}}, .standardInput = "in\n"});
    ASSERT_TRUE(r.succeeded()) << r.error;
    EXPECT_EQ(r.standardOutput, "in\nv\n");
}

TEST(ChildProcess, StopRequestCancels) {
    std::stop_source src;
    src.request_stop();
    auto r = runChild({"sleep", "30"}, {.timeout = 20s, .stop = src.get_token()});
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.succeeded());
}
