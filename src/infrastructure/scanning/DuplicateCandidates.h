#pragma once
// The first stages of the duplicates scan: the walk keeps every file of at least the minimum
// size compactly; the files of shared sizes are probed (identity, a fast hash of head and tail);
// of several names of one file only the first in the walk counts; the files whose size and
// partial hash are both shared are grouped into units, to be compared in full.
#include "domain/ScanProgress.h"
#include "infrastructure/scanning/FileProbe.h"
#include "infrastructure/scanning/WalkedFileTable.h"

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <utility>
#include <vector>

namespace ovra {

class FileSystemService;

struct DuplicateCandidates {
    // Files of one size and partial hash, read side by side, or one file read alone.
    struct Unit {
        std::uint32_t begin, end; // range of `toHash`
    };

    WalkedFileTable table;
    std::int64_t scannedBytes = 0; // of the files walked, each file counted once
    // The files of shared sizes (indices into the table), by size and then walk order.
    std::vector<std::uint32_t> candidates;
    std::vector<FileProbe> probes; // of each candidate
    // (candidate kept, another name of its file), sorted: stand-ins should the safety check
    // refuse the name kept.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> aliases;
    std::vector<std::uint32_t> toHash; // indices into candidates, unit by unit
    std::vector<Unit> units;           // in walk order of their first files

    std::int64_t sizeOf(std::uint32_t candidate) const { return table.fileSize(candidates[candidate]); }

    // Every stage up to the full comparison, below `root` (nothing without `fs`); `progress`
    // hears of each file walked, on the caller's thread. Probes run on up to `width` threads.
    static DuplicateCandidates gather(FileSystemService* fs, const std::filesystem::path& root, std::int64_t minSize,
                                      std::size_t width, const ProgressCallback& progress, std::stop_token stop);

private:
    void walk(FileSystemService& fs, const std::filesystem::path& root, std::int64_t minSize, const ProgressCallback& progress,
              std::stop_token stop);
    void keepSharedSizes();
    void probe(const std::filesystem::path& root, std::size_t width, std::stop_token stop);
    void formUnits();
};

} // namespace ovra
