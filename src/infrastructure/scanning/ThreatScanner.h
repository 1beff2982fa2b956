#pragma once
// The malware module's scanner: launch items whose text matches a known adware signature, and
// launch items with one concrete warning sign (imitating a system component, a payload in a
// throw-away place, a payload without an intact signature), each with the payload files it
// starts. Read-only; a new scanner is made for every scan.
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScannerModule.h"
#include "platform/desktop/PackageOwnership.h"
#include "platform/files/PropertyList.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace ovra {

class ThreatScanner : public ScannerModule {
public:
    // `signed` and `unsigned` are C++ keywords, hence the trailing underscores.
    enum class CodeSignState { signed_, adHoc, unsigned_, broken };

    enum class ItemFormat { propertyList, autostartEntry, systemdUnit };
    struct StartupFolder {
        std::filesystem::path path;
        ItemFormat format = ItemFormat::propertyList;
    };

    // `systemRoot` prefixes the system-wide launch folders (tests point it at a fixture tree).
    ThreatScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<const SafetyEngine> safety, std::filesystem::path home,
                  std::vector<std::string> extraSignatures,
                  std::shared_ptr<const PackageOwnership> packages = std::make_shared<DpkgPackageOwnership>(),
                  std::filesystem::path systemRoot = "/");

    static const std::vector<std::string>& signatures();
    std::vector<std::string> allSignatures() const;
    static std::vector<std::string> payloadPaths(const PlistValue& plist);
    static std::string buildHaystack(const PlistValue& plist, const std::string& fileName);
    static bool isSystemBinary(const std::string& path);
    // Package ownership stands in for a code signature: owned and intact is signed, owned and
    // changed is broken, not owned is unsigned.
    CodeSignState codeSignState(const std::filesystem::path& file) const;

    // The property-list folders, then XDG autostart and systemd user units, user folders first.
    std::vector<StartupFolder> startupFolders() const;
    bool isUserFolder(const std::filesystem::path& folder) const;

    ModuleMetadata metadata() const override;
    // Runs on the calling thread; never fails. A stop ends it early with what was found.
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop) override;

private:
    // A payload is offered for removal only when it is a regular executable file outside the
    // content and application folders; others are only named in the launch item's note.
    bool isOfferablePayload(const std::filesystem::path& file) const;

    std::shared_ptr<FileSystemService> fs_;
    std::shared_ptr<const SafetyEngine> safety_;
    std::filesystem::path home_;
    std::vector<std::string> extraSignatures_;
    std::shared_ptr<const PackageOwnership> packages_;
    std::filesystem::path systemRoot_;
};

} // namespace ovra
