/*
 * Runs the file system service against real files in temporary folders: sizes, directory walks,
 * moving to the Trash and back, and deletion. Most of the walking tests go through one helper that
 * compares three ways of walking the same tree, so a difference between them fails whichever test
 * meets it. The Trash tests use a fixture that keeps the Trash inside the temporary folder and
 * passes one subfolder off as a second volume. The path that trash returns is the handle for the
 * later restore or remove.
 */
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "testkit/TempDir.h"

#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// An unreadable file and an empty one look the same here, so compare only with text that is not
// empty.
std::string slurp(const fs::path& p) { return readFile(p).value_or(""); }

// A service whose home Trash lies in the TempDir and for which `volume` is another volume.
struct ServiceFixture {
    TempDir dir;
    fs::path home = dir.mkdir("home");
    fs::path volume = dir.mkdir("volume");
    // Declared last because the lambda reads volume and dir. It also captures this, so the fixture
    // must stay where it was built.
    LocalFileSystemService service{FreedesktopTrash({dir / "home/.local/share/Trash", ::getuid(), [this](const fs::path& p) {
                                                         return isSameOrInside(p, volume) ? volume : dir.path();
                                                     }})};
};

// The relative paths the deep walk hands out. The walk by names (the service's own, and the one
// every service gets from deepEnumerate) must hand out the very same entries.
std::set<std::string> walk(LocalFileSystemService& s, const fs::path& root, bool includeFiles) {
    // The path is passed separately because FileEntry has it as a field and WalkedEntry as a
    // method; the other two members have the same names in both.
    auto described = [&](const fs::path& url, const auto& e) {
        return url.lexically_relative(root).native() + (e.isDirectory ? " folder " : " file ") + std::to_string(e.size);
    };
    std::set<std::string> out, entries;
    s.deepEnumerate(root, includeFiles,
                    [&](const FileEntry& e) {
                        out.insert(e.url.lexically_relative(root).native());
                        entries.insert(described(e.url, e));
                        return true;
                    },
                    {});
    // Takes the walk as a callable, so both variants by name fill their sets through the same
    // visitor.
    auto byNames = [&](auto enumerate) {
        std::set<std::string> named;
        enumerate([&](const WalkedEntry& e) {
            named.insert(described(e.url(), e));
            return true;
        });
        return named;
    };
    EXPECT_EQ(byNames([&](const WalkedEntryVisitor& v) { s.deepEnumerateNames(root, includeFiles, v, {}); }), entries);
    // The qualified call bypasses the override and runs the base class version on the same object.
    EXPECT_EQ(byNames([&](const WalkedEntryVisitor& v) { s.FileSystemService::deepEnumerateNames(root, includeFiles, v, {}); }),
              entries);
    return out;
}

TEST(LocalFileSystemService, MissingPathsGiveNeutralAnswers) {
    ServiceFixture f;
    const fs::path missing = f.home / "missing";
    EXPECT_FALSE(f.service.exists(missing));
    EXPECT_FALSE(f.service.entry(missing));
    // Zero rather than an error, so a caller adding up sizes needs no special case for a path that
    // has vanished.
    EXPECT_EQ(f.service.allocatedSize(missing), 0);
    EXPECT_TRUE(f.service.contentsOfDirectory(missing).empty());
    EXPECT_FALSE(f.service.volumeCapacity(missing));
    EXPECT_TRUE(walk(f.service, missing, true).empty());
    // A dangling link exists as itself.
    fs::create_symlink(missing, f.home / "dangling");
    EXPECT_TRUE(f.service.exists(f.home / "dangling"));
}

