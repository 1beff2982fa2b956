#pragma once
// One group of a freedesktop-style INI text (desktop entries, .trashinfo files, systemd units,
// Flatpak instance info). Lines starting with '#' or ';' are comments, blanks around group
// headers, keys and values are dropped, lines without '=' are ignored, and the first occurrence
// of a key wins, also over a repeated group.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// The keys of every "[group]" section; nothing when the text has no such group.
std::optional<std::map<std::string, std::string>> iniGroup(std::string_view text, std::string_view group);

} // namespace ovra
