/*
 * Runs ShredderService on real files in a temporary directory and checks both what it returns
 * (shredded, failed, freedBytes) and what is left on disk. Shred ties a run together: it owns the
 * directory, the fake safety engine and the collected progress reports, and builds a fresh service
 * for each run. Tests act in the middle of a run through two callbacks, FakeSafety::onVerify while
 * an entry is being judged and the service's CheckHook later on, to swap paths, request a stop or
 * keep an inode open. The last test bypasses Shred and uses DefaultSafetyEngine instead of the
 * fake.
 */
#include "common/AtomicFile.h"
#include "domain/DefaultSafetyEngine.h"
#include "infrastructure/system/ShredderService.h"
#include "testkit/TempDir.h"

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Allows everything except the exact paths in `denied` and keeps a record of each question.
// verify() is const, so the record and its mutex are mutable. Set `denied` and `onVerify` before
// the run starts; the mutex guards only `asked`.
class FakeSafety : public SafetyEngine {
public:
    std::set<fs::path> denied;
    std::function<void(const fs::path&)> onVerify;
    mutable std::mutex mutex;
    mutable std::vector<std::pair<fs::path, DeleteIntent>> asked;

    SafetyVerdict verify(const fs::path& url, DeleteIntent intent) const override {
        {
            std::lock_guard lock(mutex);
            asked.emplace_back(url, intent);
        }
        // Called with the mutex released, so a callback may look at `asked` under the lock. It
        // comes before the lookup in `denied`, so a path it adds there already counts for this
        // same question.
        if (onVerify) onVerify(url);
        // Matches whole paths only: denying a folder says nothing about its children, and the
        // reverse.
        return denied.count(url) ? SafetyVerdict::deny("no") : SafetyVerdict::allow();
    }
};

// A file that cannot be read becomes "<missing>", so a comparison fails with a readable message
// instead of throwing.
std::string content(const fs::path& p) { return readFile(p).value_or("<missing>"); }
// Repeats a to z, so the content is predictable at any length: pattern(28) ends in "ab".
std::string pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

struct Shred {
    test::TempDir dir;
    std::shared_ptr<FakeSafety> safety = std::make_shared<FakeSafety>();
    std::vector<ScanProgress> reports;

    // `reports` is appended to and not cleared, so a test that checks reports should run only once
    // per Shred.
    ShredderService::Result run(const std::vector<fs::path>& items, int passes = 3, ShredderService::CheckHook hook = {},
                                std::stop_token stop = {}) {
        ShredderService service(safety, passes, std::move(hook));
        return service.shred(
            items, [this](const ScanProgress& p) { reports.push_back(p); }, stop);
    }
};

TEST(ShredderService, EmptyListDoesNothing) {
    Shred s;
    const auto r = s.run({});
    EXPECT_EQ(r.shredded, 0);
    EXPECT_TRUE(r.failed.empty());
    EXPECT_EQ(r.freedBytes, 0);
    EXPECT_TRUE(s.reports.empty());
}

