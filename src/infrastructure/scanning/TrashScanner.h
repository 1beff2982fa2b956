#pragma once
// What lies in the user's Trash folders (the home Trash and those of external volumes), as one
// group whose removal empties them. Consults no safety rules: cleaning re-checks every item.
#include "domain/FileSystemService.h"
#include "domain/ModuleMetadata.h"
#include "domain/ScannerModule.h"
#include "platform/files/MountedVolumes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ovra {

class TrashScanner : public ScannerModule {
public:
    // Where the Trash folders are; the defaults read the running system.
    struct Sources {
        std::filesystem::path homeTrash; // holds files/ and info/
        std::function<std::vector<MountedVolume>()> volumes;
        uid_t uid = 0;
        // The locale deletion dates are written in ("de", "zh_Hans"); empty means the interface
        // language's at the time of the scan.
        std::string dateLocale;

        static Sources forCurrentUser();
    };

    TrashScanner(std::shared_ptr<FileSystemService> fs, std::filesystem::path home);
    TrashScanner(std::shared_ptr<FileSystemService> fs, std::filesystem::path home, Sources sources);

    ModuleMetadata metadata() const override { return metadata_; }
    // Never fails; after a stop request no further item is added.
    Expected<ScanResult> scan(const ProgressCallback& progress, std::stop_token stop = {}) override;

    // The folders whose entries are the trashed items: the home Trash's files/ first, then
    // $topdir/.Trash/$uid/files and $topdir/.Trash-$uid/files of each external volume where
    // they exist.
    std::vector<std::filesystem::path> trashLocations() const;

    // A .trashinfo deletion date ("YYYY-MM-DDThh:mm:ss", local time) in the short date and time
    // form of `locale`; empty when the date is missing or malformed.
    static std::string deletionDateText(const std::string& deletionDate, std::string_view locale);

private:
    ModuleMetadata metadata_;
    std::shared_ptr<FileSystemService> fs_;
    std::filesystem::path home_;
    Sources sources_;
};

} // namespace ovra
