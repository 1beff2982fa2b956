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

namespace ovra {

namespace {

constexpr const char* kFeedKey = "SUFeedURL";

std::optional<std::string> feedOf(const std::filesystem::path& configFile) {
    const auto pairs = readKeyValueFile(configFile, 64u << 10);
    if (!pairs) return std::nullopt;
    const auto found = pairs->find(kFeedKey);
    if (found == pairs->end()) return std::nullopt;
    return found->second;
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
    if (!feed) feed = std::string(OVRA_UPDATE_FEED_URL);
    return dictionary(feed);
}

} // namespace ovra
