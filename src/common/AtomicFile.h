#pragma once
#include "common/Expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// Writes `data` to a temporary file beside `target`, syncs it and renames it over the
// target, so readers see either the old or the new content. Creates missing parent folders.
// On any failure the target is unchanged and the error says which step failed and why.
Expected<void> writeFileAtomically(const std::filesystem::path& target, std::string_view data, unsigned mode = 0644);

// Reads a whole regular file; nothing when it is missing or unreadable or larger than maxBytes,
// or anything but a regular file (a FIFO or a device never blocks the caller).
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t maxBytes = 256u << 20);

// Renames without ever replacing an existing target (renameat2 RENAME_NOREPLACE, with a
// link+unlink fallback on file systems that lack it). Returns 0 or an errno value.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace ovra
