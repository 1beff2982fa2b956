#pragma once
// Finds files below one folder whose contents are identical byte for byte and proposes every
// copy but one of each set. Narrows in stages: size buckets from the walk, a partial hash of
// head, tail and size, then a full SHA-256 of what still collides. Built for one scan.
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResult.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace ovra {

class DuplicatesScanner {
public:
    static constexpr std::int64_t headTailLength = 16384;
    static constexpr std::size_t fullHashChunk = 1u << 20;
    static constexpr std::size_t hashingWindow = 4;

    DuplicatesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                      std::filesystem::path root, std::int64_t minSizeBytes = 1 << 20, int maxGroups = 200);

    const std::filesystem::path& root() const { return root_; }

    // Runs on the caller's thread (the full hashes on up to four helper threads); `progress` is
    // called from the caller's thread only. A stop request ends the scan early with the sets it
    // can still form. Never fails.
    ScanResult scan(const ProgressCallback& progress, std::stop_token stop = {}) const;

    // Device and inode: equal for two names of one file.
    static std::optional<std::string> inodeKey(const std::filesystem::path& url);
    // SHA-256 of the first 16 KiB, the last 16 KiB (files above 32 KiB) and the size.
    static std::optional<std::string> partialHash(const std::filesystem::path& url, std::int64_t size);
    static std::optional<std::string> fullHash(const std::filesystem::path& url, std::size_t chunk,
                                               std::stop_token stop = {});
    // True when a file holds far fewer blocks than its length (shared or sparse storage), so
    // deleting it may free little.
    static bool anyAreClones(const std::vector<std::filesystem::path>& urls);
    // User-perceived characters of a path, for choosing the copy to keep.
    static std::size_t perceivedLength(const std::filesystem::path& url);

private:
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    std::filesystem::path root_;
    std::int64_t minSize_;
    int maxGroups_;
};

} // namespace ovra
