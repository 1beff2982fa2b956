/*
 * Checks the benchmark's file access on real files in a temp folder: exclusive creation,
 * sequential writes and reads through aligned buffers, reserving and cutting space, and telling
 * disks from memory file systems. Writes and reads share one file position, so each test rewinds
 * between writing and reading back. The last test covers the file lock and how its ownership
 * moves.
 */
#include "platform/files/DiskBenchmarkIo.h"
#include "platform/files/FileLock.h"
#include "testkit/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace ovra {
namespace {

namespace fs = std::filesystem;

// Owns one aligned block. std::aligned_alloc expects a size that is a multiple of the alignment,
// so callers pass whole multiples of kBenchmarkAlignment.
struct Aligned {
    explicit Aligned(std::size_t n) : size(n), data(static_cast<std::byte*>(std::aligned_alloc(kBenchmarkAlignment, n))) {}
    ~Aligned() { std::free(data); }
    std::span<std::byte> span() { return {data, size}; }
    std::size_t size;
    std::byte* data;
};

TEST(LinuxDiskBenchmarkIo, WritesAndReadsBackANewPrivateFile) {
    test::TempDir dir;
    LinuxDiskBenchmarkIo io;
    const auto path = dir / "bench.bin";
    auto file = io.createExclusive(path);
    ASSERT_TRUE(file);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Aligned buf(3 * kBenchmarkAlignment);
    // The pattern wraps at 256: index 5 holds 35, index 37 holds 259 - 256 = 3.
    for (std::size_t i = 0; i < buf.size; ++i) buf.data[i] = std::byte(i * 7);
    EXPECT_EQ(file->write(buf.span()), static_cast<std::int64_t>(buf.size));
    // Continues where the first write ended, so the file holds six alignment units.
    EXPECT_EQ(file->write(buf.span()), static_cast<std::int64_t>(buf.size));
    EXPECT_TRUE(file->flush());
    ASSERT_TRUE(file->rewind());
    Aligned in(3 * kBenchmarkAlignment);
    std::int64_t total = 0;
    // Each read overwrites the buffer from its start. The loop ends at zero or on a negative
    // result, and an early failure shows up as a short total.
    for (std::int64_t n; (n = file->read(in.span())) > 0;) total += n;
    EXPECT_EQ(total, static_cast<std::int64_t>(2 * buf.size));
    EXPECT_EQ(in.data[5], std::byte(5 * 7));

    file.reset();
    io.remove(path);
    EXPECT_FALSE(fs::exists(path));
}

TEST(LinuxDiskBenchmarkIo, ALaidOutFileIsCutWhereTheWritingStopped) {
    test::TempDir dir;
    LinuxDiskBenchmarkIo io;
    const auto path = dir / "bench.bin";
    auto file = io.createExclusive(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->reserve(10 * kBenchmarkAlignment));
    EXPECT_EQ(fs::file_size(path), 10 * kBenchmarkAlignment);

    Aligned buf(3 * kBenchmarkAlignment);
    for (std::size_t i = 0; i < buf.size; ++i) buf.data[i] = std::byte(i * 3);
    EXPECT_EQ(file->write(buf.span()), static_cast<std::int64_t>(buf.size));
    EXPECT_EQ(fs::file_size(path), 10 * kBenchmarkAlignment); // written inside the layout
    // Cuts at the current position, three units in after the write, so it has to come before
    // rewind().
    ASSERT_TRUE(file->truncateAtOffset());
    EXPECT_TRUE(file->flush());
    EXPECT_EQ(fs::file_size(path), buf.size);
    ASSERT_TRUE(file->rewind());
    Aligned in(3 * kBenchmarkAlignment);
    // Three units, not ten: the reserved tail must be gone for reading too.
    std::int64_t total = 0;
    for (std::int64_t n; (n = file->read(in.span())) > 0;) total += n;
    EXPECT_EQ(total, static_cast<std::int64_t>(buf.size));
    EXPECT_EQ(in.data[7], std::byte(7 * 3));
    EXPECT_FALSE(file->reserve(0));
}

TEST(LinuxDiskBenchmarkIo, NeverOpensAnExistingFileOrALink) {
    test::TempDir dir;
    LinuxDiskBenchmarkIo io;
    const auto existing = dir.write("existing.bin", "keep");
    EXPECT_FALSE(io.createExclusive(existing));
    const auto target = dir.write("target", "keep");
    fs::create_symlink(target, dir / "link.bin");
    EXPECT_FALSE(io.createExclusive(dir / "link.bin"));
    // Opening with O_CREAT but without O_EXCL would follow this link and create its target, hence
    // the check that "missing" still does not exist.
    fs::create_symlink(dir / "missing", dir / "dangling.bin");
    EXPECT_FALSE(io.createExclusive(dir / "dangling.bin"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
}

TEST(LinuxDiskBenchmarkIo, MemoryFileSystemsAreNotDiskBacked) {
    LinuxDiskBenchmarkIo io;
    if (fs::is_directory("/dev/shm")) {
        EXPECT_FALSE(io.isDiskBacked("/dev/shm"));
    }
    EXPECT_FALSE(io.isDiskBacked("/proc"));
    // A folder that cannot be examined counts as not disk-backed.
    EXPECT_FALSE(io.isDiskBacked("/no/such/folder"));
    test::TempDir dir;
    // The temp folder may itself lie in memory, so only its free space is checked, not its
    // backing.
    EXPECT_TRUE(io.availableBytes(dir.path()).has_value());
    EXPECT_FALSE(io.availableBytes("/no/such/folder").has_value());
}

TEST(FileLock, ExcludesASecondHolderUntilReleased) {
    test::TempDir dir;
    // Nothing here creates "sub", so acquiring the lock has to make the parent folder.
    const auto path = dir / "sub/run.lock";
    auto first = FileLock::tryAcquire(path);
    ASSERT_TRUE(first);
    // Refused even within one process, which POSIX record locks would allow.
    EXPECT_FALSE(FileLock::tryAcquire(path));
    auto moved = std::move(*first);
    // Destroys the moved-from lock, which must not release what `moved` now holds.
    first.reset();
    EXPECT_FALSE(FileLock::tryAcquire(path));
    { auto gone = std::move(moved); }
    EXPECT_TRUE(FileLock::tryAcquire(path));
}

} // namespace
} // namespace ovra
