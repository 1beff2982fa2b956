#pragma once
// Single files of at least a threshold anywhere in the home folder, largest first, offered
// unselected for the Trash. The top-level folders are walked side by side, by the scanning
// thread and at most as many helpers of the shared background pool as the machine has cores.
#include "domain/FileSystemService.h"
#include "domain/ModuleMetadata.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace ovra {

class LargeFilesScanner : public ScannerModule {
public:
    struct Limits {
        std::int64_t thresholdBytes = 104857600; // 100 MiB: smaller files are not listed
        int maxItems = 200;                      // the largest files first
        int walkers = 0;                         // walks at once, the scanning thread's own included; 0: the core count
    };
    // Runs a job on another thread, now or later; throws when it cannot. The scan never waits
    // for a job to start: what no helper has taken, the scanning thread walks itself.
    using Executor = std::function<void(std::function<void()>)>;

    LargeFilesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path home);
    // Without an executor the helpers come from the shared background pool.
    LargeFilesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path home,
                      Limits limits, Executor executor = {});

    ModuleMetadata metadata() const override { return metadata_; }
    // Never fails; a stop request returns what the walks had found by then.
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop = {}) override;

private:
    std::vector<std::filesystem::path> scanRoots() const;

    ModuleMetadata metadata_;
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    std::filesystem::path home_;
    std::int64_t threshold_;
    int maxItems_;
    int walkers_;
    Executor executor_;
};

} // namespace ovra
