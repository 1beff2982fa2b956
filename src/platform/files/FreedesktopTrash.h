#pragma once
// The user's Trash in the freedesktop.org layout: the home Trash
// ($XDG_DATA_HOME/Trash) for items on the home folder's volume, $topdir/.Trash/$uid or
// $topdir/.Trash-$uid for items on other volumes. Every call is thread-safe.
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <vector>

namespace ovra {

enum class TrashError {
    noTrashOnVolume = 1, // the item's volume has no usable Trash folder
    notInTrash,          // a restore source that is not an entry of the user's Trash
    infoMissing,         // the entry has no readable .trashinfo
    infoMismatch,        // the .trashinfo names another original location
    cannotTrashTrash,    // the item is a Trash folder or holds one
};
const std::error_category& trashErrorCategory();
std::error_code make_error_code(TrashError e);

class FreedesktopTrash {
public:
    struct Options {
        std::filesystem::path homeTrash; // absolute; usually $XDG_DATA_HOME/Trash
        uid_t uid = 0;
        // The top folder of the mount that holds a path (its mount point). Injectable so
        // tests can present a folder as another volume; by default the longest mount point of
        // the mount table below `root` that the path lies below, so a bind-mounted folder uses
        // its own Trash.
        std::function<std::filesystem::path(const std::filesystem::path&)> topDirectoryOf;
        std::filesystem::path root = "/"; // where /proc/self/mountinfo is read below
    };

    explicit FreedesktopTrash(Options options);
    // The current user's Trash, from HOME and XDG_DATA_HOME now.
    static FreedesktopTrash forCurrentUser();

    // Moves the item into the Trash: the .trashinfo is written first, then the item is renamed
    // into files/ without ever replacing anything. On success `trashedPath` is where it lies.
    // The item must be an exact location (absolute, standardized); it is moved through its
    // parent folder opened without following links, so a link swapped in for a folder on the
    // way makes the move fail instead of moving whatever the link leads to.
    std::error_code moveToTrash(const std::filesystem::path& item, std::filesystem::path& trashedPath) const;

    // Puts an entry back. It must be an entry of this user's Trash whose .trashinfo names
    // `original`. When `original` is taken, `alternativeName(n)` for n = 1, 2, ... gives the
    // names tried next to it. Missing parent folders are created first. The .trashinfo goes
    // once the item is back. `restoredTo` receives the final location.
    std::error_code restore(const std::filesystem::path& trashedPath, const std::filesystem::path& original,
                            const std::function<std::string(int)>& alternativeName,
                            std::filesystem::path* restoredTo = nullptr) const;

    // After an entry at the top of a Trash's files/ was deleted for good, drops its .trashinfo
    // so no record of a vanished item is left. Anything else is left alone.
    void forgetEntry(const std::filesystem::path& trashedPath) const;

    // True when the path lies inside a real Trash folder: the home Trash, or on the path's own
    // mount $top/.Trash/$uid (with $top/.Trash a sticky folder, not a link) or $top/.Trash-$uid,
    // each a folder of this user and not a link. A folder merely named like one is no Trash.
    bool isInTrash(const std::filesystem::path& path) const;

    // The real Trash folders of this user on the mount whose top folder is `top`, by the rules
    // above, in the order $top/.Trash/$uid, $top/.Trash-$uid.
    static std::vector<std::filesystem::path> volumeTrashFolders(const std::filesystem::path& top, uid_t uid);

    const std::filesystem::path& homeTrash() const { return options_.homeTrash; }

    // The highest ancestor of `path` on the same device (blind to bind mounts).
    static std::filesystem::path mountTopDirectory(const std::filesystem::path& path);

private:
    struct Location {
        std::filesystem::path trashDir; // holds files/ and info/
        std::filesystem::path baseDir;  // relative Paths in .trashinfo start here
    };
    std::error_code trashFor(const std::filesystem::path& item, Location& out) const;
    bool entryLocation(const std::filesystem::path& trashedPath, Location& out) const;

    Options options_;
};

} // namespace ovra

template <>
struct std::is_error_code_enum<ovra::TrashError> : std::true_type {};
