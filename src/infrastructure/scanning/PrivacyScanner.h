#pragma once
// Browser caches and histories: the definitions of the "privacy" category.
#include "domain/CleanupDefinition.h"
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace ovra {

class PrivacyScanner : public ScannerModule {
public:
    // Keeps the definitions of its category, in library order.
    PrivacyScanner(const std::vector<CleanupDefinition>& definitions, std::shared_ptr<FileSystemService> fs,
                   std::shared_ptr<SafetyEngine> safety, std::filesystem::path home);

    ModuleMetadata metadata() const override { return metadata_; }
    // Never fails; a stop request returns the groups found so far.
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop = {}) override;

    const std::vector<CleanupDefinition>& definitions() const { return definitions_; }

private:
    ModuleMetadata metadata_;
    std::vector<CleanupDefinition> definitions_;
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    std::filesystem::path home_;
};

} // namespace ovra
