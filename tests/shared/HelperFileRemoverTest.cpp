/*
 * Checks on a real directory tree that removal and size measurement stay beneath the permitted
 * roots. The fixture makes one permitted root and a folder outside it whose files must survive.
 * The tests then try odd paths, links, mounts, missing permissions and great depth, and look at
 * the disk afterwards as well as at the returned result. Some cases run once per way of resolving
 * a path, since both ways must refuse the same things. The mount test needs root, and the
 * permission test gives up root in a child process.
 */
#include "shared/HelperFileRemover.h"
#include "testkit/TempDir.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs `body` in a forked child without privileges (as nobody when we are root) and returns
// its exit status, so a permission failure can be provoked even when tests run as root.
int runUnprivileged(const std::function<int()>& body) {
    // The change of user happens in a child because it cannot be undone; the test process keeps
    // its rights.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user id is no longer root, setgid would be refused. _exit
        // skips the exit handlers and stream buffers copied from the parent. 99 cannot be mistaken
        // for a body's 0 or 1.
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 98 reports a child that did not exit by itself, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Hands a tree to the user that runUnprivileged switches to, so that permission bits, not
// ownership, decide what it may remove. Without root nothing changes, as the child then runs as
// the same user.
void giveToNobody(const fs::path& p) {
    if (::geteuid() != 0) return;
    // lchown changes a link itself, not the file it points to.
    ASSERT_EQ(::lchown(p.c_str(), kNobody, kNobody), 0);
    if (fs::is_directory(fs::symlink_status(p))) {
        for (const auto& e : fs::recursive_directory_iterator(p)) {
            ASSERT_EQ(::lchown(e.path().c_str(), kNobody, kNobody), 0);
        }
    }
}

class Remover : public ::testing::Test {
protected:
    void SetUp() override {
        root = t.mkdir("root");
        outside = t.mkdir("outside");
        t.write("outside/y", "keep");
        t.write("outside/z", "keep");
    }
    // Only `root` is permitted; `outside` never is.
    HelperFileRemover remover() const { return HelperFileRemover({root.native()}); }

    test::TempDir t;
    fs::path root, outside;
};

TEST_F(Remover, NeverRemovesARootOrAnythingOutsideTheRoots) {
    t.write("root/a", "x");
    // The root with "x/a" added shares the root's leading text but lies beside it, so a plain
    // prefix comparison would wrongly accept it.
    for (const std::string& p : {root.native(), root.native() + "/", root.native() + "//", outside.native() + "/y",
                                 root.native() + "x/a", std::string("relative/a"), std::string()})
        EXPECT_FALSE(remover().safeRemove(p)) << p;
    EXPECT_TRUE(fs::exists(root / "a"));
    EXPECT_TRUE(fs::exists(outside / "y"));
}

using Resolution = HelperFileRemover::Resolution;

TEST_F(Remover, DotsNulsAndEmptyNamesNeverReachTheWalk) {
    using namespace std::string_literals;
    // Both are bait: "sub/keep" would go if a path were cut at its NUL, and the decoy lies in the
    // folder that "root/.." leads to.
    t.write("root/sub/keep", "k");
    t.write("decoy", "beside the root");
    const std::string R = root.native();
    for (const auto resolution : {Resolution::kernel, Resolution::portable}) {
        const HelperFileRemover r({R}, resolution);
        // The s suffix keeps the NUL inside the string. A C call stops there and would see "/..\0"
        // as "/..", so the check has to look at the full length.
        for (const std::string& p : {R + "/..", R + "/.", R + "/../outside", R + "/sub/..", R + "/sub/../..", R + "/..\0"s,
                                     R + "/.\0"s, R + "/..\0/outside"s, R + "/sub\0/keep"s, R + "/sub/keep\0"s}) {
            SCOPED_TRACE(p);
            EXPECT_FALSE(r.safeRemove(p));
            EXPECT_EQ(r.allocatedSize(p), 0);
        }
    }
    EXPECT_TRUE(fs::exists(root / "sub/keep"));
    EXPECT_TRUE(fs::exists(t / "decoy"));
    EXPECT_TRUE(fs::exists(outside / "y"));
    // The helpers below the path check refuse these names by themselves too, so they don't depend
    // on the caller having checked.
    for (const char* name : {"", ".", "..", "a/b"}) {
        const OwnedFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY));
        EXPECT_FALSE(HelperFileRemover::removeEntry(fd.get(), name)) << name;
        EXPECT_LT(HelperFileRemover::openFolderBeneath(fd.get(), name, Resolution::portable), 0) << name;
    }
    EXPECT_FALSE(HelperFileRemover::isPlainName("a\0b"s));
    // Three dots are an ordinary file name; only "." and ".." are special.
    EXPECT_TRUE(HelperFileRemover::isPlainName("..."));
    EXPECT_TRUE(fs::exists(root / "sub/keep"));
}

