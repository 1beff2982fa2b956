#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "platform/files/FreedesktopTrash.h"
#include "platform/files/MountTable.h"
#include "platform/files/TrashInfo.h"
#include "testkit/TempDir.h"

#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::string slurp(const fs::path& p) { return readFile(p).value_or(""); }

std::string restoredName(int n) { return "copy " + std::to_string(n); }

// A home Trash inside a TempDir; everything below `volume` counts as another volume.
struct TrashFixture {
    TempDir dir;
    fs::path home = dir / "home";
    fs::path volume = dir / "media/stick";
    FreedesktopTrash trash{FreedesktopTrash::Options{dir / "home/.local/share/Trash", ::getuid(), [this](const fs::path& p) {
                                                         return isSameOrInside(p, volume) ? volume : dir.path();
                                                     }}};
    TrashFixture() {
        fs::create_directories(home);
        fs::create_directories(volume);
    }
};

TEST(TrashInfo, PercentEncodingRoundTripsEveryByte) {
    const std::string raw = std::string("/home/u/My Report 报告 %25\xff\xfe.pdf");
    const std::string encoded = percentEncodePath(raw);
    EXPECT_EQ(encoded.find(' '), std::string::npos);
    EXPECT_NE(encoded.find("%20"), std::string::npos);
    EXPECT_NE(encoded.find("%FF%FE"), std::string::npos);
    EXPECT_EQ(percentDecode(encoded), raw);
    EXPECT_FALSE(percentDecode("/a%2").has_value());
    EXPECT_FALSE(percentDecode("/a%zz").has_value());
}

TEST(TrashInfo, ParseNeedsTheGroupAndAPath) {
    auto ok = TrashInfo::parse("# c\n[Trash Info]\r\nPath=/a%20b\r\nDeletionDate=2024-01-02T03:04:05\n");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->path, "/a b");
    EXPECT_EQ(ok->deletionDate, "2024-01-02T03:04:05");
    EXPECT_FALSE(TrashInfo::parse("Path=/a\n"));
    EXPECT_FALSE(TrashInfo::parse("[Other]\nPath=/a\n"));
    EXPECT_FALSE(TrashInfo::parse("[Trash Info]\nDeletionDate=x\n"));
    const auto date = TrashInfo::deletionDateText(WallClock::now());
    ASSERT_EQ(date.size(), 19u);
    EXPECT_EQ(date[4], '-');
    EXPECT_EQ(date[10], 'T');
}

// The deletion date is shown to the minute; a malformed one is not shown.
TEST(TrashInfo, DeletionDateShownToTheMinute) {
    const std::pair<const char*, const char*> cases[] = {
        {"2024-01-02T03:04:05", "2024-01-02 03:04"},
        {"2024-12-31T23:59:60", "2024-12-31 23:59"},
        {"2024-01-02T03:04:05.123+01:00", "2024-01-02 03:04"},
        {"", ""},
        {"yesterday", ""},
        {"2024-13-01T00:00:00", ""},
        {"2024-01-02 03:04:05", ""},
        {"2024-01-02T03:04", ""},
        {"2024-1-2T3:4:5", ""},
    };
    for (const auto& [date, shown] : cases) EXPECT_EQ((TrashInfo{"/a", date}.deletionMinute()), shown) << date;
}

TEST(FreedesktopTrash, HomeTrashRoundTripKeepsOddNamesByteForByte) {
    for (std::string name : {"plain.txt", "with space 空格.txt", "bad\xff\xfe utf8", ".hidden"}) {
        TrashFixture f;
        const fs::path item = f.home / "docs" / name;
        fs::create_directories(item.parent_path());
        std::ofstream(item) << "payload";

        fs::path trashed;
        ASSERT_FALSE(f.trash.moveToTrash(item, trashed)) << name;
        EXPECT_FALSE(fs::exists(fs::symlink_status(item)));
        EXPECT_EQ(trashed, f.trash.homeTrash() / "files" / name);
        const fs::path infoFile = f.trash.homeTrash() / "info" / (name + ".trashinfo");
        const std::string text = slurp(infoFile);
        EXPECT_EQ(text.rfind("[Trash Info]\nPath=" + percentEncodePath(item.native()) + "\nDeletionDate=", 0), 0u) << text;
        EXPECT_EQ(TrashInfo::parse(text)->path, item);

        fs::path back;
        ASSERT_FALSE(f.trash.restore(trashed, item, restoredName, &back));
        EXPECT_EQ(back, item);
        EXPECT_EQ(slurp(item), "payload");
        EXPECT_FALSE(fs::exists(infoFile));
    }
}

