#include "common/FolderResolver.h"
#include "common/Paths.h"
#include "common/TildePath.h"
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

// The text-only check agrees with standardized(), and the components it gives with pathComponents().
TEST(Paths, StandardizedAbsoluteTextTable) {
    for (const char* text : {"/", "/a", "/a/b", "/a/b/", "//a", "/a//b", "/./a", "/a/.", "/a/..", "/../a", "/a/.../b",
                             "/.hidden/x", "a/b", "", ".", "/a/b\xff", "/a /b c", "/..a/b..", "/a/./b"}) {
        const std::string t(text);
        const bool expected = !t.empty() && t.front() == '/' && standardized(t).native() == t;
        EXPECT_EQ(isStandardizedAbsolute(t), expected) << t;
        if (expected) {
            EXPECT_EQ(componentsOfStandardized(t), pathComponents(t)) << t;
        }
    }
}

TEST(Paths, ComponentsKeepLeadingSlash) {
    EXPECT_EQ(pathComponents("/fixture/a/"), (std::vector<std::string>{"/", "fixture", "a"}));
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
    EXPECT_EQ(expandTilde("~", "/fixture/u"), "/fixture/u");
    EXPECT_EQ(expandTilde("~/.cache/thumbnails", "/fixture/u"), "/fixture/u/.cache/thumbnails");
    EXPECT_EQ(expandTilde("~other/x", "/fixture/u"), "~other/x");
    EXPECT_EQ(expandTilde("/abs", "/fixture/u"), "/abs");
}

TEST(Paths, TildeAbbreviation) {
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/fixture/u", "/fixture/u", "~"},
        {"/fixture/u/", "/fixture/u", "~"},
        {"/fixture/u/图片/2024", "/fixture/u", "~/图片/2024"},
        {"/fixture/u/a/../b", "/fixture/u/", "~/b"},
        {"/fixture/user2/x", "/fixture/u", "/fixture/user2/x"}, // a sibling that only starts alike
        {"/media/usb/DCIM", "/fixture/u", "/media/usb/DCIM"},
        {"/fixture", "/", "/fixture"}, // a root home abbreviates nothing
        {"/fixture/u/x", "", "/fixture/u/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(tildeAbbreviated(c.path, c.home), c.shown) << c.path << " in " << c.home;
}

// The walk-scoped resolver answers what resolvingSymlinks answers, in any order of questions,
// through links to folders, to files, dangling links and missing tails.
TEST(FolderResolver, AnswersLikeResolvingEveryPrefix) {
    test::TempDir t;
    t.mkdir("real/sub/deeper");
    t.write("real/file.txt", "x");
    std::filesystem::create_directory_symlink(t / "real", t / "link");
    std::filesystem::create_directory_symlink(t / "real/sub", t / "real/sub-link");
    std::filesystem::create_directory_symlink("../real/sub", t / "link-relative");
    std::filesystem::create_symlink(t / "real/file.txt", t / "file-link");
    std::filesystem::create_symlink(t / "nowhere", t / "dangling");
    const std::vector<std::string> asked = {
        "real/sub/deeper",       "real/sub",     "link/sub/deeper/x",
        "link/sub-link/deeper",  "real",         "link-relative/deeper",
        "file-link/under",       "dangling/x/y", "missing/a/b",
        "real/sub/deeper/../..", "link/./sub/",  "real/file.txt",
        "real/sub/deeper",       "link",         "",
    };
    FolderResolver folders;
    for (const auto& rel : asked) {
        const auto p = t / rel;
        EXPECT_EQ(folders.resolvedFolder(p), resolvingSymlinks(p)) << rel;
        EXPECT_EQ(folders.resolvedInParent(p), resolvingSymlinksInParent(p)) << rel;
    }
    EXPECT_EQ(folders.resolvedFolder("relative/x"), std::filesystem::path("relative/x"));
    EXPECT_EQ(folders.resolvedInParent("/"), std::filesystem::path("/"));
}

// Walking down a chain of folders asks for each folder once: the lookups grow with the number
// of folders, not with the number of folders times the depth; the descriptors it holds stay a
// few, whatever the depth; and it keeps the branch's text about once, not once per folder.
TEST(FolderResolver, ADeepChainCostsOneLookupPerFolder) {
    auto openDescriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    test::TempDir t;
    constexpr int depth = 120;
    std::filesystem::path folder = t.path();
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < depth; ++i) {
        folder /= "d";
        std::filesystem::create_directory(folder);
        files.push_back(folder / "f");
        files.push_back(folder / "g");
    }
    const auto descriptorsBefore = openDescriptors();
    FolderResolver folders;
    const auto base = folders.resolvedFolder(t.path());
    const std::size_t lookups = folders.lookups(), full = folders.fullResolutions();
    std::string expected = base.native();
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i % 2 == 0) expected += "/d";
        ASSERT_EQ(folders.resolvedInParent(files[i]).native(), expected + (i % 2 ? "/g" : "/f"));
    }
    EXPECT_EQ(folders.lookups() - lookups, static_cast<std::size_t>(depth));
    EXPECT_EQ(folders.fullResolutions() - full, 0u);
    EXPECT_LE(openDescriptors() - descriptorsBefore, 5);
    EXPECT_LE(folders.textKept(), 4 * expected.size());
    // Back up to the top and down a sibling branch: again one lookup per new folder.
    std::filesystem::create_directory(t / "e");
    folders.resolvedInParent(t / "e/x");
    EXPECT_EQ(folders.lookups() - lookups, static_cast<std::size_t>(depth) + 1);
}
