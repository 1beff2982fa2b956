#pragma once
// A folder only this user can enter (0700), for files the app writes for the user to look at
// (renders, shots). Opened without following a link anywhere below its base, and every file is
// written through the open folder: a link put in place of the folder or of a file is refused,
// never followed.
#include "common/OwnedFd.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovra {

class PrivateFolder {
public:
    PrivateFolder() = default;

    // Opens `base` (links in the base path itself are the user's own and are resolved), then
    // creates or opens each of `subfolders` below it, one at a time, never following a link.
    // The last folder must belong to this user; it is set to 0700. A subfolder name must be
    // a plain name (no "/", not "." or ".."). Fails with ELOOP/ENOTDIR for a link, EPERM for
    // a folder of another user, EINVAL for a bad name.
    static PrivateFolder open(const std::filesystem::path& base, const std::vector<std::string>& subfolders,
                              std::error_code& error);

    bool valid() const { return fd_.valid(); }
    const std::filesystem::path& path() const { return path_; }

    // Writes `bytes` to `name` in the folder: a new private file is written beside it and
    // renamed over the name, so an existing file is replaced whole and a link of that name is
    // replaced, not followed. `name` must be a plain file name.
    std::error_code write(std::string_view name, std::string_view bytes) const;

    static bool isPlainName(std::string_view name);

private:
    OwnedFd fd_;
    std::filesystem::path path_;
};

} // namespace ovra
