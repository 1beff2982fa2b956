#pragma once
// Finds files below one folder whose contents are identical byte for byte and proposes every
// copy but one of each set. Narrows in stages: size buckets from the walk, a fast hash of
// head, tail (of large files) and size of the files of shared sizes, then a full SHA-256 of
// what still collides (files read side by side and compared share the digest of the first; a
// file equal to none of them needs none); the safety check runs for the files of the sets
// found. Hard links count once. Built for one scan.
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
    static constexpr std::int64_t headTailLength = 4096;
    // The scan reads the tail of larger files only: a smaller file that shares its size and
    // head with another but not its content costs at most one more read of itself in the full
    // comparison, while reading every tail costs a call for every file of a shared size.
    static constexpr std::int64_t tailsFrom = 1 << 20;
    static constexpr std::size_t fullHashChunk = 64u << 10;
    static constexpr std::size_t hashingWindow = 4;
    // Files of one size and partial hash, at most this many, are read side by side and
    // compared as they are read, with one digest for those that are equal.
    static constexpr std::size_t comparedTogether = 8;

    struct Limits {
        std::int64_t minSizeBytes = 1 << 20; // smaller files are not compared
        int maxGroups = 200;                 // the sets that free the most first
    };

    DuplicatesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path root);
    DuplicatesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path root,
                      Limits limits);

    const std::filesystem::path& root() const { return root_; }

    // Runs on the caller's thread (file reads on up to four helper threads); `progress` is
    // called from the caller's thread only. A stop request ends the scan early with the sets it
    // can still form. Never fails.
    ScanResult scan(const ProgressCallback& progress, std::stop_token stop = {}) const;

    // Device and inode: equal for two names of one file.
    static std::optional<std::string> inodeKey(const std::filesystem::path& url);
    // A fast 64-bit hash of the first 4 KiB, the last 4 KiB (files above 8 KiB) and the
    // size, as 16 hexadecimal digits; nothing when the file cannot be read or no longer has
    // that size. Tells files apart cheaply; equal values prove nothing.
    static std::optional<std::string> partialHash(const std::filesystem::path& url, std::int64_t size);
    // SHA-256 of the whole content, as 64 lower-case hexadecimal digits.
    static std::optional<std::string> fullHash(const std::filesystem::path& url, std::size_t chunk, std::stop_token stop = {});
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
