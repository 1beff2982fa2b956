#include "common/AtomicFile.h"
#include "platform/files/ParentFolder.h"
#include "testkit/TempDir.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Both ways of opening behave alike: the openat2 one and the O_NOFOLLOW walk used where the
// kernel lacks it.
TEST(ParentFolder, OpensOnlyThroughRealFoldersByEitherMethod) {
    for (const auto method : {ParentFolder::Method::automatic, ParentFolder::Method::walk}) {
        SCOPED_TRACE(method == ParentFolder::Method::walk ? "walk" : "automatic");
        TempDir dir;
        dir.write("real/sub/item", "x");
        dir.write("precious/item", "keep");
        fs::create_symlink(dir / "precious", dir / "real/link");
        std::error_code ec;
        auto parent = ParentFolder::open(dir / "real/sub/item", ec, method);
        ASSERT_TRUE(parent.valid()) << ec.message();
        EXPECT_EQ(parent.name(), "item");
        ASSERT_TRUE(parent.itemStatus());

        for (const fs::path& bad : {dir / "real/link/item", fs::path(dir.path().native() + "/real/sub/item/"),
                                    dir / "real/link/../sub/item", fs::path("real/sub/item")}) {
            SCOPED_TRACE(bad.native());
            EXPECT_FALSE(ParentFolder::open(bad, ec, method).valid());
            EXPECT_TRUE(ec);
        }
        ParentFolder::open(dir / "real/link/item", ec, method);
        EXPECT_TRUE(ec.value() == ELOOP || ec.value() == ENOTDIR) << ec.message();

        // Removal by descriptor: a folder with a link inside loses the link, never its target.
        dir.write("real/sub/tree/a/b", "b");
        fs::create_symlink(dir / "precious", dir / "real/sub/tree/a/out");
        auto tree = ParentFolder::open(dir / "real/sub/tree", ec, method);
        ASSERT_TRUE(tree.valid());
        EXPECT_FALSE(tree.removeItem());
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "real/sub/tree")));
        EXPECT_EQ(readFile(dir / "precious/item").value_or(""), "keep");

        // Moving never replaces.
        dir.write("target/item", "other");
        const int target = ::open((dir / "target").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        EXPECT_EQ(parent.moveItem(target, "item").value(), EEXIST);
        EXPECT_FALSE(parent.moveItem(target, "moved"));
        ::close(target);
        EXPECT_EQ(readFile(dir / "target/moved").value_or(""), "x");
    }
}

// A bind mount of the same file system keeps the device number: only the mount id tells it
// apart, and a removal never empties it.
TEST(ParentFolder, RemovalNeverEntersABindMountOfTheSameFileSystem) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    for (const auto method : {ParentFolder::Method::automatic, ParentFolder::Method::walk}) {
        SCOPED_TRACE(method == ParentFolder::Method::walk ? "walk" : "automatic");
        TempDir dir;
        dir.write("outside/precious", "keep");
        dir.write("real/tree/own", "o");
        fs::create_directories(dir / "real/tree/mnt");
        if (::mount((dir / "outside").c_str(), (dir / "real/tree/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "bind mount refused here: " << std::strerror(errno);
        std::error_code ec;
        const auto tree = ParentFolder::open(dir / "real/tree", ec, method);
        ASSERT_TRUE(tree.valid()) << ec.message();
        EXPECT_EQ(tree.removeItem().value(), EXDEV);
        EXPECT_EQ(readFile(dir / "outside/precious").value_or(""), "keep");
        EXPECT_FALSE(fs::exists(dir / "real/tree/own")); // the rest of the folder went
        ::umount2((dir / "real/tree/mnt").c_str(), MNT_DETACH);
        EXPECT_FALSE(tree.removeItem());
    }
}

} // namespace
} // namespace ovra