TEST(ShredderService, ShredsFilesLinksAndFoldersAndCountsHonestly) {
    Shred s;
    // Two and a half chunks, so the last write of a pass is shorter than a full chunk.
    const std::size_t big = ShredderService::chunkBytes * 5 / 2;
    const auto bigFile = s.dir.write("work/big.bin", pattern(big));
    const auto empty = s.dir.write("work/empty");
    const auto outside = s.dir.write("outside/target.txt", "keep me");
    const auto link = s.dir / "work/link";
    // This link and `dirlink` below both lead out of the work folder. They must be removed as
    // links, with their targets left alone.
    fs::create_symlink(outside, link);
    s.dir.write("work/tree/a.txt", "aaaa");
    s.dir.write("work/tree/.hidden", "hh");
    s.dir.write("work/tree/sub/b.txt", "bbbbbb");
    fs::create_symlink(s.dir / "outside", s.dir / "work/tree/sub/dirlink");
    const auto tree = s.dir / "work/tree";

    const auto r = s.run({bigFile, empty, link, tree}, 0);
    EXPECT_EQ(r.shredded, 4);
    EXPECT_TRUE(r.failed.empty());
    // Only regular file content counts: big.bin plus 4, 2 and 6 bytes from the tree. The links,
    // the folders and the empty file add nothing, nor do the 7 bytes of the link's target.
    EXPECT_EQ(r.freedBytes, static_cast<std::int64_t>(big + 4 + 2 + 6));
    // symlink_status looks at the link itself; plain exists() would follow it and answer for the
    // target.
    for (const auto& p : {bigFile, empty, link, tree}) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
    EXPECT_EQ(content(outside), "keep me");

    ASSERT_EQ(s.reports.size(), 4u);
    // Each report comes before its item is worked on, so the fractions are 0, 0.25, 0.5 and 0.75,
    // and 1 is not reported.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(*s.reports[i].fraction, i * 0.25);
    EXPECT_EQ(s.reports[1].message, "empty");
    // bytesFound is the total of the items already finished: before "empty", that is big.bin
    // alone.
    EXPECT_EQ(s.reports[1].bytesFound, static_cast<std::int64_t>(big));

    // Every entry at every level was judged, as for a move to the Trash.
    std::set<fs::path> judged;
    for (const auto& [path, intent] : s.safety->asked) {
        EXPECT_EQ(intent, DeleteIntent::trash) << path;
        judged.insert(path);
    }
    for (const char* rel :
         {"work/tree/a.txt", "work/tree/.hidden", "work/tree/sub", "work/tree/sub/b.txt", "work/tree/sub/dirlink"})
        EXPECT_TRUE(judged.count(s.dir / rel)) << rel;
}

TEST(ShredderService, ATrailingSlashTakesOnlyAFolder) {
    Shred s;
    const auto file = s.dir.write("work/file.txt", "not a folder");
    const auto target = s.dir.write("outside/dir/kept", "k");
    const auto dirLink = s.dir / "work/dirlink";
    fs::create_symlink(target.parent_path(), dirLink);
    s.dir.write("work/folder/inner", "iiii");
    const struct {
        fs::path listed;
        bool shredded;
        // Written without the slash, because a slash at the end would make the lookup resolve a
        // link. Stays empty where nothing is expected to go.
        fs::path gone;
    } cases[] = {
        {file.native() + "/", false, {}},    // a file named as a folder: ENOTDIR, untouched
        {dirLink.native() + "/", false, {}}, // a link to a folder is no folder of its own
        {(s.dir / "work/folder").native() + "/", true, s.dir / "work/folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.listed);
        const auto r = s.run({c.listed}, 0);
        EXPECT_EQ(r.shredded, c.shredded ? 1 : 0);
        // A failed item is returned exactly as it was listed, slash included; fs::path treats "a/"
        // and "a" as different.
        EXPECT_EQ(r.failed, c.shredded ? std::vector<fs::path>{} : std::vector<fs::path>{c.listed});
        if (c.shredded) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(c.gone)));
        }
    }
    EXPECT_EQ(content(file), "not a folder");
    EXPECT_TRUE(fs::is_symlink(dirLink));
    EXPECT_EQ(content(target), "k");
}

TEST(ShredderService, RefusedEntryKeepsItsFolderAndItsBytesAreNotCounted) {
    Shred s;
    const auto tree = s.dir.mkdir("tree");
    s.dir.write("tree/gone.txt", "12345");
    const auto kept = s.dir.write("tree/kept.txt", "keep");
    // The tree itself is allowed, so the walk goes in and meets the refusal at one child only.
    s.safety->denied = {kept, s.dir / "refused-top"};
    s.dir.write("refused-top", "x");
    const auto r = s.run({tree, s.dir / "refused-top"});
    EXPECT_EQ(r.shredded, 0);
    EXPECT_EQ(r.failed, (std::vector<fs::path>{tree, s.dir / "refused-top"}));
    // gone.txt has really been removed, yet its 5 bytes are left out: a folder's bytes count only
    // when the whole folder goes.
    EXPECT_EQ(r.freedBytes, 0);
    EXPECT_FALSE(fs::exists(s.dir / "tree/gone.txt"));
    EXPECT_EQ(content(kept), "keep");
    EXPECT_EQ(content(s.dir / "refused-top"), "x");
}

