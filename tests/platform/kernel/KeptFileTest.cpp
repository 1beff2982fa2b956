#include "platform/kernel/KeptFile.h"
#include "testkit/TempDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/prctl.h>

using namespace ovra;
using ovra::test::TempDir;

namespace {
std::optional<std::string> text(KeptFile& f) {
    auto v = f.read();
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}
} // namespace

// A fixture file changed between two readings in each way a tree can change: the second
// reading shows the file as it is now, never the kept descriptor's old file.
TEST(KeptFile, ReadsTheFileAsItIsNowWhateverHappenedBetweenReadings) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> change;
        std::optional<std::string> second;
    };
    const std::string big(10000, 'x'); // beyond the first buffer
    const Case cases[] = {
        {"unchanged", [](const TempDir&) {}, "1 2 3\n"},
        {"rewritten in place", [](const TempDir& d) { d.write("proc/loadavg", "4 5 6\n"); }, "4 5 6\n"},
        {"replaced by a rename",
         [](const TempDir& d) {
             d.write("proc/loadavg.new", "7 8 9\n");
             std::filesystem::rename(d / "proc/loadavg.new", d / "proc/loadavg");
         },
         "7 8 9\n"},
        {"removed", [](const TempDir& d) { std::filesystem::remove(d / "proc/loadavg"); }, std::nullopt},
        {"removed and made again",
         [](const TempDir& d) {
             std::filesystem::remove(d / "proc/loadavg");
             d.write("proc/loadavg", "0 0 0\n");
         },
         "0 0 0\n"},
        {"grown past the first buffer", [&](const TempDir& d) { d.write("proc/loadavg", big); }, big},
        {"emptied", [](const TempDir& d) { d.write("proc/loadavg", ""); }, ""},
        {"a folder now",
         [](const TempDir& d) {
             std::filesystem::remove(d / "proc/loadavg");
             d.mkdir("proc/loadavg");
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        TempDir d;
        d.write("proc/loadavg", "1 2 3\n");
        KeptFile f(d / "proc/loadavg");
        EXPECT_EQ(text(f), "1 2 3\n") << c.name;
        c.change(d);
        EXPECT_EQ(text(f), c.second) << c.name;
        EXPECT_EQ(text(f), c.second) << c.name << " (third reading)";
    }
}

TEST(KeptFile, MissingFilesAndFilesBeyondTheCap) {
    TempDir d;
    KeptFile missing(d / "proc/none");
    EXPECT_FALSE(missing.read());
    d.write("proc/none", "late\n"); // appears later: read from then on
    EXPECT_EQ(text(missing), "late\n");

    d.write("sys/big", std::string(5000, 'y'));
    KeptFile capped(d / "sys/big", 4999);
    EXPECT_FALSE(capped.read());
    EXPECT_FALSE(capped.isOpen());
    KeptFile exact(d / "sys/big", 5000);
    EXPECT_EQ(text(exact)->size(), 5000u);
}

// procfs makes the file afresh for a read from offset 0 through the descriptor kept open: the
// process's own name, changed between readings, shows in the second one.
TEST(KeptFile, ProcfsFileIsMadeAfreshThroughTheKeptDescriptor) {
    char old[17] = {};
    ASSERT_EQ(::prctl(PR_GET_NAME, old), 0);
    KeptFile comm("/proc/thread-self/comm");
    ASSERT_TRUE(::prctl(PR_SET_NAME, "kept-one") == 0);
    EXPECT_EQ(text(comm), "kept-one\n");
    EXPECT_TRUE(comm.isOpen());
    ASSERT_TRUE(::prctl(PR_SET_NAME, "kept-two") == 0);
    EXPECT_EQ(text(comm), "kept-two\n");
    ::prctl(PR_SET_NAME, old);
}
