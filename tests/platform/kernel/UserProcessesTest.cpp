#include "platform/kernel/UserProcesses.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ovra {
namespace {

TEST(UserProcessesTest, StatFieldsAfterTheLastParenthesis) {
    const auto fields = UserProcesses::parseStat("42 (a) b (c)) S 7 1 1 0 -1 4194304 100 0 0 0 10 5 0 0 20 0 1 0 98765 1000 50");
    ASSERT_TRUE(fields);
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
    // Another user's view of the same process.
    EXPECT_FALSE(UserProcesses("/", ::getuid() + 1).read(static_cast<int>(::getpid())));
    EXPECT_FALSE(UserProcesses().terminate(static_cast<int>(::getpid()), self->startTicks + 1));
}

} // namespace
} // namespace ovra
