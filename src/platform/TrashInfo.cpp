#include "platform/TrashInfo.h"

#include "common/Format.h"
#include "common/Text.h"

#include <ctime>

namespace ovra {

namespace {
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::string percentEncodePath(std::string_view bytes) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string TrashInfo::serialize() const {
    return "[Trash Info]\nPath=" + percentEncodePath(path.native()) + "\nDeletionDate=" + deletionDate + "\n";
}

std::optional<TrashInfo> TrashInfo::parse(std::string_view text) {
    bool inGroup = false;
    bool sawGroup = false;
    std::optional<std::string> pathText;
    TrashInfo info;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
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
    return cformat("%04d-%02d-%02dT%02d:%02d:%02d",
                   {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec});
}

} // namespace ovra
