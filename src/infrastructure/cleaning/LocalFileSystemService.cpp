/*
 * Carries out the app's file operations on the local disk: sizing, moving to the Trash and back,
 * deleting for good, and walking folders. Queries answer a missing item with 0, false, an empty
 * list or no value, while trash(), remove() and restore() return a DomainError whose text comes
 * from the system error through errorOf(). deepEnumerate() is a layer over deepEnumerateNames(),
 * so both follow the same rules on what is skipped.
 */
#include "infrastructure/cleaning/LocalFileSystemService.h"

#include "common/Format.h"
#include "common/OvraLog.h"
#include "design/locale/OLoc.h"
#include "infrastructure/cleaning/SystemErrorText.h"
#include "platform/files/DirectoryWalker.h"
#include "platform/files/FileStatus.h"
#include "platform/files/ParentFolder.h"
#include "platform/files/VolumeSpace.h"

#include <array>
#include <set>
#include <utility>

namespace ovra {

namespace fs = std::filesystem;

namespace {

DomainError errorOf(const std::error_code& ec) { return DomainError{systemErrorText(ec), false}; }

// Matched exactly, case included. The deep walks neither report these folders nor enter them, but
// allocatedSize() still counts what they hold.
constexpr std::array<std::string_view, 6> kSkippedFolders = {"node_modules", "Pods",        "Carthage",
                                                             "__pycache__",  "DerivedData", ".build"};

} // namespace

LocalFileSystemService::LocalFileSystemService() : trash_(FreedesktopTrash::forCurrentUser()) {}
LocalFileSystemService::LocalFileSystemService(FreedesktopTrash trash) : trash_(std::move(trash)) {}

bool LocalFileSystemService::isSkippedFolderName(std::string_view name) {
    for (auto s : kSkippedFolders)
        if (s == name) return true;
    return false;
}

bool LocalFileSystemService::exists(const fs::path& url) { return itemExists(url); }

std::vector<fs::path> LocalFileSystemService::contentsOfDirectory(const fs::path& url) {
    std::error_code ec;
    auto list = listDirectory(url, ec);
    // A folder that is not there is the common case for rule folders: not worth a line.
    const bool missing = ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
    // A listing that broke off after some entries is returned as far as it got, without a log
    // line.
    if (ec && list.empty() && !missing) OvraLog::fs().debug("列目录失败 %{public}s: %{public}s", {url.native(), ec.message()});
    return list;
}

std::int64_t LocalFileSystemService::allocatedSize(const fs::path& url) { return allocatedSize(url, {}); }

// A missing item counts as 0, and a file or a link gives its own blocks without a walk. In a
// folder only the entries that are not folders are added up, not the blocks of the folders
// themselves.
std::int64_t LocalFileSystemService::allocatedSize(const fs::path& url, std::stop_token stop) {
    const auto root = fileStatus(url);
    if (!root) return 0;
    if (!root->isDirectory) return root->allocatedSize;
    std::int64_t sum = 0;
    std::uint64_t counter = 0;
    // Names of one file beyond the first hold no blocks of their own.
    std::set<std::pair<std::uint64_t, std::uint64_t>> linked;
    walkDirectory(url, WalkOptions{true, {}}, [&](const WalkEntry& e) {
        // The first look comes at the 256th entry, so a smaller folder is summed to the end even
        // after a stop request.
        if (++counter % 256 == 0 && stop.stop_requested()) return WalkAction::stop;
        if (e.status.isDirectory) return WalkAction::proceed;
        // Only files with several names go into the set, which keeps it small; device and inode
        // together identify a file. Three names of one file holding 8192 bytes add 8192 once, even
        // when further names lie outside the folder.
        if (e.status.linkCount > 1 && !linked.emplace(e.status.device, e.status.inode).second) return WalkAction::proceed;
        sum += e.status.allocatedSize;
        return WalkAction::proceed;
    });
    return sum;
}

std::optional<FileEntry> LocalFileSystemService::entry(const fs::path& url) {
    const auto st = fileStatus(url);
    if (!st) return std::nullopt;
    // For a folder this walks the whole tree, with no way to stop it.
    const std::int64_t size = st->isDirectory ? allocatedSize(url) : st->allocatedSize;
    return FileEntry{url, size, st->isDirectory, st->modificationDate, st->accessDate};
}

Expected<fs::path> LocalFileSystemService::trash(const fs::path& url) {
    fs::path trashed;
    if (auto ec = trash_.moveToTrash(url, trashed)) return errorOf(ec);
    return trashed.empty() ? url : trashed;
}

Expected<void> LocalFileSystemService::remove(const fs::path& url) {
    // Through the parent folder opened without following links: a folder of the path swapped
    // for a link makes this fail instead of deleting where the link leads.
    std::error_code ec;
    const ParentFolder parent = ParentFolder::open(url, ec);
    if (!parent.valid()) return errorOf(ec);
    if (!parent.itemStatus()) return errorOf(std::make_error_code(std::errc::no_such_file_or_directory));
    if (auto removed = parent.removeItem()) return errorOf(removed);
    // Reached only after the removal succeeded, so a failed one leaves the Trash's entry alone.
    trash_.forgetEntry(url);
    return {};
}

std::string LocalFileSystemService::restoredName(const fs::path& original, int n) {
    // "archive.tar.gz" with n = 2 becomes "archive.tar (恢复 2).gz", and ".bashrc" with n = 1
    // becomes ".bashrc (恢复 1)"; the wording around the name follows the interface language.
    const std::string name = original.filename().native();
    // Only the last dot counts, and a leading dot does not start an extension.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return oLocF("%@ (恢复 %d)", {name, n});
    return oLocF("%@ (恢复 %d).%@", {name.substr(0, dot), n, name.substr(dot + 1)});
}

Expected<void> LocalFileSystemService::restore(const RestorableItem& item) {
    const fs::path original = item.originalURL;
    auto ec = trash_.restore(item.trashedURL, original, [&](int n) { return restoredName(original, n); });
    if (ec) return errorOf(ec);
    return {};
}

std::optional<VolumeCapacity> LocalFileSystemService::volumeCapacity(const fs::path& url) {
    const auto space = volumeSpace(url);
    if (!space) return std::nullopt;
    return VolumeCapacity(space->total, space->free, space->available);
}

bool LocalFileSystemService::isInTrash(const fs::path& url) { return trash_.isInTrash(url); }

bool LocalFileSystemService::isSymbolicLink(const fs::path& url) {
    const auto st = fileStatus(url);
    return st && st->isSymlink;
}

void LocalFileSystemService::deepEnumerateNames(const fs::path& root, bool includeFiles, const WalkedEntryVisitor& visit,
                                                std::stop_token stop) {
    walkDirectory(root, WalkOptions{false, stop}, [&](const WalkEntry& e) {
        if (!e.name.empty() && e.name.front() == '.') return WalkAction::skipChildren;
        if (e.status.isDirectory) {
            if (isSkippedFolderName(e.name)) return WalkAction::skipChildren;
            if (!includeFiles) return WalkAction::proceed;
        }
        // Reports the logical size, where entry() gives allocated blocks, so the two can differ
        // for the same file.
        const WalkedEntry entry{e.folder,           e.name, e.status.logicalSize, e.status.isDirectory, e.status.modificationDate,
                                e.status.accessDate};
        return visit(entry) ? WalkAction::proceed : WalkAction::stop;
    });
}

void LocalFileSystemService::deepEnumerate(const fs::path& root, bool includeFiles, const FileEntryVisitor& visit,
                                           std::stop_token stop) {
    deepEnumerateNames(
        root, includeFiles,
        [&](const WalkedEntry& e) {
            // The full path is put together here for each entry; a caller that can do without it
            // spares that work by using deepEnumerateNames().
            const FileEntry entry{e.url(), e.size, e.isDirectory, e.modificationDate, e.accessDate};
            return visit(entry);
        },
        stop);
}

} // namespace ovra
