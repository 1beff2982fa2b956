#pragma once
// Finds pictures that look alike below a few folders and proposes, for every set, to delete
// all but the largest (of equal sizes, the one a user keeps of equal files: KeptCopyRank).
// Two pictures are alike when their perceptual hashes are closer than the threshold and their
// colour thumbnails agree; every picture of a set is alike to every other.
// Built for one scan.
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScanProgress.h"
#include "domain/ScanResult.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

namespace ovra {

class PerceptualHash;

class SimilarImagesScanner {
public:
    static constexpr float defaultDistanceThreshold = 0.28f;
    // The stricter second test: mean colour difference of the thumbnails, 0 to 1.
    static constexpr float colourThreshold = 0.05f;

    // Without roots: the user's Pictures, Desktop and Downloads folders (as the desktop names
    // them), in this order.
    struct Limits {
        std::int64_t minSizeBytes = 51200; // smaller images are not compared
        // Largest perceptual-hash distance, 0 to 1, of two images taken as alike.
        float distanceThreshold = defaultDistanceThreshold;
    };

    SimilarImagesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                         std::optional<std::vector<std::filesystem::path>> roots = std::nullopt);
    SimilarImagesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                         std::optional<std::vector<std::filesystem::path>> roots, Limits limits);

    const std::vector<std::filesystem::path>& roots() const { return roots_; }

    // Runs on the caller's thread, decoding on up to four helper threads; `progress` is called
    // from the caller's thread only. A stop request returns what is found so far. Never fails.
    ScanResult scan(const ProgressCallback& progress, std::stop_token stop = {}) const;

    static bool hasImageExtension(const std::filesystem::path& url);

private:
    bool alike(const PerceptualHash& a, const PerceptualHash& b) const;

    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    std::vector<std::filesystem::path> roots_;
    std::int64_t minSize_;
    float distanceThreshold_;
};

} // namespace ovra
