#pragma once
// Resolves the folders of the locations one walk meets, each folder once. A folder below one
// already resolved is opened relative to its parent's descriptor without following a link: when
// that succeeds it is a real folder and resolves to its parent's resolution plus its name, so a
// walk down a tree of depth d takes d steps, where resolving every prefix of every location anew
// takes d² and more. A folder that is a link, is missing or cannot be opened is resolved the
// way resolvingSymlinks does it. The answers are always those of resolvingSymlinks and
// resolvingSymlinksInParent at the time of the step. Remembers the folders of the current
// branch only and holds one descriptor; for one thread and one walk (a walk that visits a
// folder's entries together, as the directory walker does, gets the most from it).
#include "common/OwnedFd.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class FolderResolver {
public:
    FolderResolver() = default;
    FolderResolver(const FolderResolver&) = delete;
    FolderResolver& operator=(const FolderResolver&) = delete;

    // resolvingSymlinks(folder).
    std::filesystem::path resolvedFolder(const std::filesystem::path& folder);
    // resolvingSymlinksInParent(location).
    std::filesystem::path resolvedInParent(const std::filesystem::path& location);
    // The same as text, for a location whose text isStandardizedAbsolute() and is not "/".
    std::string resolvedInParentText(std::string_view location);

    // Names looked up so far: folders opened or examined relative to a resolved parent.
    std::size_t lookups() const { return lookups_; }
    // Links or unopenable folders resolved from scratch (each of these walks its whole path).
    std::size_t fullResolutions() const { return fullResolutions_; }

private:
    struct Folder {
        std::string given;    // standardized, absolute
        std::string resolved; // resolvingSymlinks(given), standardized, absolute
        bool missing = false; // resolution stopped here: what follows is appended as it stands
    };

    // The resolution of the chain's last folder's child `name`.
    Folder step(const Folder& parent, std::string_view name);
    // resolvingSymlinks of a standardized absolute path, as text: the chain's last folder.
    const std::string& resolvedText(std::string_view text);
    // A descriptor of chain_[index], opened again when another folder holds it.
    int descriptorOf(std::size_t index);

    std::vector<Folder> chain_; // from "/" down to the folder last asked about
    OwnedFd fd_;                // of chain_[fdIndex_]
    std::size_t fdIndex_ = 0;
    std::size_t lookups_ = 0;
    std::size_t fullResolutions_ = 0;
};

} // namespace ovra
