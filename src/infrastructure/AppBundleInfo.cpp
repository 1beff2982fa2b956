/*
 * Builds a property-list dictionary with the program's version, build number and update feed. The
 * version and build number are fixed at compile time; a configuration file can replace only the
 * feed.
 */
#include "infrastructure/AppBundleInfo.h"

#include "common/AtomicFile.h"
#include "common/Text.h"

#include <optional>
#include <string>

// Set by the build for this file; the fallbacks keep a bare compile working.
#ifndef OVRA_VERSION
#define OVRA_VERSION "0.0.0"
#endif
#ifndef OVRA_BUILD_NUMBER
#define OVRA_BUILD_NUMBER ""
#endif
#ifndef OVRA_UPDATE_FEED_URL
#define OVRA_UPDATE_FEED_URL ""
#endif

namespace ovra {

namespace {

constexpr const char* kFeedKey = "SUFeedURL";

// Returns nothing when the file cannot be read or lacks the key, but an empty string when the key
// has no value; load() treats the two differently.
std::optional<std::string> feedOf(const std::filesystem::path& configFile) {
    const auto text = readFile(configFile, 64u << 10);
    if (!text) return std::nullopt;
    std::optional<std::string> feed;
    std::size_t pos = 0;
    while (pos < text->size()) {
        // Without a final newline, end becomes the text's size, and pos then passes it and ends
        // the loop.
        const std::size_t end = std::min(text->find('\n', pos), text->size());
        const std::string_view line = trimAscii(std::string_view(*text).substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == '#') continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // The split is at the first "=", so "SUFeedURL = a=b" gives "a=b". A later line with the
        // key replaces an earlier one.
        if (trimAscii(line.substr(0, eq)) == kFeedKey) feed = std::string(trimAscii(line.substr(eq + 1)));
    }
    return feed;
}

PlistValue dictionary(const std::optional<std::string>& feed) {
    PlistDictionary info{{"CFBundleShortVersionString", PlistValue(OVRA_VERSION)}};
    if (*OVRA_BUILD_NUMBER) info.emplace_back("CFBundleVersion", PlistValue(OVRA_BUILD_NUMBER));
    if (feed && !feed->empty()) info.emplace_back(kFeedKey, PlistValue(*feed));
    return PlistValue(std::move(info));
}

} // namespace

PlistValue AppBundleInfo::compiled() { return dictionary(std::string(OVRA_UPDATE_FEED_URL)); }

PlistValue AppBundleInfo::load(const std::filesystem::path& configFile) {
    auto feed = feedOf(configFile);
    // Only a missing key falls back to the compiled feed; a key set to nothing stays empty, and
    // dictionary() then omits it.
    if (!feed) feed = std::string(OVRA_UPDATE_FEED_URL);
    return dictionary(feed);
}

} // namespace ovra
