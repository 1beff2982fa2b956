#pragma once
// Checks the app's own appcast feed for a newer version. Immutable after construction; several
// checks may run at once.
#include "infrastructure/updates/FeedLocation.h"
#include "infrastructure/updates/UpdateInfo.h"
#include "platform/files/PropertyList.h"
#include "platform/network/HttpFetcher.h"

#include <memory>
#include <optional>
#include <string>

namespace ovra {

class UpdateChecker {
public:
    // Missing feed or version come from the app's bundle information ("SUFeedURL",
    // "CFBundleShortVersionString"); a feed that is not https counts as none.
    UpdateChecker(std::optional<std::string> feedURL, std::optional<std::string> currentVersion,
                  std::shared_ptr<HttpFetcher> session, const PlistValue& bundleInfo = PlistValue(PlistDictionary{}),
                  FeedLocationPolicy policy = {});

    // Blocks; call it off the GUI thread. Never throws.
    UpdateCheckResult checkNow() const;

    static bool isVersionNewerThan(const std::string& a, const std::string& b);

    const std::optional<std::string>& feedURL() const { return feedURL_; }
    const std::string& currentVersion() const { return currentVersion_; }

private:
    std::optional<std::string> feedURL_;
    std::string currentVersion_;
    std::shared_ptr<HttpFetcher> session_;
};

// The session update checks share: https fetches with a time-out and a 2 MiB body cap.
std::shared_ptr<HttpFetcher> makeFeedSession();

} // namespace ovra
