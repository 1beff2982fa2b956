#pragma once
// Finds installed apps that publish an appcast feed and checks all their feeds at once.
#include "infrastructure/system/UninstallerService.h"
#include "infrastructure/updates/FeedLocation.h"
#include "platform/network/HttpFetcher.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct AppUpdateCandidate {
    std::string name;
    std::string bundleID; // identity
    std::filesystem::path url;
    std::string currentVersion;
    std::optional<std::string> feedURL;
    std::optional<std::string> latestVersion;
    std::optional<std::string> downloadURL;

    bool hasUpdate() const { return latestVersion.has_value(); }
    friend bool operator==(const AppUpdateCandidate&, const AppUpdateCandidate&) = default;
};

class AppUpdateService {
public:
    // (done, total); called from a worker thread.
    using Progress = std::function<void(int, int)>;

    AppUpdateService(std::shared_ptr<const UninstallerService> uninstaller, std::shared_ptr<HttpFetcher> session,
                     FeedLocationPolicy policy = {});

    // Opens every installed app's bundle information: call it off the main thread.
    std::vector<AppUpdateCandidate> candidates() const;
    // The candidates with a newer version, by name; failed checks are left out silently.
    // Blocks; call it off the GUI thread.
    std::vector<AppUpdateCandidate> checkForUpdatesNow(const std::vector<AppUpdateCandidate>& candidates,
                                                       const Progress& progress) const;

    static std::optional<AppUpdateCandidate> check(const AppUpdateCandidate& candidate, HttpFetcher& session);

private:
    std::shared_ptr<const UninstallerService> uninstaller_;
    std::shared_ptr<HttpFetcher> session_;
    FeedLocationPolicy policy_;
};

} // namespace ovra
