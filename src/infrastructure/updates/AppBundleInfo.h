#pragma once
// The app's own information dictionary, in place of the bundle information a packaged app
// carries: the program's version and the feed its own updates are published on. The version
// is the build's; the feed is a deployment setting, compiled in (-DOVRA_UPDATE_FEED_URL=...) and
// replaced by the "SUFeedURL" key of the system configuration file (an empty value: no feed).
#include "platform/files/PropertyList.h"

#include <filesystem>

namespace ovra {

struct AppBundleInfo {
    static constexpr const char* systemConfigurationFile = "/etc/ovra/app.conf";

    // "CFBundleShortVersionString" and, when the build names them, "CFBundleVersion" and
    // "SUFeedURL".
    static PlistValue compiled();
    // The compiled-in dictionary with the feed of `configFile` ("SUFeedURL = https://...";
    // "#" starts a comment). A missing or unreadable file changes nothing.
    static PlistValue load(const std::filesystem::path& configFile = systemConfigurationFile);
};

} // namespace ovra
