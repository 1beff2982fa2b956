/*
 * Exercises several small building blocks: random identifiers, conversion between wall time and
 * seconds since 2001, text from fixed-size buffers, and whole-file reading and writing. The file
 * tests work on real files in a temporary folder, and the identifier test forks a real process,
 * because the rules checked there depend on how the system behaves.
 */
#include "common/AtomicFile.h"
#include "common/Dates.h"
#include "common/Text.h"
#include "common/Uuid.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace ovra;

TEST(Uuid, UpperCaseTextRoundTrips) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto u = Uuid::random();
        auto t = u.text();
        ASSERT_EQ(t.size(), 36u);
        // Index 14 follows groups of 8 and 4 digits with their hyphens (8+1+4+1) and holds the
        // version digit, 4 for random identifiers.
        EXPECT_EQ(t[14], '4');
        for (char c : t) EXPECT_FALSE(c >= 'a' && c <= 'z') << t;
        EXPECT_EQ(Uuid::parse(t), u);
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 100u);
    // Parsing accepts lower case although text() writes upper case; the hyphens are required.
    EXPECT_TRUE(Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f").has_value());
    EXPECT_FALSE(Uuid::parse("e621e1f8c36c495a93fc0c247a3e6e5f").has_value());
    EXPECT_FALSE(Uuid::parse("g621e1f8-c36c-495a-93fc-0c247a3e6e5f").has_value());
}

// Identifiers come from a pool of random bytes per thread: a child made by fork must not hand
// out the ones its parent hands out next, nor another thread the ones of this one.
TEST(Uuid, ChildProcessesAndThreadsNeverRepeatTheCallersNext) {
    // With an empty pool the child would draw fresh bytes of its own, and the case of a pool
    // copied by fork would go untested.
    Uuid::random(); // the pool filled
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it does not run the remaining tests or the parent's exit
    // handlers.
    if (child == 0) {
        const Uuid u = Uuid::random();
        const bool written = ::write(pipe[1], u.bytes().data(), u.bytes().size()) == static_cast<ssize_t>(u.bytes().size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    // The parent has closed its write end, so a child that dies early gives end of file here
    // instead of a read that waits forever.
    std::array<std::uint8_t, 16> fromChild{};
    ASSERT_EQ(::read(pipe[0], fromChild.data(), fromChild.size()), static_cast<ssize_t>(fromChild.size()));
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    Uuid fromThread;
    std::thread([&] { fromThread = Uuid::random(); }).join();
    const Uuid next = Uuid::random();
    EXPECT_NE(fromChild, next.bytes());
    EXPECT_NE(fromThread, next);
}

TEST(Dates, ReferenceDateIs2001) {
    // 978307200 is the Unix time of 2001-01-01 00:00:00 UTC.
    EXPECT_DOUBLE_EQ(toReferenceSeconds(WallTime{} + std::chrono::seconds(978307200)), 0.0);
    auto t = fromReferenceSeconds(86400.5);
    EXPECT_NEAR(toReferenceSeconds(t), 86400.5, 1e-6);
}

TEST(Text, NullTerminatedBuffers) {
    // Text ends at the first zero or at the end of the buffer. An invalid byte becomes U+FFFD, and
    // a character cut off after two of its three bytes becomes a single one.
    const std::vector<std::pair<std::vector<std::int8_t>, std::string>> cases = {
        {{}, ""},
        {{0, 'a'}, ""},
        {{'a', 'b', 0, 'c'}, "ab"},
        {{'a', 'b'}, "ab"},
        {{'x', static_cast<std::int8_t>(0xFF), 'y', 0}, "x\xEF\xBF\xBDy"},
        {{static_cast<std::int8_t>(0xE4), static_cast<std::int8_t>(0xB8), 0}, "\xEF\xBF\xBD"},
        {{static_cast<std::int8_t>(0xE4), static_cast<std::int8_t>(0xB8), static_cast<std::int8_t>(0xAD)}, "中"},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(ovraStringFromNullTerminated(std::span(in)), out);
}

TEST(AtomicFile, WritesAndNeverReplacesOnNoReplace) {
    test::TempDir t;
    auto target = t / "sub/file.json";
    // The folder "sub" is not made by the test, so the write has to create it.
    ASSERT_TRUE(writeFileAtomically(target, "one"));
    ASSERT_TRUE(writeFileAtomically(target, "two"));
    EXPECT_EQ(readFile(target), "two");
    auto other = t.write("other", "other");
    EXPECT_EQ(renameNoReplace(other, target), EEXIST);
    EXPECT_EQ(readFile(target), "two");
    // The refused rename must have left its source in place, or this one would have nothing to
    // move.
    EXPECT_EQ(renameNoReplace(other, t / "free"), 0);
    EXPECT_EQ(readFile(t / "free"), "other");
    // No temporary files left behind.
    int count = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(t / "sub")) ++count;
    EXPECT_EQ(count, 1);
    // The parent is a regular file, so no folder can be made there and the write has to fail with
    // a message.
    const auto written = writeFileAtomically(t.write("plainfile") / "x", "y");
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().localizedDescription.empty());
}

// What a hostile home can put where a store or launcher file is expected: only a regular file
// within the bound is read, and nothing blocks (a FIFO without a writer would block a plain open).
TEST(AtomicFile, ReadsOnlyRegularFilesWithinTheBound) {
    test::TempDir t;
    t.write("small", "0123456789");
    t.write("large", std::string(4096, 'x'));
    t.mkdir("folder");
    ASSERT_EQ(::mkfifo((t / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(t / "small", t / "link");
    // The limit is inclusive: ten bytes are read with a limit of 10 and refused with 9, not
    // shortened. A link to a regular file is followed.
    const std::vector<std::tuple<const char*, std::size_t, std::optional<std::string>>> cases = {
        {"small", 1024, "0123456789"},
        {"small", 10, "0123456789"},
        {"small", 9, std::nullopt},
        {"large", 4095, std::nullopt},
        {"large", 4096, std::string(4096, 'x')},
        {"folder", 1024, std::nullopt},
        {"fifo", 1024, std::nullopt},
        {"missing", 1024, std::nullopt},
        {"link", 1024, "0123456789"},
    };
    for (const auto& [name, limit, expected] : cases) EXPECT_EQ(readFile(t / name, limit), expected) << name << " " << limit;
}