// Both names share one inode, so overwriting a.txt would destroy b.txt as well.
TEST(ShredderService, HardLinkedFileIsRefusedUntouched) {
    Shred s;
    const auto file = s.dir.write("a.txt", "shared content");
    fs::create_hard_link(file, s.dir / "b.txt");
    const auto r = s.run({file});
    EXPECT_EQ(r.failed, std::vector<fs::path>{file});
    EXPECT_EQ(content(file), "shared content");
    EXPECT_EQ(content(s.dir / "b.txt"), "shared content");
}

TEST(ShredderService, FileSwappedAfterTheCheckIsNotWritten) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& item, const fs::path& outside)> swap;
    };
    const Case cases[] = {
        {"link to an outside file",
         [](const fs::path& item, const fs::path& outside) {
             fs::remove(item);
             fs::create_symlink(outside, item);
         }},
        {"another file",
         [](const fs::path& item, const fs::path&) {
             // Renaming keeps the original inode in use, so the newcomer is sure to have a
             // different inode number. Removing the file could let the file system hand out the
             // same number again.
             fs::rename(item, item.string() + ".moved");
             ASSERT_TRUE(writeFileAtomically(item, "newcomer"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shred s;
        const auto item = s.dir.write("item.txt", "original");
        const auto outside = s.dir.write("outside.txt", "outside");
        bool swapped = false;
        const auto r = s.run({item}, 1, [&](const fs::path& p) {
            // The flag limits the swap to one call; a second one would move the newcomer away or
            // replace the new link.
            if (p == item && !swapped) {
                swapped = true;
                c.swap(item, outside);
            }
        });
        EXPECT_TRUE(swapped);
        EXPECT_EQ(r.failed, std::vector<fs::path>{item});
        EXPECT_EQ(content(outside), "outside");
        // Whatever now stands at the path must survive, and for the link that means the link
        // itself.
        EXPECT_TRUE(fs::exists(fs::symlink_status(item)));
    }
}

TEST(ShredderService, FolderSwappedForALinkDuringTheWalkKeepsWorkingOnTheOriginal) {
    Shred s;
    s.dir.write("tree/a.txt", "aaa");
    s.dir.write("tree/b.txt", "bbb");
    const auto victim = s.dir.write("elsewhere/a.txt", "victim a");
    s.dir.write("elsewhere/b.txt", "victim b");
    bool swapped = false;
    s.safety->onVerify = [&](const fs::path& p) {
        // Fires on the first child judged, when the folder has already been opened for the walk
        // but its entries are still to be shredded.
        if (!swapped && p.parent_path() == s.dir / "tree") {
            swapped = true;
            fs::rename(s.dir / "tree", s.dir / "tree.moved");
            // From here on, tree/a.txt and tree/b.txt lead to the victims by path. Only work tied
            // to the folder as first opened still reaches the originals.
            fs::create_symlink(s.dir / "elsewhere", s.dir / "tree");
        }
    };
    // The result is ignored: what matters here is that the victims keep their content.
    s.run({s.dir / "tree"});
    EXPECT_TRUE(swapped);
    EXPECT_EQ(content(victim), "victim a");
    EXPECT_EQ(content(s.dir / "elsewhere/b.txt"), "victim b");
}

// Run `body` in a child process as "nobody" (tests run as root in CI) and return its exit code.
int asNobody(const std::function<int()>& body) {
    // The child leaves through _exit, so it does not run the parent's destructors or exit
    // handlers, and the TempDir stays for the parent to check and remove.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user id is dropped, the process may no longer change its
        // group. 90 tells this failure from the body's own codes.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 99 stands for a child that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST(ShredderService, ReadOnlyFileIsReportedNotCounted) {
    Shred s;
    const auto folder = s.dir.mkdir("ro");
    const auto file = s.dir.write("ro/locked.txt", "secret");
    ::chmod(file.c_str(), 0444);
    // Returns an exit code instead of using EXPECT, since a failure recorded in the forked child
    // would not reach the parent's test result.
    const auto check = [&] {
        const auto r = s.run({file});
        return r.failed == std::vector<fs::path>{file} && r.shredded == 0 && content(file) == "secret" ? 0 : 1;
    };
    // Root ignores the 0444 mode, so the check has to run as another user. That user is given the
    // directories too: it can reach the file and could unlink it, which leaves the file's missing
    // write permission as the obstacle.
    if (::geteuid() == 0) {
        ::chown(s.dir.path().c_str(), 65534, 65534);
        ::chown(folder.c_str(), 65534, 65534);
        ::chown(file.c_str(), 65534, 65534);
        EXPECT_EQ(asNobody(check), 0);
    } else {
        EXPECT_EQ(check(), 0);
    }
}

TEST(ShredderService, StopLeavesUnwrittenFilesAndLaterItemsAlone) {
    Shred s;
    const auto tree = s.dir.mkdir("tree");
    const auto first = s.dir.write("tree/1.txt", "one");
    const auto second = s.dir.write("tree/2.txt", "two");
    const auto later = s.dir.write("later.txt", "later");
    std::stop_source stop;
    fs::path shreddedFirst;
    // Directory order is not fixed, so the test notes which child is judged first. The question
    // about the other child triggers the stop, after its own judgement began but before it is
    // written. This relies on each child being judged once.
    s.safety->onVerify = [&](const fs::path& p) {
        // Stop once the first entry of the folder is gone.
        if (p.parent_path() == tree && shreddedFirst.empty())
            shreddedFirst = p;
        else if (p.parent_path() == tree)
            stop.request_stop();
    };
    const auto r = s.run({tree, later}, 2, {}, stop.get_token());
    EXPECT_EQ(r.shredded, 0);
    // The interrupted folder is a failure, while `later` is in neither result: it was not started.
    EXPECT_EQ(r.failed, std::vector<fs::path>{tree});
    EXPECT_FALSE(fs::exists(shreddedFirst));
    const auto survivor = shreddedFirst == first ? second : first;
    EXPECT_EQ(content(survivor), survivor == first ? "one" : "two");
    EXPECT_EQ(content(later), "later");
    // Only the report for the tree; the stop also keeps `later` from being announced.
    EXPECT_EQ(s.reports.size(), 1u);
}

TEST(ShredderService, StopBeforeTheFirstPassKeepsTheFile) {
    Shred s;
    const auto file = s.dir.write("f.bin", pattern(3000));
    std::stop_source stop;
    // The hook runs before the first byte is overwritten, so a stop requested there must leave all
    // 3000 bytes as they were.
    const auto r = s.run(
        {file}, 3, [&](const fs::path&) { stop.request_stop(); }, stop.get_token());
    EXPECT_EQ(r.shredded, 0);
    EXPECT_EQ(r.failed, std::vector<fs::path>{file});
    EXPECT_EQ(content(file), pattern(3000));
}

} // namespace
} // namespace ovra

namespace ovra {
namespace {

// Only the allocated ranges are overwritten: the holes of a sparse file stay holes, so
// shredding a large sparse file on a small volume does not fill it.
TEST(ShredderService, SparseFileKeepsItsHoles) {
    Shred s;
    const fs::path file = s.dir.write("sparse.bin");
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // 64 MiB long without any data; the pwrite below then fills 4096 bytes at offset 32 MiB,
        // with a hole on either side.
        ASSERT_EQ(::ftruncate(fd, 64 << 20), 0);
        const std::string data = pattern(4096);
        ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 32 << 20), 4096);
        ::close(fd);
    }
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    int held = -1; // keeps the inode readable after the shredder unlinks it
    const auto result = s.run({file}, 2, [&](const fs::path& p) {
        // Opened once, while the name still exists. After the unlink this descriptor is the only
        // way to the inode.
        if (p == file && held < 0) held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    });
    ASSERT_GE(held, 0);
    EXPECT_EQ(result.shredded, 1);
    struct stat after {};
    ASSERT_EQ(::fstat(held, &after), 0);
    // st_blocks counts units of 512 bytes, so the slack is 32 KiB. Filling the holes would add
    // roughly 131072 blocks.
    EXPECT_LE(after.st_blocks, before.st_blocks + 64); // no hole was written
    std::string data(4096, '\0');
    ASSERT_EQ(::pread(held, data.data(), data.size(), 32 << 20), 4096);
    EXPECT_NE(data, pattern(4096)); // the data itself was overwritten
    ::close(held);
    EXPECT_FALSE(fs::exists(file));
}