TEST(FreedesktopTrash, SameNameTwiceGetsAFreeNameAndTrashFoldersArePrivate) {
    TrashFixture f;
    fs::path first, second;
    std::ofstream(f.home / "a.tar.gz") << "1";
    ASSERT_FALSE(f.trash.moveToTrash(f.home / "a.tar.gz", first));
    std::ofstream(f.home / "a.tar.gz") << "2";
    ASSERT_FALSE(f.trash.moveToTrash(f.home / "a.tar.gz", second));
    EXPECT_EQ(first.filename(), "a.tar.gz");
    EXPECT_EQ(second.filename(), "a.tar.2.gz");
    EXPECT_EQ(slurp(second), "2");
    EXPECT_TRUE(fs::exists(f.trash.homeTrash() / "info/a.tar.2.gz.trashinfo"));
    struct stat st;
    ASSERT_EQ(::stat(f.trash.homeTrash().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(FreedesktopTrash, LongNamesStillFitWithTheirInfoFile) {
    TrashFixture f;
    const std::string name = std::string(240, 'x').append(".txt");
    std::ofstream(f.home / name) << "x";
    fs::path trashed;
    ASSERT_FALSE(f.trash.moveToTrash(f.home / name, trashed));
    EXPECT_LE(trashed.filename().native().size() + 10, 255u);
    ASSERT_FALSE(f.trash.restore(trashed, f.home / name, restoredName));
    EXPECT_TRUE(fs::exists(f.home / name));
}

TEST(FreedesktopTrash, OtherVolumeUsesItsOwnTrashWithRelativePaths) {
    TrashFixture f;
    const std::string uid = std::to_string(::getuid());
    const fs::path item = f.volume / "photos/cat.jpg";
    fs::create_directories(item.parent_path());
    std::ofstream(item) << "meow";

    fs::path trashed;
    ASSERT_FALSE(f.trash.moveToTrash(item, trashed));
    EXPECT_EQ(trashed, f.volume / (".Trash-" + uid) / "files/cat.jpg");
    const auto info = TrashInfo::parse(slurp(f.volume / (".Trash-" + uid) / "info/cat.jpg.trashinfo"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path, "photos/cat.jpg");
    EXPECT_FALSE(fs::exists(f.trash.homeTrash() / "files/cat.jpg"));

    ASSERT_FALSE(f.trash.restore(trashed, item, restoredName));
    EXPECT_EQ(slurp(item), "meow");
}

TEST(FreedesktopTrash, SharedVolumeTrashOnlyWhenSticky) {
    const std::string uid = std::to_string(::getuid());
    for (bool sticky : {true, false}) {
        TrashFixture f;
        fs::create_directories(f.volume / ".Trash");
        ::chmod((f.volume / ".Trash").c_str(), sticky ? 01777 : 0777);
        std::ofstream(f.volume / "f") << "x";
        fs::path trashed;
        ASSERT_FALSE(f.trash.moveToTrash(f.volume / "f", trashed));
        EXPECT_EQ(trashed, sticky ? f.volume / ".Trash" / uid / "files/f" : f.volume / (".Trash-" + uid) / "files/f");
        ASSERT_FALSE(f.trash.restore(trashed, f.volume / "f", restoredName));
    }
}

TEST(FreedesktopTrash, RestoreRefusesWhatTheTrashDoesNotVouchFor) {
    TrashFixture f;
    std::ofstream(f.home / "mine") << "x";
    fs::path trashed;
    ASSERT_FALSE(f.trash.moveToTrash(f.home / "mine", trashed));

    // Not an entry of the Trash at all.
    std::ofstream(f.home / "loose") << "x";
    EXPECT_EQ(f.trash.restore(f.home / "loose", f.home / "elsewhere", restoredName), TrashError::notInTrash);
    // A .trashinfo naming another original.
    EXPECT_EQ(f.trash.restore(trashed, f.home / "theirs", restoredName), TrashError::infoMismatch);
    // No .trashinfo.
    fs::remove(f.trash.homeTrash() / "info/mine.trashinfo");
    EXPECT_EQ(f.trash.restore(trashed, f.home / "mine", restoredName), TrashError::infoMissing);
    EXPECT_TRUE(fs::exists(trashed));
    EXPECT_FALSE(fs::exists(f.home / "mine"));
}

TEST(FreedesktopTrash, RestoreNeverOverwritesAndRebuildsMissingParents) {
    TrashFixture f;
    const fs::path item = f.home / "a/b/c/report.pdf";
    fs::create_directories(item.parent_path());
    std::ofstream(item) << "old";
    fs::path trashed;
    ASSERT_FALSE(f.trash.moveToTrash(item, trashed));
    fs::remove_all(f.home / "a");

    fs::path back;
    ASSERT_FALSE(f.trash.restore(trashed, item, restoredName, &back));
    EXPECT_EQ(back, item);

    // A taken name, and a dangling link on the first alternative: both are left alone.
    ASSERT_FALSE(f.trash.moveToTrash(item, trashed));
    std::ofstream(item) << "new";
    fs::create_symlink("/nonexistent", item.parent_path() / "copy 1");
    ASSERT_FALSE(f.trash.restore(trashed, item, restoredName, &back));
    EXPECT_EQ(back, item.parent_path() / "copy 2");
    EXPECT_EQ(slurp(item), "new");
    EXPECT_EQ(slurp(back), "old");
    EXPECT_TRUE(fs::is_symlink(item.parent_path() / "copy 1"));
}

TEST(FreedesktopTrash, TrashingAMissingItemOrTheTrashFails) {
    TrashFixture f;
    fs::path trashed;
    EXPECT_EQ(f.trash.moveToTrash(f.home / "missing", trashed), std::errc::no_such_file_or_directory);
    std::ofstream(f.home / "x") << "x";
    ASSERT_FALSE(f.trash.moveToTrash(f.home / "x", trashed));
    fs::remove(f.trash.homeTrash() / "info/x.trashinfo");
    EXPECT_EQ(f.trash.moveToTrash(f.dir / "home/.local", trashed), TrashError::cannotTrashTrash);
    EXPECT_TRUE(fs::is_empty(f.trash.homeTrash() / "info"));
}

TEST(FreedesktopTrash, DanglingLinkIsTrashedAsTheLinkItself) {
    TrashFixture f;
    fs::create_symlink(f.home / "nowhere", f.home / "dangling");
    fs::path trashed;
    ASSERT_FALSE(f.trash.moveToTrash(f.home / "dangling", trashed));
    EXPECT_TRUE(fs::is_symlink(trashed));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.home / "dangling")));
}

} // namespace
} // namespace ovra

