#pragma once
// Measures a folder into a tree of DiskNode for the space views: the top two levels in
// parallel, deeper levels inside those tasks, small entries pooled, at most a dozen visible
// children per folder. Sizes are blocks on disk as du counts them: each hard-linked file once,
// folders' own blocks included, never leaving the scanned folder's device, never measuring a
// pseudo file system.
#include "domain/DiskNode.h"
#include "domain/FileSystemService.h"
#include "domain/ScanProgress.h"

#include <chrono>
#include <memory>
#include <stop_token>

namespace ovra {

class DiskTreeScanner {
public:
    static constexpr std::int64_t minFileNodeBytes = 8 << 20;
    static constexpr int maxDepth = 6;
    static constexpr int parallelDepth = 2;
    static constexpr const char* otherFilesName = "其他文件";
    static constexpr const char* otherName = "其他";

    // How children are pooled for display.
    struct Limits {
        int maxChildrenPerNode = 12;       // the rest go into one pooled node
        double minVisibleFraction = 0.005; // of the parent's size; smaller children are pooled
        // Progress is reported at most this often (zero: for every entry counted).
        std::chrono::milliseconds progressInterval{100};
    };

    explicit DiskTreeScanner(std::shared_ptr<FileSystemService> fs);
    DiskTreeScanner(std::shared_ptr<FileSystemService> fs, Limits limits);

    // Runs on the caller's thread with helper threads; `progress` may be called from any of
    // them, with the bytes counted so far and the entry being measured, all through the walk
    // (however deep or wide a folder) at most once per progress interval. A stop request
    // returns a partial tree.
    std::shared_ptr<DiskNode> scan(const std::filesystem::path& url, const ProgressCallback& progress,
                                   std::stop_token stop = {}) const;

    // Pools and orders children for display, recursively (see the class comment).
    void collapse(DiskNode& node, std::int64_t parentSize) const;

private:
    std::shared_ptr<FileSystemService> fs_;
    int maxChildrenPerNode_;
    double minVisibleFraction_;
    std::chrono::milliseconds progressInterval_;
};

} // namespace ovra