TEST(LocalFileSystemService, SizesCountBlocksOnDiskOnceEach) {
    ServiceFixture f;
    const fs::path tree = f.dir.mkdir("tree");
    std::string mib(1 << 20, 'x');
    f.dir.write("tree/.hidden/full.bin", mib);
    const fs::path full = tree / ".hidden/full.bin";
    fs::create_hard_link(full, tree / "hardlink.bin");
    fs::create_symlink(full, tree / "symlink.bin");
    {
        // 64 MiB apparent size, one block really written.
        const int fd = ::open((tree / "sparse.bin").c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        // One byte at offset 67108863 makes the file 67108864 bytes long, while the range before
        // it stays a hole without blocks.
        ASSERT_EQ(::pwrite(fd, "x", 1, (64 << 20) - 1), 1);
        ::close(fd);
    }
    const auto fullSize = f.service.allocatedSize(full);
    const auto sparseSize = f.service.allocatedSize(tree / "sparse.bin");
    EXPECT_GE(fullSize, 1 << 20);
    EXPECT_LT(sparseSize, 1 << 20);
    // entry and allocatedSize must agree for a file: both count blocks, not length.
    EXPECT_EQ(f.service.entry(tree / "sparse.bin")->size, sparseSize);

    // For a folder, entry adds up the tree below it, hidden parts included. The expected sum has
    // no share for the folders' own blocks and counts the hard-linked file once, though two names
    // lead to it.
    const auto folder = f.service.entry(tree);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory);
    // The hard link and the link itself add nothing beyond the file they name.
    EXPECT_EQ(folder->size, fullSize + sparseSize + f.service.allocatedSize(tree / "symlink.bin"));
    // A link that was followed would show at least the 1 MiB of its target.
    EXPECT_LT(f.service.allocatedSize(tree / "symlink.bin"), 8192);

    // The deep walk reports logical sizes and a folder's own size, never a recursive sum.
    std::map<std::string, FileEntry> entries;
    // Starts one level above tree, so that the folder itself is among the entries.
    f.service.deepEnumerate(f.dir.path(), true,
                            [&](const FileEntry& e) {
                                entries.emplace(e.url.lexically_relative(f.dir.path()).native(), e);
                                return true;
                            },
                            {});
    EXPECT_EQ(entries.at("tree/sparse.bin").size, 64 << 20);
    EXPECT_LT(entries.at("tree").size, 1 << 20);
    EXPECT_TRUE(entries.at("tree").modificationDate.has_value());
}

TEST(LocalFileSystemService, DeepWalkSkipsHiddenAndBuildFolders) {
    TempDir t;
    // Two names look like skipped ones but are kept: "pods" differs from "Pods" in case, and
    // "src/node_modules" is a file, while the rule applies to folders.
    for (const char* p : {"a.txt", ".hidden.txt", ".git/config", "node_modules/x/y.js", "Pods/p", "Carthage/c",
                          "__pycache__/m.pyc", "DerivedData/d", ".build/b", "pods/kept", "src/node_modules", "src/deep/f"})
        t.write(p, "x");
    LocalFileSystemService service;
    const std::set<std::string> files{"a.txt", "pods/kept", "src/node_modules", "src/deep/f"};
    // The flag adds folders to the result: with false only files are handed out, with true files
    // and folders.
    EXPECT_EQ(walk(service, t.path(), false), files);
    auto withFolders = files;
    withFolders.insert({"pods", "src", "src/deep"});
    EXPECT_EQ(walk(service, t.path(), true), withFolders);
}

TEST(LocalFileSystemService, DeepWalkStopsWhenTheConsumerDoes) {
    TempDir t;
    // Spreads 100 files over seven folders, d0 to d6, so the walk has plenty left to visit when it
    // is told to stop.
    for (int i = 0; i < 100; ++i) t.write("d" + std::to_string(i % 7) + "/f" + std::to_string(i), "x");
    LocalFileSystemService service;
    int seen = 0;
    // The visitor returns true for the first two entries and false for the third, after which no
    // further call may come.
    service.deepEnumerate(t.path(), false, [&](const FileEntry&) { return ++seen < 3; }, {});
    EXPECT_EQ(seen, 3);

    std::stop_source source;
    seen = 0;
    service.deepEnumerate(
        t.path(), false,
        [&](const FileEntry&) {
            // The visitor itself keeps returning true, so only the stop token can end the walk,
            // and it must be looked at before a sixth entry is handed out.
            if (++seen == 5) source.request_stop();
            return true;
        },
        source.get_token());
    EXPECT_EQ(seen, 5);
}

TEST(LocalFileSystemService, ContentsIncludeHiddenItems) {
    TempDir t;
    t.write(".h", "");
    t.write("v", "");
    LocalFileSystemService service;
    std::set<fs::path> names;
    for (auto& p : service.contentsOfDirectory(t.path())) names.insert(p.filename());
    EXPECT_EQ(names, (std::set<fs::path>{".h", "v"}));
}

TEST(LocalFileSystemService, RestoredNamesKeepTheLastExtension) {
    struct Case {
        const char* original;
        int n;
        const char* expected;
    } cases[] = {
        {"/d/report.pdf", 1, "report (恢复 1).pdf"}, {"/d/report.pdf", 2, "report (恢复 2).pdf"},
        {"/d/notes", 1, "notes (恢复 1)"},           {"/d/archive.tar.gz", 1, "archive.tar (恢复 1).gz"},
        {"/d/.bashrc", 3, ".bashrc (恢复 3)"},
    };
    // The result is a bare name without the folder. Only the last extension moves behind the
    // number, so archive.tar.gz becomes "archive.tar (恢复 1).gz", and the leading dot of .bashrc
    // does not start an extension.
    for (const auto& c : cases) EXPECT_EQ(LocalFileSystemService::restoredName(c.original, c.n), c.expected) << c.original;
}