namespace ovra {
namespace {

TEST(FreedesktopTrash, KnowsWhatLiesInATrash) {
    FreedesktopTrash trash({"/home/u/.local/share/Trash", 1000, {}});
    EXPECT_TRUE(trash.isInTrash("/home/u/.local/share/Trash/files/a"));
    EXPECT_FALSE(trash.isInTrash("/home/u/.local/share/Trash"));
    EXPECT_FALSE(trash.isInTrash("/home/u/.local/share/TrashCan/a"));
    EXPECT_FALSE(trash.isInTrash("/home/u/Documents/a"));
}

} // namespace
} // namespace ovra

#include <sys/wait.h>

namespace ovra {
namespace {

// The rename fails for an ordinary user when the item's folder is not theirs: the item stays and
// no .trashinfo is left behind. CI runs as root, so the attempt runs in a child dropped to nobody.
TEST(FreedesktopTrash, FailedMoveLeavesNoInfoBehind) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    test::TempDir t;
    ::chmod(t.path().c_str(), 0755);
    const fs::path locked = t.mkdir("locked");
    ::chmod(locked.c_str(), 0755);
    t.write("locked/file", "x");
    const fs::path dataHome = t.mkdir("nobody");
    ASSERT_EQ(::chown(dataHome.c_str(), 65534, 65534), 0);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        FreedesktopTrash trash({dataHome / "Trash", 65534, [&](const fs::path&) { return t.path(); }});
        fs::path trashed;
        const auto ec = trash.moveToTrash(locked / "file", trashed);
        ::_exit(ec == std::errc::permission_denied ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::exists(locked / "file"));
    EXPECT_TRUE(fs::is_empty(dataHome / "Trash/info"));
}

// Only real Trash folders at the top of the item's own mount count; a folder merely named
// like one (anywhere else, a link, not the user's, a shared .Trash without the sticky bit) is
// an ordinary folder whose contents go to the Trash like anything else.
TEST(FreedesktopTrash, OnlyRealVolumeTrashFoldersCount) {
    test::TempDir dir;
    const uid_t uid = ::getuid();
    const std::string u = std::to_string(uid);
    const fs::path top = dir.mkdir("vol");
    const fs::path other = dir.mkdir("other");
    FreedesktopTrash trash({dir / "home/.local/share/Trash", uid, [&](const fs::path& p) {
                                if (isSameOrInside(p, top)) return top;
                                if (isSameOrInside(p, other)) return other;
                                return dir.path();
                            }});
    dir.mkdir("vol/.Trash-" + u + "/files");
    dir.mkdir("vol/.Trash/" + u + "/files");
    dir.mkdir("vol/work/.Trash-" + u + "/files");
    dir.mkdir("vol/work/.Trash-old");
    EXPECT_TRUE(trash.isInTrash(top / (".Trash-" + u) / "files/a/b"));
    EXPECT_FALSE(trash.isInTrash(top / ".Trash" / u / "files/a")); // .Trash is not sticky
    ASSERT_EQ(::chmod((top / ".Trash").c_str(), 01777), 0);
    EXPECT_TRUE(trash.isInTrash(top / ".Trash" / u / "files/a"));
    EXPECT_FALSE(trash.isInTrash(top / "work" / (".Trash-" + u) / "files/a")); // not the mount's top
    EXPECT_FALSE(trash.isInTrash(top / "work/.Trash-old/notes.txt"));
    // A link named like a Trash leads elsewhere: no Trash.
    dir.mkdir("elsewhere/files");
    fs::create_symlink(dir / "elsewhere", other / (".Trash-" + u));
    EXPECT_FALSE(trash.isInTrash(other / (".Trash-" + u) / "files/a"));
    EXPECT_EQ(FreedesktopTrash::volumeTrashFolders(top, uid), (std::vector<fs::path>{top / ".Trash" / u, top / (".Trash-" + u)}));
    EXPECT_TRUE(FreedesktopTrash::volumeTrashFolders(other, uid).empty());
}

// A bind mount is a mount of its own for rename(2): the item goes to the Trash at the top of
// the mount that mountinfo shows holding it, never across to the home Trash.
TEST(FreedesktopTrash, BindMountedItemsUseTheirMountsTrash) {
    test::TempDir dir;
    const fs::path bind = dir.mkdir("home/bound");
    dir.write("home/bound/report.txt", "r");
    const std::string info = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "40 22 8:1 /data/x " +
                             bind.native() +
                             " rw - ext4 /dev/sda1 rw\n"
                             "41 22 8:1 /data/y /some/other\\040place rw - ext4 /dev/sda1 rw\n";
    dir.write("proc/self/mountinfo", info);
    FreedesktopTrash::Options options{dir / "home/.local/share/Trash", ::getuid(), {}};
    options.root = dir.path();
    FreedesktopTrash trash(options);
    fs::path trashed;
    ASSERT_FALSE(trash.moveToTrash(bind / "report.txt", trashed));
    EXPECT_EQ(trashed, bind / (".Trash-" + std::to_string(::getuid())) / "files/report.txt");
    EXPECT_TRUE(trash.isInTrash(trashed));

    const auto table = MountTable::fromText(info);
    EXPECT_EQ(table.mountPointOf(bind / "a/b"), bind);
    EXPECT_EQ(table.mountPointOf(dir / "home"), fs::path("/"));
    EXPECT_EQ(table.mountPointOf("/some/other place/x"), fs::path("/some/other place"));
    EXPECT_EQ(MountTable(dir / "missing").mountPoints(), std::vector<fs::path>{"/"});
}

// Items are moved exactly where they were given: a path that the disk would read otherwise,
// or whose folder is a link, is refused.
TEST(FreedesktopTrash, MovesOnlyExactLocationsThroughNoLinks) {
    TrashFixture f;
    f.dir.write("home/Documents/keep.txt", "k");
    fs::create_symlink(f.home / "Documents", f.home / "lnk");
    fs::path trashed;
    EXPECT_EQ(f.trash.moveToTrash(f.home / "lnk/keep.txt", trashed).value(), ELOOP);
    EXPECT_EQ(f.trash.moveToTrash(f.home.native() + "/Documents/keep.txt/", trashed).value(), EINVAL);
    EXPECT_EQ(f.trash.moveToTrash(f.home / "lnk/../Documents/keep.txt", trashed).value(), EINVAL);
    EXPECT_TRUE(fs::exists(f.home / "Documents/keep.txt"));

    // Putting back does not follow a folder swapped for a link meanwhile either.
    f.dir.write("home/cache/item", "junk");
    ASSERT_FALSE(f.trash.moveToTrash(f.home / "cache/item", trashed));
    fs::rename(f.home / "cache", f.home / "cache.old");
    fs::create_symlink(f.home / "Documents", f.home / "cache");
    EXPECT_TRUE(f.trash.restore(trashed, f.home / "cache/item", {}));
    EXPECT_FALSE(fs::exists(f.home / "Documents/item"));
    EXPECT_TRUE(fs::exists(trashed));
}

// Everything in `folder` but its marker file.
std::vector<fs::path> strayEntries(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.path().filename() != ".keep") out.push_back(e.path());
    return out;
}

