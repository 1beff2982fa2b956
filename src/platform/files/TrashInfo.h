#pragma once
// The .trashinfo file of the freedesktop Trash: where an item came from and when it left.
#include "common/Dates.h"
#include "common/PercentEncoding.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

struct TrashInfo {
    // As written in the file: absolute, or relative to the folder that holds the Trash.
    std::filesystem::path path;
    std::string deletionDate; // "YYYY-MM-DDThh:mm:ss", local time

    std::string serialize() const;
    // Nothing when the text lacks the "[Trash Info]" group or a valid Path key.
    static std::optional<TrashInfo> parse(std::string_view text);

    static std::string deletionDateText(WallTime when);
    // The deletion date to the minute as people read it ("2024-01-02 03:04", the local time it
    // was written in); empty when it is missing or malformed.
    std::string deletionMinute() const;
};

} // namespace ovra
