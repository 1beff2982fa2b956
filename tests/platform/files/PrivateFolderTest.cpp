// The render folder as another local user would attack it: links in place of the folder or
// of a file, a folder left open to others, names that leave the folder.
#include "common/AtomicFile.h"
#include "platform/files/PrivateFolder.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ovra::PrivateFolder;

// lstat describes a link itself and not its target. The mask keeps the setuid, setgid and sticky
// bits too, so a match with 0700 also shows those are clear. A path that can't be read gives 0,
// which fails such a match.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(PrivateFolder, MakesThePrivateFolderAndReplacesFilesWhole) {
    ovra::test::TempDir base;
    std::error_code error;
    // Neither data nor ovra-icon exists yet, so open has to create both levels.
    const auto folder = PrivateFolder::open(base.path() / "data", {"ovra-icon"}, error);
    ASSERT_TRUE(folder.valid()) << error.message();
    EXPECT_EQ(folder.path(), base.path() / "data/ovra-icon");
    EXPECT_EQ(modeOf(folder.path()), 0700u);
    // write returns an error, so false means success. The second call finds the file already there
    // and must still succeed.
    EXPECT_FALSE(folder.write("a.png", "first"));
    EXPECT_FALSE(folder.write("a.png", "second"));
    EXPECT_EQ(ovra::readFile(folder.path() / "a.png"), std::optional<std::string>("second"));
    EXPECT_EQ(modeOf(folder.path() / "a.png"), 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(PrivateFolder, AnExistingFolderOpenToOthersIsMadePrivate) {
    ovra::test::TempDir base;
    fs::create_directories(base / "ovra-shots");
    // Set separately because the umask would trim the mode given at creation.
    fs::permissions(base / "ovra-shots", fs::perms::all);
    std::error_code error;
    const auto folder = PrivateFolder::open(base.path(), {"ovra-shots"}, error);
    ASSERT_TRUE(folder.valid()) << error.message();
    EXPECT_EQ(modeOf(base / "ovra-shots"), 0700u);
}

TEST(PrivateFolder, RefusesALinkInPlaceOfTheFolder) {
    ovra::test::TempDir base;
    const auto elsewhere = base.mkdir("elsewhere");
    // Taken before open, since the starting mode depends on how the folder was made; the
    // comparison at the end shows whether open reached through the link.
    const unsigned before = modeOf(elsewhere);
    fs::create_directory_symlink(elsewhere, base / "ovra-icon");
    std::error_code error;
    const auto folder = PrivateFolder::open(base.path(), {"ovra-icon"}, error);
    EXPECT_FALSE(folder.valid());
    EXPECT_TRUE(error);
    EXPECT_TRUE(folder.write("icon-master.png", "x")); // an error: nothing is written
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(modeOf(elsewhere), before); // the link's target keeps its mode
}

TEST(PrivateFolder, ALinkInPlaceOfAFileIsReplacedNotFollowed) {
    ovra::test::TempDir base;
    const auto victim = base.write("victim.txt", "keep");
    std::error_code error;
    const auto folder = PrivateFolder::open(base.path(), {"out"}, error);
    ASSERT_TRUE(folder.valid());
    // The link is planted after open, so it is write that has to deal with it. Writing through it
    // would put "png" into the victim and leave the link standing.
    fs::create_symlink(victim, folder.path() / "shot.png");
    EXPECT_FALSE(folder.write("shot.png", "png"));
    EXPECT_EQ(ovra::readFile(victim), std::optional<std::string>("keep"));
    EXPECT_FALSE(fs::is_symlink(folder.path() / "shot.png"));
    EXPECT_EQ(ovra::readFile(folder.path() / "shot.png"), std::optional<std::string>("png"));
}

TEST(PrivateFolder, RefusesNamesThatLeaveTheFolder) {
    ovra::test::TempDir base;
    std::error_code error;
    // "a/b" would stay below the base but is refused as well: each entry of the list must be a
    // single plain name.
    for (const char* bad : {"..", ".", "a/b", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(PrivateFolder::open(base.path(), {bad}, error).valid());
    }
    const auto folder = PrivateFolder::open(base.path(), {"out"}, error);
    ASSERT_TRUE(folder.valid());
    for (const char* bad : {"..", "../x.png", "sub/x.png", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(folder.write(bad, "x"));
    }
    // From the folder out, "../x.png" would land exactly here.
    EXPECT_FALSE(fs::exists(base / "x.png"));
}

TEST(PrivateFolder, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs to hand the folder to another user";
    ovra::test::TempDir base;
    const auto other = base.mkdir("ovra-icon");
    // Root could enter and write to this folder regardless of its owner, so the refusal has to
    // come from a check of ownership and not from the kernel denying access.
    ASSERT_EQ(::chown(other.c_str(), 65534, 65534), 0);
    std::error_code error;
    EXPECT_FALSE(PrivateFolder::open(base.path(), {"ovra-icon"}, error).valid());
    EXPECT_EQ(error, std::make_error_code(std::errc::operation_not_permitted));
}

} // namespace
