#include "platform/kernel/ProcessTable.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace ovra;
using ovra::test::TempDir;

namespace {
// A stat line with the given CPU ticks and start time (fields 14 and 22).
std::string statLine(int pid, const std::string& name, long ticks, long start) {
    return std::to_string(pid) + " (" + name + ") S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(ticks) + " 0 0 0 20 0 1 0 " +
           std::to_string(start) + " 4096 10 0";
}

const ProcessCounters* find(const std::vector<std::pair<int, ProcessCounters>>& all, int pid) {
    const auto it = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.first == pid; });
    return it == all.end() ? nullptr : &it->second;
}
} // namespace

// Between two readings one process ends, one identifier goes to a new process (its file
// replaced, as a kept descriptor of the old one would never show it), one changes in place
// and one appears: the second reading shows each as it is now and keeps no descriptor of the
// process that left.
TEST(ProcessTable, ProcessesThatEndAppearOrReuseAnIdentifierBetweenReadings) {
    TempDir d;
    d.write("proc/10/stat", statLine(10, "ends", 5, 100));
    d.write("proc/20/stat", statLine(20, "old", 7, 200));
    d.write("proc/30/stat", statLine(30, "stays", 1, 300));
    d.mkdir("proc/self");
    ProcessTable table(d.path());
    auto first = table.read();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(table.keptCount(), 3u);

    std::filesystem::remove_all(d / "proc/10");
    d.write("proc/20/stat.new", statLine(20, "new", 2, 900));
    std::filesystem::rename(d / "proc/20/stat.new", d / "proc/20/stat");
    d.write("proc/30/stat", statLine(30, "stays", 4, 300));
    d.write("proc/25/stat", statLine(25, "born", 3, 800));
    const auto& second = table.read();
    std::vector<int> ids;
    for (const auto& [pid, _] : second) ids.push_back(pid);
    EXPECT_EQ(ids, (std::vector<int>{20, 25, 30}));
    EXPECT_EQ(find(second, 20)->name, "new");
    EXPECT_EQ(find(second, 20)->startTicks, 900u);
    EXPECT_EQ(find(second, 30)->cpuNanoseconds, find(first, 30)->cpuNanoseconds * 4);
    EXPECT_EQ(find(second, 25)->name, "born");
    EXPECT_EQ(table.keptCount(), 3u);

    // A stat file cut short (the process ending mid-read) leaves it out, kept no longer.
    d.write("proc/30/stat", "30 (stays");
    EXPECT_EQ(table.read().size(), 2u);
    EXPECT_EQ(table.keptCount(), 2u);
    std::filesystem::remove_all(d / "proc");
    EXPECT_TRUE(table.read().empty());
    EXPECT_EQ(table.keptCount(), 0u);
}

// Beyond the limit processes are still read, each time afresh.
TEST(ProcessTable, KeepsAtMostTheLimitOfDescriptors) {
    TempDir d;
    for (int pid = 1; pid <= 5; ++pid) d.write("proc/" + std::to_string(pid) + "/stat", statLine(pid, "p", pid, 1));
    ProcessTable table(d.path(), 2);
    EXPECT_EQ(table.read().size(), 5u);
    EXPECT_EQ(table.keptCount(), 2u);
    d.write("proc/5/stat", statLine(5, "p", 50, 1));
    const auto& again = table.read();
    ASSERT_EQ(again.size(), 5u);
    EXPECT_EQ(again[4].second.cpuNanoseconds, again[0].second.cpuNanoseconds * 50);
    EXPECT_EQ(table.keptCount(), 2u);
    ProcessTable none(d.path(), 0);
    EXPECT_EQ(none.read().size(), 5u);
    EXPECT_EQ(none.keptCount(), 0u);
}

// On procfs a descriptor kept from one reading to the next belongs to the process: once the
// process has ended and been reaped, it reads nothing and the next reading leaves it out.
TEST(ProcessTable, ProcessThatEndsOnProcfsIsLeftOut) {
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(gate[1]);
        char c;
        (void)!::read(gate[0], &c, 1); // until the parent lets go
        ::_exit(0);
    }
    ::close(gate[0]);
    ProcessTable table("/", 1u << 20);
    EXPECT_TRUE(find(table.read(), child));
    ::close(gate[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(find(table.read(), child));
}
