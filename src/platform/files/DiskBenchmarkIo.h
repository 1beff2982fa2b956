#pragma once
// File access of the disk benchmark: free space, whether a folder lies on a real disk, and a
// test file that bypasses the page cache where the file system allows it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>

namespace ovra {

// One open test file. Calls return the bytes moved, 0 at the end of the file, or -1 on error.
class BenchmarkFile {
public:
    virtual ~BenchmarkFile() = default;
    virtual std::int64_t write(std::span<const std::byte> data) = 0;
    virtual std::int64_t read(std::span<std::byte> data) = 0;
    // Lays the file out to `bytes` before the timed writes, as a benchmark tool does: the space
    // is allocated (as unwritten extents) and the length set, so the writes fill allocated space
    // instead of growing the file request by request (which costs an allocation and a journalled
    // length change each). False where the file system cannot; the writes then grow the file.
    virtual bool reserve(std::int64_t bytes) = 0;
    // Ends the file at the current offset: a read goes no further than what was written.
    virtual bool truncateAtOffset() = 0;
    // Forces written data onto the medium.
    virtual bool flush() = 0;
    // Back to offset 0 for reading, with nothing of the file left in the page cache.
    virtual bool rewind() = 0;
    // True while the page cache is bypassed (O_DIRECT); false in the fallback mode.
    virtual bool bypassesCache() const = 0;
};

class DiskBenchmarkIo {
public:
    virtual ~DiskBenchmarkIo() = default;
    // Bytes an unprivileged user may still write on the folder's volume.
    virtual std::optional<std::int64_t> availableBytes(const std::filesystem::path& folder) = 0;
    // False for memory-backed file systems (tmpfs, ramfs), where a speed says nothing of a disk.
    virtual bool isDiskBacked(const std::filesystem::path& folder) = 0;
    // A new file, mode 0600, opened for reading and writing. Never opens an existing file or
    // follows a link (O_EXCL|O_NOFOLLOW). Buffers passed to the file must be aligned to
    // kBenchmarkAlignment and sized in multiples of it.
    virtual std::unique_ptr<BenchmarkFile> createExclusive(const std::filesystem::path& file) = 0;
    virtual void remove(const std::filesystem::path& file) = 0;
};

inline constexpr std::size_t kBenchmarkAlignment = 4096;

// The real file system.
class LinuxDiskBenchmarkIo : public DiskBenchmarkIo {
public:
    std::optional<std::int64_t> availableBytes(const std::filesystem::path& folder) override;
    bool isDiskBacked(const std::filesystem::path& folder) override;
    std::unique_ptr<BenchmarkFile> createExclusive(const std::filesystem::path& file) override;
    void remove(const std::filesystem::path& file) override;
};

} // namespace ovra
