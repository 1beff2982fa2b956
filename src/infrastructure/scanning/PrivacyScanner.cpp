/*
 * Narrows the cleanup definitions to one category at construction and hands them to the shared
 * definition engine on each scan. The scanner adds no search logic of its own, so changes to
 * matching or grouping belong in that engine.
 */
#include "infrastructure/scanning/PrivacyScanner.h"

#include "infrastructure/scanning/DefinitionScanEngine.h"
#include "infrastructure/scanning/ScannerMetadata.h"

namespace ovra {

PrivacyScanner::PrivacyScanner(const std::vector<CleanupDefinition>& definitions, std::shared_ptr<FileSystemService> fs,
                               std::shared_ptr<SafetyEngine> safety, std::filesystem::path home)
    : metadata_(ScannerMetadata::privacy()), fs_(std::move(fs)), safety_(std::move(safety)), home_(std::move(home)) {
    // Copied, so the scanner does not depend on the caller's list afterwards.
    for (const auto& d : definitions)
        if (d.category == "privacy") definitions_.push_back(d);
}

Expected<ScanResult> PrivacyScanner::scan(const ProgressCallback& progress, std::stop_token stop) {
    // Privacy items never carry the running note.
    return scanDefinitions(definitions_, ModuleID::privacy, *fs_, *safety_, home_, progress, {}, stop);
}

} // namespace ovra
