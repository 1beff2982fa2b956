/*
 * Writes and reads the text of a trash info file, which records where an item came from and when
 * it was deleted. serialize percent-encodes the path and parse decodes it again. Reading is more
 * lenient than writing: comments, unknown keys, other groups and CRLF line ends are accepted.
 */
#include "platform/TrashInfo.h"

#include "common/Format.h"
#include "common/PercentEncoding.h"
#include "common/Text.h"

#include <ctime>

namespace ovra {

std::string TrashInfo::serialize() const {
    return "[Trash Info]\nPath=" + percentEncodePath(path.native()) + "\nDeletionDate=" + deletionDate + "\n";
}

// The first Path and the first non-empty DeletionDate win. A missing date is left empty, but a
// missing or empty path rejects the text, as does a first Path that cannot be decoded.
std::optional<TrashInfo> TrashInfo::parse(std::string_view text) {
    bool inGroup = false;
    bool sawGroup = false;
    std::optional<std::string> pathText;
    TrashInfo info;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline is still handled, and the emptied text then ends the loop.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimAscii(line.substr(0, eq));
        const std::string_view value = trimAscii(line.substr(eq + 1));
        if (key == "Path" && !pathText) {
            pathText = percentDecode(value);
            if (!pathText) return std::nullopt;
        } else if (key == "DeletionDate" && info.deletionDate.empty()) {
            info.deletionDate = std::string(value);
        }
    }
    if (!sawGroup || !pathText || pathText->empty()) return std::nullopt;
    info.path = *pathText;
    return info;
}

std::string TrashInfo::deletionDateText(WallTime when) {
    const std::time_t t = WallClock::to_time_t(when);
    struct tm tm {};
    ::localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 print as "2024-01". The time is
    // local and carries no offset.
    return cformat("%04d-%02d-%02dT%02d:%02d:%02d",
                   {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

} // namespace ovra
