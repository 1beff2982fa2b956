#pragma once
// Resolves the folders of the locations one walk meets, each folder once. A folder below one
// already resolved is opened relative to its parent's descriptor without following a link: when
// that succeeds it is a real folder and resolves to its parent's resolution plus its name, so a
// walk down a tree of depth d takes d steps, where resolving every prefix of every location anew
// takes d² and more. A folder that is a link, is missing or cannot be opened is resolved the
// way resolvingSymlinks does it. The answers are always those of resolvingSymlinks and
// resolvingSymlinksInParent at the time of the step. Remembers the folders of the current
// branch only and holds the descriptors of its deepest few, so that going from a folder to its
// sibling opens one folder; for one thread and one walk (a walk that visits a folder's entries
// together, as the directory walker does, gets the most from it).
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
    // Bytes of text kept for the branch: they grow with its depth, not with the depth squared.
    std::size_t textKept() const;

private:
    // Descriptors held at most: those of the chain's deepest folders.
    static constexpr std::size_t heldDescriptors = 4;

    // A folder's text is the start of given_; its resolution is that of its anchor, the nearest
    // folder at or above it resolved on its own (the root, a link), followed by the names below
    // the anchor: so a branch keeps its text once, not once per folder.
    struct Folder {
        std::size_t givenEnd; // length of the folder's text (standardized, absolute) in given_
        std::size_t anchor;   // index of the folder whose resolution is stored
        std::string resolved; // for an anchor: resolvingSymlinks of its text, standardized
        bool missing = false; // resolution stopped here: what follows is appended as it stands
        OwnedFd fd;           // the folder opened, while it is among the deepest
    };

    // Resolves chain_'s last folder's child `name`, whose text ends at `givenEnd` in given_.
    Folder step(std::string_view name, std::size_t givenEnd);
    // resolvingSymlinks of chain_[index]'s text, into `out`.
    void resolutionOf(std::size_t index, std::string& out) const;
    // resolvingSymlinks of a standardized absolute path, as text: the chain's last folder.
    const std::string& resolvedText(std::string_view text);
    // A descriptor of chain_[index], opened again when it was given up.
    int descriptorOf(std::size_t index);

    std::vector<Folder> chain_; // from "/" down to the folder last asked about
    std::string given_;         // the text of the chain's last folder
    std::string resolution_;    // scratch: the last resolution handed out
    std::size_t lookups_ = 0;
    std::size_t fullResolutions_ = 0;
};

} // namespace ovra
