#pragma once
// The folder that holds an item, opened without following a link in any component of its
// path, so removing, renaming or opening the item through it acts exactly on the location
// that was checked. A link swapped in for any folder on the way makes the open fail.
#include "common/OwnedFd.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace ovra {

class ParentFolder {
public:
    enum class Method {
        automatic, // openat2 with RESOLVE_NO_SYMLINKS when the kernel has it, else the walk
        walk,      // an O_NOFOLLOW walk from "/", one component at a time
    };

    ParentFolder() = default;

    // Opens the parent of `item` (an exact path, see isExactPath). The descriptor is then checked to be the
    // folder the parent path names at this moment (device and inode), so a folder swapped after
    // the open is noticed too. Fails with ELOOP or ENOTDIR when a component is a link, ESTALE
    // when the folder changed, EINVAL for a path that is not exact.
    static ParentFolder open(const std::filesystem::path& item, std::error_code& error, Method method = Method::automatic);

    // Opens `folder` itself (an exact path or "/") the same way.
    static OwnedFd openFolder(const std::filesystem::path& folder, std::error_code& error, Method method = Method::automatic);

    // Opens `folder` (an exact path) as the walk does, creating each missing folder on the way
    // with mkdirat inside its parent's no-follow descriptor (mode 0777 less the umask). A
    // component that is a link (or no folder) fails with ELOOP or ENOTDIR, and the folders this
    // call created are removed again; nothing is ever created at a link's target.
    static OwnedFd openOrCreateFolder(const std::filesystem::path& folder, std::error_code& error);

    bool valid() const { return fd_.valid(); }
    int fd() const { return fd_.get(); }
    const std::string& name() const { return name_; }

    // lstat of the item, relative to the open folder.
    std::optional<struct stat> itemStatus() const;

    // Deletes the item for good: a file or link is unlinked (never its target); a folder is
    // emptied through descriptors opened without following links and then removed. Folders of
    // another file system below it (mount points) are not entered: the removal fails there.
    std::error_code removeItem() const;

    // Moves the item to `targetName` in the folder `targetFolder`, never replacing anything
    // there (EEXIST when the name is taken).
    std::error_code moveItem(int targetFolder, const std::string& targetName) const;

private:
    OwnedFd fd_;
    std::string name_;
};

// Moves `fromName` below `fromFolder` to `toName` below `toFolder`, never replacing anything.
std::error_code moveNoReplaceAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

// Removes `name` below `folderFd` as ParentFolder::removeItem does.
std::error_code removeTreeAt(int folderFd, const std::string& name);
// Removes everything the folder `name` below `folderFd` holds, the same way, and keeps the
// folder. ELOOP or ENOTDIR when `name` is a link or no folder: nothing is touched then.
std::error_code emptyFolderAt(int folderFd, const std::string& name);

} // namespace ovra
