/*
 * Writes and reads the text of a .trashinfo file and formats its deletion date. The path is
 * percent-encoded on the way out and decoded on the way in; the date is kept as text and checked
 * only for display.
 */
#include "platform/files/TrashInfo.h"

#include "common/Format.h"
#include "common/PercentEncoding.h"
#include "platform/desktop/IniGroup.h"

#include <cstdio>
#include <ctime>

namespace ovra {

std::string TrashInfo::serialize() const {
    return "[Trash Info]\nPath=" + percentEncodePath(path.native()) + "\nDeletionDate=" + deletionDate + "\n";
}

std::optional<TrashInfo> TrashInfo::parse(std::string_view text) {
    const auto keys = iniGroup(text, "Trash Info");
    if (!keys) return std::nullopt;
    const auto path = keys->find("Path");
    if (path == keys->end()) return std::nullopt;
    const auto pathText = percentDecode(path->second);
    if (!pathText || pathText->empty()) return std::nullopt;
    TrashInfo info;
    info.path = *pathText;
    // A missing date is no failure: the field stays empty, and deletionMinute() then returns an
    // empty string.
    if (const auto date = keys->find("DeletionDate"); date != keys->end()) info.deletionDate = date->second;
    return info;
}

std::string TrashInfo::deletionDateText(WallTime when) {
    const std::time_t t = WallClock::to_time_t(when);
    struct tm tm {};
    ::localtime_r(&t, &tm);
    // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024-01.
    return cformat("%04d-%02d-%02dT%02d:%02d:%02d",
                   {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::string TrashInfo::deletionMinute() const {
    // "YYYY-MM-DDThh:mm:ss", perhaps followed by a fraction or a zone that is not shown.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
    // %2d also accepts one digit, so the consumed length is checked: "2024-1-2T3:04:05" uses 16
    // characters, not 19, and is refused. This also keeps the fixed substr offsets below valid.
    // Second 60 allows for a leap second.
    if (std::sscanf(deletionDate.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &used) !=
            6 ||
        used != 19 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return {};
    return deletionDate.substr(0, 10) + " " + deletionDate.substr(11, 5);
}

} // namespace ovra
