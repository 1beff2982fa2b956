/*
 * Builds the app's own information dictionary from values set at compile time and from a
 * configuration file. Both public functions end in dictionary(), which leaves out empty entries,
 * so a reader recognises an unset feed or site by its missing key. load() first reads the file
 * into optionals and takes the compiled-in value only for a key the file does not have.
 */
#include "infrastructure/updates/AppBundleInfo.h"

#include "common/KeyValueFile.h"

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
#ifndef OVRA_WEBSITE_URL
#define OVRA_WEBSITE_URL ""
#endif

namespace ovra {

namespace {

constexpr const char* kFeedKey = "SUFeedURL";

struct Settings {
    std::optional<std::string> feed, website;
};

Settings settingsOf(const std::filesystem::path& configFile) {
    const auto pairs = readKeyValueFile(configFile, 64u << 10);
    if (!pairs) return {};
    const auto value = [&](const char* key) -> std::optional<std::string> {
        const auto found = pairs->find(key);
        if (found == pairs->end()) return std::nullopt;
        return found->second;
    };
    return {value(kFeedKey), value(AppBundleInfo::websiteKey)};
}

PlistValue dictionary(const std::optional<std::string>& feed, const std::optional<std::string>& website) {
    PlistDictionary info{{"CFBundleShortVersionString", PlistValue(OVRA_VERSION)}};
    // The macro is a string literal, so this tests its first character; an empty literal leaves
    // the key out.
    if (*OVRA_BUILD_NUMBER) info.emplace_back("CFBundleVersion", PlistValue(OVRA_BUILD_NUMBER));
    if (feed && !feed->empty()) info.emplace_back(kFeedKey, PlistValue(*feed));
    if (website && !website->empty()) info.emplace_back(AppBundleInfo::websiteKey, PlistValue(*website));
    return PlistValue(std::move(info));
}

} // namespace

PlistValue AppBundleInfo::compiled() { return dictionary(std::string(OVRA_UPDATE_FEED_URL), std::string(OVRA_WEBSITE_URL)); }

PlistValue AppBundleInfo::load(const std::filesystem::path& configFile) {
    Settings settings = settingsOf(configFile);
    // Tests for absence, not emptiness: a key given with an empty value stays an empty string,
    // which dictionary() then drops, so the file can switch the compiled-in feed off.
    if (!settings.feed) settings.feed = std::string(OVRA_UPDATE_FEED_URL);
    if (!settings.website) settings.website = std::string(OVRA_WEBSITE_URL);
    return dictionary(settings.feed, settings.website);
}

} // namespace ovra