TEST(RemoverMounts, SameMountNeedsTheSameDeviceAndMountId) {
    using Id = HelperFileRemover::MountIdentity;
    // An identity is a device and, where known, a mount id. One missing id is enough for the
    // device alone to decide.
    const struct {
        Id parent, child;
        bool same;
    } cases[] = {
        {{1, 7}, {1, 7}, true},
        {{1, 7}, {2, 7}, false},           // another file system
        {{1, 7}, {1, 8}, false},           // a bind mount of the same file system
        {{1, std::nullopt}, {1, 8}, true}, // no mount ids: the device decides
        {{1, std::nullopt}, {2, std::nullopt}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(HelperFileRemover::sameMount(c.parent, c.child), c.same);
}

TEST_F(Remover, ARemovalNeverCrossesIntoAnotherMount) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    for (const auto resolution : {Resolution::kernel, Resolution::portable}) {
        SCOPED_TRACE(resolution == Resolution::kernel ? "kernel" : "portable");
        // Written again in each round, because the round before removed the tree.
        t.write("outside/target/precious", "p");
        t.write("root/tree/own", "o");
        fs::create_directories(root / "tree/mnt");
        fs::create_directories(root / "direct");
        // A bind mount shows the same files at a second place on the same device, so comparing
        // devices alone would not notice it.
        if (::mount((outside / "target").c_str(), (root / "tree/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "bind mount refused here: " << std::strerror(errno);
        ASSERT_EQ(::mount((outside / "target").c_str(), (root / "direct").c_str(), nullptr, MS_BIND, nullptr), 0);
        const HelperFileRemover r({root.native()}, resolution);
        EXPECT_FALSE(r.safeRemove((root / "tree").native()));   // the mount inside stops the folder
        EXPECT_FALSE(r.safeRemove((root / "direct").native())); // the entry itself is a mount
        EXPECT_FALSE(r.safeRemove((root / "direct/precious").native()));
        EXPECT_EQ(r.allocatedSize((root / "direct/precious").native()), 0);
        EXPECT_TRUE(fs::exists(outside / "target/precious"));
        // A refused removal is not undone: what could go before or after the mount was met is
        // gone.
        EXPECT_FALSE(fs::exists(root / "tree/own")); // the rest of the folder went
        ::umount2((root / "tree/mnt").c_str(), MNT_DETACH);
        ::umount2((root / "direct").c_str(), MNT_DETACH);
        // With the mounts detached the same calls succeed, so it was the mounts that stopped them.
        // This also clears the root for the next round.
        EXPECT_TRUE(r.safeRemove((root / "tree").native()));
        EXPECT_TRUE(r.safeRemove((root / "direct").native()));
    }
}

TEST_F(Remover, ALinkIsRemovedAsALinkAndNeverWalkedThrough) {
    fs::create_directory_symlink(outside, root / "x");
    // Here the link is a folder on the way to the target, so following it would delete outside/y.
    // Below, the link is the last name in the path, and removing it is allowed.
    EXPECT_FALSE(remover().safeRemove((root / "x/y").native()));
    EXPECT_TRUE(fs::exists(outside / "y"));
    EXPECT_EQ(remover().allocatedSize((root / "x/y").native()), 0);

    EXPECT_TRUE(remover().safeRemove((root / "x").native()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "x")));
    EXPECT_TRUE(fs::exists(outside / "y"));

    // A link inside a folder being removed goes; the files it points to stay.
    t.mkdir("root/tree/sub");
    t.write("root/tree/sub/f", "data");
    fs::create_directory_symlink(outside, root / "tree/sub/link");
    fs::create_symlink(outside / "z", root / "tree/filelink");
    EXPECT_TRUE(remover().safeRemove((root / "tree").native()));
    EXPECT_FALSE(fs::exists(root / "tree"));
    EXPECT_TRUE(fs::exists(outside / "y"));
    EXPECT_TRUE(fs::exists(outside / "z"));
}

TEST_F(Remover, DoubledSlashesAndADanglingLinkAreHandled) {
    t.write("root/a/b/c", "x");
    t.write("root/a/keep", "x");
    // Repeated and trailing slashes count as one, so this names root/a/b.
    EXPECT_TRUE(remover().safeRemove(root.native() + "//a///b/"));
    EXPECT_FALSE(fs::exists(root / "a/b"));
    EXPECT_TRUE(fs::exists(root / "a/keep"));
    fs::create_symlink(root / "missing", root / "dangling");
    EXPECT_TRUE(remover().safeRemove((root / "dangling").native()));
    // symlink_status looks at the link itself. A plain exists would follow it to the missing
    // target and say false even if the link were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dangling")));
    EXPECT_FALSE(remover().safeRemove((root / "dangling").native())); // already gone
}

TEST_F(Remover, TheFirstMatchingRootIsTheOneWalked) {
    fs::create_directory_symlink(outside, root / "sub");
    // The second root is itself a link to the outside folder. The path sub/y matches both roots;
    // walked from the first, it meets the link and is refused.
    const HelperFileRemover both({root.native(), (root / "sub").native()});
    EXPECT_FALSE(both.safeRemove((root / "sub/y").native()));
    EXPECT_TRUE(fs::exists(outside / "y"));
    // True here does not mean that a removal will succeed: the same path was refused above.
    EXPECT_TRUE(both.isUnderDeletableRoot((root / "sub/y").native()));
    EXPECT_FALSE(both.isUnderDeletableRoot((t / "rootx").native()));
}

TEST_F(Remover, AnEntryThatCannotBeRemovedKeepsItsFolderButTheRestGoes) {
    t.write("root/dir/a", "1");
    t.write("root/dir/b", "2");
    t.write("root/dir/stuck/file", "3");
    t.write("root/dir/sub/c", "4");
    // Lets the unprivileged child pass through the temporary folder to reach the root.
    fs::permissions(t.path(), fs::perms(0755));
    giveToNobody(root);
    // Removing an entry needs write permission on its folder, so "file" is stuck although its
    // owner asks. Root would ignore these bits, hence the child.
    fs::permissions(root / "dir/stuck", fs::perms(0555));
    const std::string target = (root / "dir").native();
    const HelperFileRemover r = remover();
    // The body gives 0 for a refused removal; 98 or 99 would mean that the child failed, and would
    // fail the test.
    EXPECT_EQ(runUnprivileged([&] { return r.safeRemove(target) ? 1 : 0; }), 0);
    EXPECT_TRUE(fs::exists(root / "dir/stuck/file"));
    EXPECT_FALSE(fs::exists(root / "dir/a"));
    EXPECT_FALSE(fs::exists(root / "dir/b"));
    EXPECT_FALSE(fs::exists(root / "dir/sub"));
    // Gives the write permission back, so the temporary folder can be cleaned up.
    fs::permissions(root / "dir/stuck", fs::perms(0755));
}

TEST_F(Remover, SizesComeFromTheNoFollowWalk) {
    const std::string big(200000, 'x');
    t.write("outside/big", big);
    t.write("root/d/f", "hello");
    t.write("root/d/e/g", big);
    // Following either link would add the 200000 bytes of outside/big to the sum; only the links'
    // own blocks may count.
    fs::create_symlink(outside / "big", root / "d/link");
    fs::create_directory_symlink(outside, root / "d/dirlink");
    struct stat st;
    auto blocks = [&](const fs::path& p) {
        ::lstat(p.c_str(), &st);
        // st_blocks counts units of 512 bytes, whatever the block size of the file system.
        return static_cast<std::int64_t>(st.st_blocks) * 512;
    };
    // Folders below the measured one add nothing of their own.
    const std::int64_t expected =
        blocks(root / "d") + blocks(root / "d/f") + blocks(root / "d/e/g") + blocks(root / "d/link") + blocks(root / "d/dirlink");
    EXPECT_EQ(remover().allocatedSize((root / "d").native()), expected);
    EXPECT_EQ(remover().allocatedSize((root / "d/f").native()), blocks(root / "d/f"));
    EXPECT_EQ(remover().allocatedSize((root / "missing").native()), 0);
    // The root gives 0 although it has contents: it is no more measured than removed.
    EXPECT_EQ(remover().allocatedSize(root.native()), 0);
}

TEST_F(Remover, AVeryDeepTreeIsRemovedWithoutRecursion) {
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(::mkdirat(fd, "deep", 0755), 0);
    int cur = ::openat(fd, "deep", O_RDONLY | O_DIRECTORY);
    // Goes down one folder at a time relative to an open descriptor, closing the parent after its
    // child is open, so the number of open descriptors stays small at any depth.
    for (int i = 0; i < 800; ++i) {
        ASSERT_EQ(::mkdirat(cur, "d", 0755), 0);
        const int next = ::openat(cur, "d", O_RDONLY | O_DIRECTORY);
        ::close(cur);
        cur = next;
    }
    ::close(::openat(cur, "leaf", O_CREAT | O_WRONLY, 0644));
    ::close(cur);
    ::close(fd);
    EXPECT_TRUE(remover().safeRemove((root / "deep").native()));
    EXPECT_FALSE(fs::exists(root / "deep"));
}

} // namespace
} // namespace ovra
