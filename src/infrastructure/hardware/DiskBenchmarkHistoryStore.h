#pragma once
// The stored benchmark results, "disk-benchmarks.json": a JSON array, newest first, capped.
#include "common/StoreFile.h"
#include "infrastructure/hardware/DiskBenchmarkResult.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace ovra {

// Thread-safe. A record that does not decode (a date out of range included) is skipped and
// logged; a file with such a record, or one that is not a JSON array at all, is kept aside as
// "<name>.damaged-<date>" before it is first overwritten, and not overwritten when it cannot be.
class DiskBenchmarkHistoryStore {
public:
    static constexpr std::size_t kCapacity = 24;
    // Far above what the store writes: a file beyond them is not read, a record beyond them
    // not parsed; both count as damaged and are kept aside before the next write.
    static constexpr StoreBounds bounds{.fileBytes = 1u << 20, .recordBytes = 4096, .depth = 2};

    explicit DiskBenchmarkHistoryStore(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }
    std::vector<DiskBenchmarkResult> history() const;
    // Puts the result first and keeps the newest kCapacity. A write failure keeps the old file.
    void append(const DiskBenchmarkResult& result);
    void clear();

private:
    enum class FileState { missing, readable, damagedRecords, corrupt };
    std::vector<DiskBenchmarkResult> load(FileState& state) const;

    std::filesystem::path file_;
    mutable std::mutex mutex_;
};

} // namespace ovra