TEST(LocalFileSystemService, TrashAndRestoreRoundTrips) {
    ServiceFixture f;
    // The folder name mixes valid UTF-8 with C3 28, which is not valid: C3 needs a continuation
    // byte and 28 is "(". The Trash must give these bytes back unchanged.
    const fs::path odd = f.home / "Docs \xe6\x96\x87\xe4\xbb\xb6 \xc3\x28" / "report.pdf";
    fs::create_directories(odd.parent_path());
    std::ofstream(odd) << "v1";
    const fs::path onVolume = f.volume / "movie.mkv";
    std::ofstream(onVolume) << "film";

    // One file lies in the home and one on the pretend second volume, so both routes into the
    // Trash are taken.
    for (const fs::path& original : {odd, onVolume}) {
        auto trashed = f.service.trash(original);
        ASSERT_TRUE(trashed) << trashed.error().localizedDescription;
        EXPECT_FALSE(f.service.exists(original));
        EXPECT_TRUE(f.service.isInTrash(trashed.value()));
        if (original == odd) fs::remove_all(odd.parent_path()); // the parent chain comes back
        ASSERT_TRUE(f.service.restore({original, trashed.value()}));
        EXPECT_TRUE(f.service.exists(original));
    }
    EXPECT_EQ(slurp(odd), "v1");

    // A taken original: the item comes back next to it and nothing is overwritten.
    auto again = f.service.trash(odd);
    ASSERT_TRUE(again);
    // A new file takes the old place while v1 is in the Trash, which forces the restore to choose
    // another name.
    std::ofstream(odd) << "v2";
    ASSERT_TRUE(f.service.restore({odd, again.value()}));
    EXPECT_EQ(slurp(odd), "v2");
    EXPECT_EQ(slurp(odd.parent_path() / "report (恢复 1).pdf"), "v1");

    // A restore of something gone from the Trash fails with a reason.
    const auto failed = f.service.restore({odd, again.value()});
    // The same record is used a second time; its Trash entry was already moved out by the restore
    // above.
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().localizedDescription.empty());
}

TEST(LocalFileSystemService, RemoveDeletesLinksNotTheirTargets) {
    ServiceFixture f;
    f.dir.write("keep/target", "t");
    f.dir.write("gone/a/b", "x");
    // The link sits inside the folder to be deleted, where a recursive removal that followed it
    // would empty keep.
    fs::create_directory_symlink(f.dir / "keep", f.dir / "gone/link");
    ASSERT_TRUE(f.service.remove(f.dir / "gone"));
    EXPECT_FALSE(f.service.exists(f.dir / "gone"));
    EXPECT_EQ(slurp(f.dir / "keep/target"), "t");
    // Removing what is already gone counts as a failure, not as a silent success.
    EXPECT_FALSE(f.service.remove(f.dir / "gone"));
}

TEST(LocalFileSystemService, VolumeCapacityComesFromTheVolume) {
    TempDir t;
    LocalFileSystemService service;
    const auto cap = service.volumeCapacity(t.path());
    ASSERT_TRUE(cap);
    EXPECT_GT(cap->total, 0);
    // statvfs: what users may still write is part of the free blocks, which are part of the total.
    EXPECT_LE(cap->available, cap->free);
    EXPECT_LE(cap->free, cap->total);
    // Used space is measured against free, not available. With a total of 100, free 10 and
    // available 5 it is 90, so blocks held back from ordinary users do not count as used.
    EXPECT_EQ(cap->used(), cap->total - cap->free);
}

} // namespace
} // namespace ovra

namespace ovra {
namespace {

TEST(LocalFileSystemService, DeletingATrashEntryDropsItsInfoFile) {
    ServiceFixture f;
    const auto item = f.dir.write("home/report.txt", "r");
    const auto trashed = f.service.trash(item);
    ASSERT_TRUE(trashed);
    const fs::path info = f.home / ".local/share/Trash/info/report.txt.trashinfo";
    // Checked before the removal, as its absence afterwards would otherwise prove nothing.
    ASSERT_TRUE(fs::exists(info));
    // One call on the trashed path has to drop both halves of the entry, the file and its record;
    // a record left behind would describe an item that no longer exists.
    ASSERT_TRUE(f.service.remove(trashed.value()));
    EXPECT_FALSE(fs::exists(trashed.value()));
    EXPECT_FALSE(fs::exists(info));
    // Removing an ordinary file touches no Trash record.
    const auto other = f.service.trash(f.dir.write("home/keep.txt", "k"));
    ASSERT_TRUE(other);
    // keep.txt is still in the Trash at this point, so its record must outlast the removal of an
    // unrelated file.
    ASSERT_TRUE(f.service.remove(f.dir.write("home/plain.txt", "p")));
    EXPECT_TRUE(fs::exists(f.home / ".local/share/Trash/info/keep.txt.trashinfo"));
}

} // namespace
} // namespace ovra
