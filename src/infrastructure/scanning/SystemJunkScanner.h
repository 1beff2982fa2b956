#pragma once
// Caches, logs and developer leftovers from the definitions of the junk categories, with the
// running applications noted, plus two groups of its own: large per-application folders of
// the per-user system cache folder, and data of applications that are no longer installed.
#include "domain/CleanupDefinition.h"
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ovra {

class SystemJunkScanner : public ScannerModule {
public:
    // What the scan asks of the running system; the defaults read it.
    struct Sources {
        std::function<std::set<std::string>()> runningIDs;
        std::function<bool(const std::string&)> isInstalled; // an application answers to the id
        static Sources live();
    };

    // Keeps the definitions of its categories, in library order.
    SystemJunkScanner(const std::vector<CleanupDefinition>& definitions, std::shared_ptr<FileSystemService> fs,
                      std::shared_ptr<SafetyEngine> safety, std::filesystem::path home, Sources sources = Sources::live());

    ModuleMetadata metadata() const override { return metadata_; }
    // Never fails; a stop request returns the groups found so far.
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop = {}) override;

    const std::vector<CleanupDefinition>& definitions() const { return definitions_; }

    // True for an application-like identifier that no installed application answers to,
    // itself or through a shorter prefix of its pieces.
    static bool isOrphanBundleID(const std::string& id, const std::function<bool(const std::string&)>& isInstalled);
    static bool isOrphanBundleID(const std::string& id);

private:
    struct Leftovers {
        std::optional<ScanResultGroup> group;
        std::set<std::string> orphanContainerPaths;
    };
    Leftovers leftoversGroup(std::int64_t baseTotal, const ProgressCallback& progress, std::stop_token stop) const;

    ModuleMetadata metadata_;
    std::vector<CleanupDefinition> definitions_;
    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<SafetyEngine> safety_;
    std::filesystem::path home_;
    Sources sources_;
};

} // namespace ovra
