#pragma once
// The file-system service of the app over the local disk: lstat-based sizes (blocks the disk
// really holds), the freedesktop Trash, statvfs capacity and a no-follow deep walk. Holds no
// state beyond the Trash locations; every operation may run on any thread at once.
#include "domain/FileSystemService.h"
#include "platform/files/FreedesktopTrash.h"

#include <stop_token>

namespace ovra {

class LocalFileSystemService : public FileSystemService {
public:
    LocalFileSystemService(); // the current user's Trash
    explicit LocalFileSystemService(FreedesktopTrash trash);

    bool exists(const std::filesystem::path& url) override;
    std::vector<std::filesystem::path> contentsOfDirectory(const std::filesystem::path& url) override;
    std::int64_t allocatedSize(const std::filesystem::path& url) override;
    // Sizes folders recursively on the folder's own device, counting each hard-linked file once;
    // a stop request returns the sum so far (looked at every 256 items).
    std::int64_t allocatedSize(const std::filesystem::path& url, std::stop_token stop);
    std::optional<FileEntry> entry(const std::filesystem::path& url) override;
    Expected<std::filesystem::path> trash(const std::filesystem::path& url) override;
    Expected<void> remove(const std::filesystem::path& url) override;
    Expected<void> restore(const RestorableItem& item) override;
    std::optional<VolumeCapacity> volumeCapacity(const std::filesystem::path& url) override;
    bool isInTrash(const std::filesystem::path& url) override;
    bool isSymbolicLink(const std::filesystem::path& url) override;
    void deepEnumerate(const std::filesystem::path& root, bool includeFiles, const FileEntryVisitor& visit,
                       std::stop_token stop) override;
    void deepEnumerateNames(const std::filesystem::path& root, bool includeFiles, const WalkedEntryVisitor& visit,
                            std::stop_token stop) override;

    // The name tried for the n-th free place next to a taken original: "report (恢复 1).pdf".
    static std::string restoredName(const std::filesystem::path& original, int n);

    static bool isSkippedFolderName(std::string_view name);

private:
    FreedesktopTrash trash_;
};

} // namespace ovra
