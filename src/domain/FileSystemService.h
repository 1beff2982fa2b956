#pragma once
#include "common/Expected.h"
#include "domain/FileEntry.h"
#include "domain/RestorableItem.h"
#include "domain/VolumeCapacity.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace ovra {

// Receives the entries of a deep walk; returning false stops the walk.
using FileEntryVisitor = std::function<bool(const FileEntry&)>;
using WalkedEntryVisitor = std::function<bool(const WalkedEntry&)>;

// The disk. Every operation may be called from any thread at the same time. Only trash,
// remove and restore report failure; the others answer a neutral value.
class FileSystemService {
public:
    virtual ~FileSystemService() = default;

    virtual bool exists(const std::filesystem::path& url) = 0;
    // Direct children, hidden ones included; empty for an unreadable or missing folder.
    virtual std::vector<std::filesystem::path> contentsOfDirectory(const std::filesystem::path& url) = 0;
    // Bytes on disk of the file or everything below the folder; 0 when nothing can be read.
    virtual std::int64_t allocatedSize(const std::filesystem::path& url) = 0;
    virtual std::optional<FileEntry> entry(const std::filesystem::path& url) = 0;
    // Moves the item into the user's Trash and answers where it lies there; on failure the
    // item stays where it was.
    virtual Expected<std::filesystem::path> trash(const std::filesystem::path& url) = 0;
    // Deletes for good, a folder with everything in it.
    virtual Expected<void> remove(const std::filesystem::path& url) = 0;
    // Moves trashedURL back to originalURL, under another free name when that one is taken.
    virtual Expected<void> restore(const RestorableItem& item) = 0;
    virtual std::optional<VolumeCapacity> volumeCapacity(const std::filesystem::path& url) = 0;
    // True when the item lies inside a Trash folder (the user's or a volume's). Such items are
    // deleted for good instead of being trashed a second time. The default knows no Trash
    // folders; the local service overrides it.
    virtual bool isInTrash(const std::filesystem::path& url) {
        (void)url;
        return false;
    }
    // True when the item itself is a symbolic link (its target is not looked at). The default
    // knows no links; the local service overrides it.
    virtual bool isSymbolicLink(const std::filesystem::path& url) {
        (void)url;
        return false;
    }
    // Walks below `root` on the calling thread, handing each entry to `visit` as it is found;
    // ends when the walk is complete, `visit` answers false or `stop` is requested.
    // `includeFiles` selects which kinds of entries are handed out.
    virtual void deepEnumerate(const std::filesystem::path& root, bool includeFiles, const FileEntryVisitor& visit,
                               std::stop_token stop) = 0;
    // The same walk with the same entries, each handed out as its folder and name instead of a
    // path built for every entry. The default takes them from deepEnumerate; the local service
    // walks without building paths.
    virtual void deepEnumerateNames(const std::filesystem::path& root, bool includeFiles, const WalkedEntryVisitor& visit,
                                    std::stop_token stop) {
        deepEnumerate(
            root, includeFiles,
            [&](const FileEntry& e) {
                const std::string_view text = e.url.native();
                const auto slash = text.rfind('/');
                WalkedEntry w{slash == std::string_view::npos ? std::string_view() : text.substr(0, slash == 0 ? 1 : slash),
                              slash == std::string_view::npos ? text : text.substr(slash + 1),
                              e.size,
                              e.isDirectory,
                              e.modificationDate,
                              e.accessDate};
                return visit(w);
            },
            stop);
    }
};

} // namespace ovra
