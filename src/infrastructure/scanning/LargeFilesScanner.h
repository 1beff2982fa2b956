#pragma once
// Single files of at least a threshold anywhere in the home folder, largest first, offered
// unselected for the Trash. Each top-level folder is walked on its own thread.
#include "domain/FileSystemService.h"
#include "domain/ModuleMetadata.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace ovra {

class LargeFilesScanner : public ScannerModule {
public:
    struct Limits {
        std::int64_t thresholdBytes = 104857600; // 100 MiB: smaller files are not listed
        int maxItems = 200;                      // the largest files first
    };

    LargeFilesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path home);
    LargeFilesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path home,
                      Limits limits);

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
};

} // namespace ovra