// Puts an entry into the home Trash as if `original` had been trashed, without touching the
// original's folders.
fs::path plantTrashEntry(const TrashFixture& f, const std::string& name, const fs::path& original) {
    f.dir.write("home/.local/share/Trash/files/" + name, "content");
    const TrashInfo info{original, "2026-01-01T00:00:00"};
    f.dir.write("home/.local/share/Trash/info/" + name + ".trashinfo", info.serialize());
    return f.trash.homeTrash() / "files" / name;
}

// A link standing in the original path: restoring re-creates missing folders only through
// real folders, so it fails at the link and nothing appears at the link's target.
TEST(FreedesktopTrash, RestoreNeverCreatesMissingParentsThroughALink) {
    for (const char* link : {"a", "a/b/c", "a/b/c/d"}) { // the first folder, one between, the parent
        SCOPED_TRACE(link);
        TrashFixture f;
        f.dir.write("decoy/.keep");
        const fs::path original = f.home / "a/b/c/d/report.txt";
        const fs::path trashed = plantTrashEntry(f, "report.txt", original);
        fs::create_directories((f.home / link).parent_path());
        fs::create_directory_symlink(f.dir / "decoy", f.home / link);

        const auto ec = f.trash.restore(trashed, original, restoredName);
        EXPECT_TRUE(ec == std::errc::not_a_directory || ec == std::errc::too_many_symbolic_link_levels) << ec.message();
        EXPECT_EQ(strayEntries(f.dir / "decoy"), std::vector<fs::path>{});
        EXPECT_TRUE(fs::exists(trashed));
        EXPECT_TRUE(fs::is_symlink(f.home / link));
    }
}

