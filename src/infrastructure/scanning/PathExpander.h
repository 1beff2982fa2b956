#pragma once
// Turns a definition's path pattern ("~/.cache/*/GPUCache") into the existing items it names.
#include "domain/FileSystemService.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ovra::PathExpander {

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
