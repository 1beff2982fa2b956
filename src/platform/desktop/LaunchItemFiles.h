#pragma once
// Linux launch items read into the shape of a launchd property list, so one threat check
// serves all of them: "Label", "Program" (when the command is an absolute path) and
// "ProgramArguments" (the command line split into words).
#include "platform/files/PropertyList.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

// An XDG autostart entry (*.desktop): Label is the file name without ".desktop"; the command
// is the "Exec" key of the "[Desktop Entry]" group, field codes (%f, %u, ...) dropped.
std::optional<PlistValue> readAutostartEntry(const std::filesystem::path& file);
// A systemd unit (*.service): Label is the unit's file name; the command is the first
// "ExecStart" of the "[Service]" section, its prefix characters ("-", "@", "+", "!", ":") dropped.
std::optional<PlistValue> readSystemdUnit(const std::filesystem::path& file);

// Splits a command line into words: blanks separate, double and single quotes group, a
// backslash escapes the next character. Nothing on an unterminated quote.
std::optional<std::vector<std::string>> splitCommandLine(std::string_view line);

} // namespace ovra