// Another process swaps a folder of the original path for a link to a decoy, back and forth,
// while restores run: in every round the decoy stays untouched, and whatever came back lies
// in the real folder.
TEST(FreedesktopTrash, RestoreRacingALinkSwapNeverReachesTheDecoy) {
    TrashFixture f;
    f.dir.write("decoy/.keep");
    fs::create_directories(f.home / "a/b");
    fs::create_directory_symlink(f.dir / "decoy", f.home / "a/b.swap");
    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::jthread swapper([&] {
        const auto folder = f.home / "a";
        const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        while (!stop.load()) {
            if (::syscall(SYS_renameat2, fd, "b", fd, "b.swap", RENAME_EXCHANGE) == 0) swaps.fetch_add(1);
        }
        ::close(fd);
    });
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        const std::string name = "item" + std::to_string(round);
        const fs::path original = f.home / "a/b/c" / name;
        const fs::path trashed = plantTrashEntry(f, name, original);
        fs::path back;
        const auto ec = f.trash.restore(trashed, original, restoredName, &back);
        ASSERT_EQ(strayEntries(f.dir / "decoy"), std::vector<fs::path>{}) << "round " << round;
        if (!ec) {
            EXPECT_EQ(back, original);
        }
        if (ec) {
            EXPECT_TRUE(fs::exists(trashed));
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(strayEntries(f.dir / "decoy"), std::vector<fs::path>{});
    // Every restored item is in the real folder, wherever the swapper left it.
    const fs::path real = fs::is_symlink(f.home / "a/b") ? f.home / "a/b.swap" : f.home / "a/b";
    std::size_t restored = 0;
    if (fs::exists(real / "c"))
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(real / "c")) ++restored;
    std::size_t left = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.trash.homeTrash() / "files")) ++left;
    EXPECT_EQ(restored + left, static_cast<std::size_t>(kRounds));
}

} // namespace
} // namespace ovra
