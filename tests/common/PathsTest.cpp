#include "common/Paths.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

TEST(Paths, StandardizedTable) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/", "/a/b"},  {"/a/./b", "/a/b"},   {"/a/b/../c", "/a/c"}, {"/..", "/"},      {"/a/../../b", "/b"},
        {"//a//b", "/a/b"}, {"/", "/"},           {"/a/b/.", "/a/b"},    {"/a/b/..", "/a"}, {"a/../..", ".."},
        {"./x", "x"},       {"/a/...", "/a/..."},
    };
    for (auto& [in, out] : cases) EXPECT_EQ(standardized(in).string(), out) << in;
}

TEST(Paths, ComponentsKeepLeadingSlash) {
    EXPECT_EQ(pathComponents("/Users/a/"), (std::vector<std::string>{"/", "Users", "a"}));
    EXPECT_EQ(pathComponents("/"), (std::vector<std::string>{"/"}));
    EXPECT_EQ(pathComponents("rel/x"), (std::vector<std::string>{"rel", "x"}));
}

TEST(Paths, InsideComparesWholeComponents) {
    EXPECT_TRUE(isSameOrInside("/a/b/c", "/a/b"));
    EXPECT_TRUE(isSameOrInside("/a/b/", "/a/b"));
    EXPECT_FALSE(isSameOrInside("/a/bc", "/a/b"));
    EXPECT_TRUE(isSameOrInside("/x", "/"));
    EXPECT_FALSE(isStrictlyInside("/a/b", "/a/b/."));
    EXPECT_TRUE(isStrictlyInside("/a/b/c", "/a/b/../b"));
}

TEST(Paths, ResolvingLinksToleratesMissingTails) {
    test::TempDir t;
    auto real = t.mkdir("real/sub");
    std::filesystem::create_directory_symlink(t / "real", t / "link");
    auto base = resolvingSymlinks(t.path());
    EXPECT_EQ(resolvingSymlinks(t / "link/sub"), base / "real/sub");
    EXPECT_EQ(resolvingSymlinks(t / "link/missing/deeper/"), base / "real/missing/deeper");
    // The item itself is a link: only its parent folders are resolved.
    EXPECT_EQ(resolvingSymlinksInParent(t / "link"), base / "link");
    EXPECT_EQ(resolvingSymlinksInParent(t / "link/sub/x"), base / "real/sub/x");
    // A dangling link is kept as it stands.
    std::filesystem::create_symlink(t / "nowhere", t / "dangling");
    EXPECT_EQ(resolvingSymlinks(t / "dangling/x"), base / "dangling/x");
}

TEST(Paths, TildeExpansion) {
    EXPECT_EQ(expandTilde("~", "/home/u"), "/home/u");
    EXPECT_EQ(expandTilde("~/Library/Caches", "/home/u"), "/home/u/Library/Caches");
    EXPECT_EQ(expandTilde("~other/x", "/home/u"), "~other/x");
    EXPECT_EQ(expandTilde("/abs", "/home/u"), "/abs");
}
