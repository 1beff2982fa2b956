#pragma once
// One walk of the home folder for leftovers named by extension: software packages and
// installers (.deb, .rpm, .AppImage, .flatpakref, .flatpak, .snap, .run), disc images (.iso,
// offered but never chosen) and the remains of interrupted downloads.
#include "domain/FileSystemService.h"
#include "domain/ModuleMetadata.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"

#include <filesystem>
#include <memory>

namespace ovra {

class DeepScanner : public ScannerModule {
public:
    static constexpr std::int64_t smallestInstaller = 524289;
    static constexpr std::int64_t installerAgeLimit = 2592000; // 30 days
    static constexpr std::int64_t partialAgeLimit = 604800;    // 7 days
    static constexpr std::int64_t progressStep = 1500;

    DeepScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path home);

    ModuleMetadata metadata() const override { return metadata_; }
    // Never fails; a stop request ends the walk and returns what was found.
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop = {}) override;

private:
    ModuleMetadata metadata_;
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    std::filesystem::path home_;
};

} // namespace ovra
