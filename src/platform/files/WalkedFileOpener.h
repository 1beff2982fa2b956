#pragma once
// Opens files that a walk met, each relative to a descriptor of its folder. The walk's root is
// opened by its path, as the walk opened it; every folder below it relative to the folder above
// it, one name at a time and never through a link, so a folder swapped for a link after the walk
// is not followed and a file is reached only the way the walk reached it. The folders of the
// branch last asked about stay known (the descriptors of the root and of the deepest few are
// held), so that files asked for in about the walk's order cost about one lookup per folder at
// any depth, where opening each file by its path looks up every folder of the path again. For
// one thread.
#include "common/OwnedFd.h"
#include "platform/files/ReadOnlyFile.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class WalkedFileOpener {
public:
    // `root` as the walk was given it: the folders it hands out are this text, or this text, a
    // "/" and names.
    explicit WalkedFileOpener(std::string root);
    WalkedFileOpener(const WalkedFileOpener&) = delete;
    WalkedFileOpener& operator=(const WalkedFileOpener&) = delete;

    const std::string& root() const { return root_; }

    // The regular file `name` in `folder` (a folder text of the walk), read-only, no link followed
    // at the file nor at any folder below the root. A folder outside the root is opened by its
    // path, without following a link at its last step. Not open when any step fails.
    ReadOnlyFile open(std::string_view folder, std::string_view name);

    // Folders opened so far (the root's opening included): the names the kernel looked up for
    // the folders, one for each folder of a branch walked down once.
    std::size_t foldersOpened() const { return foldersOpened_; }

private:
    // Descriptors held below the root: those of the branch's deepest folders.
    static constexpr std::size_t heldDescriptors = 4;

    // A folder of the branch (the root, then each one below the one before, not necessarily
    // directly below it).
    struct Level {
        std::size_t end; // length of this folder's text in branch_
        OwnedFd fd;      // the folder, while it is the root or among the deepest
    };

    // The deepest folder of the chain held that is `folder` or lies above it, the chain cut
    // there (-1 when the root cannot be opened).
    int heldAbove(std::string_view folder);
    // A descriptor of `folder`, opened from the deepest folder of the chain held above it.
    int descend(std::string_view folder);
    // The folder `names` ("a/b/c") below the open folder `parent`, no link followed at any of
    // them; -1 when that fails.
    int openBelow(int parent, std::string_view names);
    // openat2 of `path` below `parent` with `flags`, no link followed and no way out of
    // `parent`; clears openat2Works_ when the call is not offered.
    int openat2Below(int parent, const char* path, int flags);

    std::string root_;
    std::string branch_;       // the text of chain_'s last folder
    std::vector<Level> chain_; // the root, then one folder deeper each
    std::string last_;         // the folder asked for last
    std::string name_;         // scratch for the names passed to the kernel
    std::size_t foldersOpened_ = 0;
    bool openat2Works_ = true; // several names in one call, no link followed at any of them
};

} // namespace ovra