// A bind mount from the same file system has the same device as its folder: the mount id
// shows it is another mount, and neither a folder nor a file bind-mounted into what was chosen
// is overwritten.
TEST(ShredderService, BindMountsOfTheSameFileSystemAreNeverOverwritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    Shred s;
    s.dir.write("outside/folder/precious", "folder content");
    const auto precious = s.dir.write("outside/file", "file content");
    s.dir.write("tree/own", "o");
    s.dir.mkdir("tree/mnt");
    const auto victim = s.dir.write("victim", "v");
    if (::mount((s.dir / "outside/folder").c_str(), (s.dir / "tree/mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "bind mount refused here: " << std::strerror(errno);
    // Here the chosen item is itself a mount point, whereas tree/mnt lies inside a chosen folder.
    ASSERT_EQ(::mount(precious.c_str(), victim.c_str(), nullptr, MS_BIND, nullptr), 0);
    // Both mounts are detached straight after the run, before the TempDir is torn down.
    const auto r = s.run({s.dir / "tree", victim});
    ::umount2((s.dir / "tree/mnt").c_str(), MNT_DETACH);
    ::umount2(victim.c_str(), MNT_DETACH);
    EXPECT_EQ(r.failed, (std::vector<fs::path>{s.dir / "tree", victim}));
    EXPECT_EQ(content(s.dir / "outside/folder/precious"), "folder content");
    EXPECT_EQ(content(precious), "file content");
    // The mount makes the tree fail, but the walk still shreds the tree's own file.
    EXPECT_FALSE(fs::exists(s.dir / "tree/own"));
}

// With the app's own safety engine on a fixture home: what the user picked in a content folder
// is shredded (never "protected"), while the protected places keep their denial.
TEST(ShredderService, ContentFoldersAreShreddableAndProtectedPlacesStayDenied) {
    test::TempDir dir;
    const fs::path home = dir.mkdir("home");
    // "Bilder" is handed over as a content folder, so the photo inside it may go. "Pictures" is
    // not handed over and is itself the chosen item, like "Documents", whose letter.txt may go
    // while the folder may not.
    const auto safety = std::make_shared<DefaultSafetyEngine>(home, std::vector<fs::path>{home / "Bilder"});
    struct Case {
        const char* item;
        bool shredded;
    };
    const Case cases[] = {
        {"Documents/letter.txt", true}, {"Desktop/notes", true},    {"Bilder/photo.jpg", true},    {"Downloads/setup.run", true},
        {"Documents", false},           {".ssh/id_ed25519", false}, {".gnupg/pubring.kbx", false}, {"Pictures", false},
    };
    // An item with an extension becomes a file; one without becomes a folder holding "inner". So
    // Desktop/notes is shredded as a folder, and Downloads/setup.run as a file.
    for (const auto& c : cases)
        dir.write(std::string("home/") + c.item + (fs::path(c.item).has_extension() ? "" : "/inner"), "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        const auto r = ShredderService(safety, 1).shred({home / c.item});
        EXPECT_EQ(r.shredded, c.shredded ? 1 : 0);
        // A refused item must still be there, not merely be missing from the count.
        EXPECT_EQ(fs::exists(home / c.item), !c.shredded);
    }
}

} // namespace
} // namespace ovra
