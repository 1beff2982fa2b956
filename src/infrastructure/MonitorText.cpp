/*
 * Turns the monitoring services' keys and byte counts into display text; keys come back as they
 * are or with arguments filled in.
 */
#include "infrastructure/MonitorText.h"

#include <cmath>

namespace ovra {

std::string monitorLoc(std::string_view key) { return std::string(key); }

std::string monitorLocF(std::string_view key, std::initializer_list<FormatArg> args) {
    return cformat(key, args);
}

std::string formattedBytes(std::int64_t bytes) {
    if (bytes < 1) return "0 B";
    if (bytes < 1000) return formatInt(bytes) + (bytes == 1 ? " byte" : " bytes");
    static const char* units[] = {"KB", "MB", "GB", "TB"};
    static const int decimals[] = {0, 1, 2, 2};
    double v = static_cast<double>(bytes) / 1000.0;
    int u = 0;
    // Tests the rounded value, so 999,600 bytes becomes "1 MB" rather than "1000 KB"; TB is the
    // last unit.
    while (u < 3 && std::round(v * std::pow(10, decimals[u])) / std::pow(10, decimals[u]) >= 1000.0) {
        v /= 1000.0;
        ++u;
    }
    std::string text = formatFixed(v, decimals[u]);
    // Without this test "500" would lose its zeros; "1.50" becomes "1.5".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text + " " + units[u];
}

} // namespace ovra
