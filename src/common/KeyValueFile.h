#pragma once
// Small "key = value" configuration files: one pair a line, '#' starts a comment line, blanks
// around keys and values are dropped, lines without '=' are ignored. A later line wins.
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace ovra {

// Empty when the file cannot be read or is larger than `maxBytes`.
std::optional<std::map<std::string, std::string>> readKeyValueFile(const std::filesystem::path& file, std::size_t maxBytes);

} // namespace ovra
