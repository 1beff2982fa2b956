#include "platform/files/DirectoryWalker.h"
#include "testkit/TempDir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string_view>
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
    t.writeTree({
        {"a/one.txt", "1"},
        {"a/b/two.txt", "22"},
        {".hidden/x", "x"},
        {"\xe4\xb8\xad\xe6\x96\x87/\xff\xfe.bin", "raw"},
        {"outside/secret", "s"},
    });
    fs::create_symlink(t / "outside", t / "a/link-to-dir");
    fs::create_symlink(t / "gone", t / "a/dangling");

    std::vector<fs::path> seen;
    std::vector<int> depths;
    ASSERT_TRUE(walkDirectory(t.path(), {}, [&](const WalkEntry& e) {
        seen.push_back(e.path());
        depths.push_back(e.depth);
        // A folder comes before everything inside it.
        if (e.name == "two.txt") {
            EXPECT_NE(std::find(seen.begin(), seen.end(), t / "a/b"), seen.end());
        }
        if (e.name == "outside") return WalkAction::skipChildren;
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

// Paths are built from the folder's text and the name, whatever the root looks like.
TEST(DirectoryWalker, EntryPathsJoinFolderAndName) {
    const FileStatus st;
    const std::pair<std::pair<std::string_view, std::string_view>, std::string> cases[] = {
        {{"/", "x"}, "/x"}, {{"/a", "x"}, "/a/x"}, {{"a/", "x y"}, "a/x y"}, {{"", "x"}, "x"}, {{"/a/b", "\xff"}, "/a/b/\xff"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(WalkEntry({in.first, in.second, st, 1}).path().native(), want) << want;
}

// A folder's files come one after another, before anything below its subfolders; and the walk
// is the same whether folders are entered through their parent's descriptor or, beyond the
// folders it holds open, by their paths.
TEST(DirectoryWalker, FilesOfAFolderComeTogetherAtAnyDepth) {
    TempDir t;
    std::string chain;
    std::set<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        for (const char* leaf : {"a-side", "m-side", "z-side"}) { // folders besides the chain's next one
            t.write(chain + leaf + "/f", "x");
            expected.insert(chain + leaf);
            expected.insert(chain + leaf + "/f");
        }
        t.write(chain + "one", "1");
        t.write(chain + "two", "2");
        expected.insert(chain + "one");
        expected.insert(chain + "two");
        chain += "d/";
        t.mkdir(chain);
        expected.insert(chain.substr(0, chain.size() - 1));
    }
    for (const std::size_t held : {walkHeldFolders, std::size_t{2}, std::size_t{0}}) {
        std::vector<std::string> order;
        ASSERT_TRUE(walkDirectory(t.path(), WalkOptions{true, {}, held}, [&](const WalkEntry& e) {
            EXPECT_EQ(e.path(), fs::path(std::string(e.folder) + "/" + std::string(e.name)));
            order.push_back(e.path().lexically_relative(t.path()).native());
            return WalkAction::proceed;
        }));
        EXPECT_EQ(std::set<std::string>(order.begin(), order.end()), expected) << held;
        EXPECT_EQ(order.size(), expected.size()) << held;
        // The two files of each folder are neighbours.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const std::string& p = order[i];
            if (p.size() < 3 || p.compare(p.size() - 3, 3, "one") != 0) continue;
            const std::string two = p.substr(0, p.size() - 3) + "two";
            EXPECT_TRUE((i + 1 < order.size() && order[i + 1] == two) || (i > 0 && order[i - 1] == two)) << p;
        }
    }
}

// A folder is entered through the folder it was found in: swapping a folder higher up for a
// link while the walk is below it does not lead the walk through the link.
TEST(DirectoryWalker, AFolderSwappedForALinkMidWalkIsNotFollowed) {
    TempDir t;
    t.write("tree/a/b/inside", "real");
    t.write("elsewhere/b/secret", "never");
    std::vector<std::string> seen;
    ASSERT_TRUE(walkDirectory(t / "tree", {}, [&](const WalkEntry& e) {
        seen.push_back(e.path().lexically_relative(t / "tree").native());
        if (seen.back() == "a/b") {
            // About to enter a/b: "a" is now a link to a folder holding another "b".
            fs::rename(t / "tree/a", t / "tree-a-moved");
            fs::create_directory_symlink(t / "elsewhere", t / "tree/a");
        }
        return WalkAction::proceed;
    }));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "a/b", "a/b/inside"}));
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

// A folder whose names take several reads of the kernel's records: every name comes exactly
// once, to the walk and to the listing.
TEST(DirectoryWalker, AFolderOfManyNamesIsReadWhole) {
    TempDir t;
    std::set<std::string> want;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "a-name-long-enough-to-fill-the-records-quickly-" + std::to_string(i);
        t.write("big/" + name, "");
        want.insert("big/" + name);
    }
    std::multiset<std::string> walked;
    walkDirectory(t.path(), WalkOptions{}, [&](const WalkEntry& e) {
        if (!e.status.isDirectory) walked.insert(e.path().lexically_relative(t.path()).native());
        return WalkAction::proceed;
    });
    EXPECT_EQ(walked, std::multiset<std::string>(want.begin(), want.end()));
    std::error_code ec;
    const auto listed = listDirectory(t / "big", ec);
    EXPECT_FALSE(ec);
    EXPECT_EQ(listed.size(), want.size());
    EXPECT_EQ(relativeNames(listed, t.path()), want);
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
            names.insert(e.path().lexically_relative(t.path()).native());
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
