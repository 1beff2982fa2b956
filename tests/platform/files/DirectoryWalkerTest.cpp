#include "platform/files/DirectoryWalker.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::set<std::string> relativeNames(const std::vector<fs::path>& paths, const fs::path& base) {
    std::set<std::string> out;
    for (auto& p : paths) out.insert(p.lexically_relative(base).native());
    return out;
}

TEST(DirectoryWalker, WalksPreOrderWithoutFollowingLinksAndKeepsRawNames) {
    TempDir t;
    t.write("a/one.txt", "1");
    t.write("a/b/two.txt", "22");
    t.write(".hidden/x", "x");
    t.write("\xe4\xb8\xad\xe6\x96\x87/\xff\xfe.bin", "raw");
    t.write("outside/secret", "s");
    fs::create_symlink(t / "outside", t / "a/link-to-dir");
    fs::create_symlink(t / "gone", t / "a/dangling");

    std::vector<fs::path> seen;
    std::vector<int> depths;
    ASSERT_TRUE(walkDirectory(t.path(), {}, [&](const WalkEntry& e) {
        seen.push_back(e.path);
        depths.push_back(e.depth);
        // A folder comes before everything inside it.
        if (e.path.filename() == "two.txt") {
            EXPECT_NE(std::find(seen.begin(), seen.end(), t / "a/b"), seen.end());
        }
        if (e.path.filename() == "outside") return WalkAction::skipChildren;
        return WalkAction::proceed;
    }));
    const auto names = relativeNames(seen, t.path());
    EXPECT_TRUE(names.count("a/link-to-dir"));
    EXPECT_TRUE(names.count("a/dangling"));
    EXPECT_FALSE(names.count("a/link-to-dir/secret"));
    EXPECT_FALSE(names.count("outside/secret"));
    EXPECT_TRUE(names.count(".hidden/x"));
    EXPECT_TRUE(names.count("\xe4\xb8\xad\xe6\x96\x87/\xff\xfe.bin"));
    EXPECT_EQ(*std::max_element(depths.begin(), depths.end()), 3);
}

TEST(DirectoryWalker, StopsOnRequest) {
    TempDir t;
    for (int i = 0; i < 50; ++i) t.write("f" + std::to_string(i), "x");
    int visited = 0;
    EXPECT_FALSE(
        walkDirectory(t.path(), {}, [&](const WalkEntry&) { return ++visited == 10 ? WalkAction::stop : WalkAction::proceed; }));
    EXPECT_EQ(visited, 10);

    std::stop_source source;
    source.request_stop();
    visited = 0;
    EXPECT_FALSE(walkDirectory(t.path(), WalkOptions{true, source.get_token()}, [&](const WalkEntry&) {
        ++visited;
        return WalkAction::proceed;
    }));
    EXPECT_EQ(visited, 0);
}

TEST(DirectoryWalker, ListingIncludesHiddenAndMissingFolderIsEmpty) {
    TempDir t;
    t.write(".dot", "");
    t.write("plain", "");
    std::error_code ec;
    EXPECT_EQ(relativeNames(listDirectory(t.path(), ec), t.path()), (std::set<std::string>{".dot", "plain"}));
    EXPECT_FALSE(ec);
    EXPECT_TRUE(listDirectory(t / "missing", ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
    EXPECT_TRUE(listDirectory(t / "plain", ec).empty());
    EXPECT_EQ(ec, std::errc::not_a_directory);
}

// CI runs as root, which reads everything: the unreadable case runs in a child that drops to
// nobody first.
TEST(DirectoryWalker, UnreadableFolderIsLeftOutForAnOrdinaryUser) {
    TempDir t;
    ::chmod(t.path().c_str(), 0755);
    t.write("open/a", "a");
    t.write("closed/b", "b");
    ::chmod((t / "open").c_str(), 0755);
    ::chmod((t / "open/a").c_str(), 0644);
    ::chmod((t / "closed").c_str(), 0700);
    if (::geteuid() != 0) ::chmod((t / "closed").c_str(), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
        std::error_code ec;
        if (!listDirectory(t / "closed", ec).empty() || ec != std::errc::permission_denied) ::_exit(11);
        std::set<std::string> names;
        walkDirectory(t.path(), {}, [&](const WalkEntry& e) {
            names.insert(e.path.lexically_relative(t.path()).native());
            return WalkAction::proceed;
        });
        const std::set<std::string> expected{"open", "open/a", "closed"};
        ::_exit(names == expected ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::chmod((t / "closed").c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace ovra
