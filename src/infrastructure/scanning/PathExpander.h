#pragma once
// Turns a definition's path pattern ("~/.cache/*/GPUCache") into the existing items it names.
#include "domain/FileSystemService.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra::PathExpander {

// The pattern with its anchor replaced: "~" by the home, "$XDG_DOWNLOAD_DIR" and the other
// XDG folders by the folder they name for that home (user-dirs.dirs, the XDG_*_HOME
// variables for this process's own home); the folder the anchor stands for comes second.
// An absolute pattern stays as it is, with "/" as anchor. Nothing for other patterns.
struct AnchoredPattern {
    std::string text;
    std::filesystem::path anchor;
};
std::optional<AnchoredPattern> anchored(const std::string& pattern, const std::filesystem::path& home);

// Components holding "*" are matched with fnmatch against each candidate folder's children
// (hidden ones included); other components are literal. A glob matching nothing ends the
// expansion. Only existing items are returned, in candidate order, neither sorted nor merged.
// The expansion never descends through a link: below the home for "~" patterns, and anywhere
// for absolute ones, a folder on the way that is a link drops its candidate. Relative patterns
// give nothing.
std::vector<std::filesystem::path> expand(const std::string& pattern, const std::filesystem::path& home, FileSystemService& fs);

// True when the item, with links resolved, is one of the roots or lies below one.
bool isExcluded(const std::filesystem::path& url, const std::vector<std::string>& roots);

} // namespace ovra::PathExpander
