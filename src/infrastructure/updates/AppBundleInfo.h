#pragma once
// The app's own information dictionary, in place of the bundle information a packaged app
// carries: the program's version and the feed its own updates are published on. The version
// is the build's; the feed is a deployment setting, compiled in (-DOVRA_UPDATE_FEED_URL=...) and
// replaced by the "SUFeedURL" key of the system configuration file (an empty value: no feed).
// The maker's site, whose pages the about card links, is one too ("OvraWebsiteURL",
// -DOVRA_WEBSITE_URL=...).
#include "platform/files/PropertyList.h"

#include <filesystem>

namespace ovra {

struct AppBundleInfo {
    static constexpr const char* systemConfigurationFile = "/etc/ovra/app.conf";

    static constexpr const char* websiteKey = "OvraWebsiteURL";

    // "CFBundleShortVersionString" and, when the build names them, "CFBundleVersion",
    // "SUFeedURL" and "OvraWebsiteURL".
    static PlistValue compiled();
    // The compiled-in dictionary with the feed and the site of `configFile` ("SUFeedURL =
    // https://..."; "#" starts a comment). A missing or unreadable file changes nothing.
    static PlistValue load(const std::filesystem::path& configFile = systemConfigurationFile);
};

} // namespace ovra
