/*
 * Lists the installed non-system apps that name an acceptable update feed, then asks those feeds
 * which apps have a newer version. candidates() fills in the current version and the feed and
 * leaves the latest version empty. checkForUpdatesNow() runs check() for the candidates in
 * parallel over one shared session, keeps the results that carry a latest version and sorts them
 * by name.
 */
#include "infrastructure/updates/AppUpdateService.h"

#include "common/WindowedWork.h"
#include "infrastructure/updates/AppcastParser.h"
#include "infrastructure/updates/UpdateChecker.h"
#include "platform/desktop/DesktopEntry.h"

#include <QCollator>

#include <algorithm>

namespace ovra {
namespace {

// One null result covers both a missing key and a value that has no string. Use the pointer only
// while `info` lives.
const std::string* text(const PlistValue& info, std::string_view key) {
    const PlistValue* value = info.find(key);
    return value ? value->string() : nullptr;
}

} // namespace

// A null session is replaced by one from makeFeedSession(). The uninstaller has no such fallback
// and must not be null, since candidates() dereferences it without a test.
AppUpdateService::AppUpdateService(std::shared_ptr<const UninstallerService> uninstaller, std::shared_ptr<HttpFetcher> session,
                                   FeedLocationPolicy policy)
    : uninstaller_(std::move(uninstaller)), session_(session ? std::move(session) : makeFeedSession()), policy_(policy) {}

std::vector<AppUpdateCandidate> AppUpdateService::candidates() const {
    std::vector<AppUpdateCandidate> result;
    for (const auto& app : uninstaller_->listApps()) {
        if (app.isSystem()) continue; // the distribution's package manager updates those
        if (app.url.extension() == ".desktop") {
            // A desktop launcher names its feed with its own key; its "Version" key is the
            // version of the file format, not of the app.
            const auto entry = readDesktopEntry(app.url);
            if (!entry) continue;
            const auto feed = acceptedLocation(entry->value("X-Ovra-AppcastURL"), policy_);
            if (!feed) continue;
            std::string version = entry->value("X-Ovra-Version");
            if (version.empty()) version = entry->value("X-AppImage-Version");
            // An app without a version is still listed; check() then compares the feed's version
            // with this dash.
            if (version.empty()) version = "—";
            result.push_back({app.name, app.bundleID, app.url, version, feed, std::nullopt, std::nullopt});
            continue;
        }
        const auto info = UninstallerService::bundleInfo(app.url);
        if (!info) continue;
        std::string version = "—";
        if (const auto* v = text(*info, "CFBundleShortVersionString"))
            version = *v;
        else if (const auto* v2 = text(*info, "CFBundleVersion"))
            version = *v2;
        const auto* feedText = text(*info, "SUFeedURL");
        const auto feed = feedText ? acceptedLocation(*feedText, policy_) : std::nullopt;
        if (!feed) continue;
        result.push_back({app.name, app.bundleID, app.url, version, feed, std::nullopt, std::nullopt});
    }
    return result;
}

std::optional<AppUpdateCandidate> AppUpdateService::check(const AppUpdateCandidate& candidate, HttpFetcher& session) {
    if (!candidate.feedURL) return std::nullopt;
    const HttpFetchResult response = session.get(*candidate.feedURL);
    if (!response.transferred) return std::nullopt;
    // No status test: an error page fails in the reader, a readable feed is used as it is.
    const auto info = AppcastParser().parse(response.body);
    if (!info) return std::nullopt;
    // An empty result means the check failed, the candidate as it came in means nothing newer was
    // found, and a copy with latestVersion means an update. The caller looks at latestVersion, so
    // pass candidates in which it is still empty, as candidates() builds them.
    if (!UpdateChecker::isVersionNewerThan(info->version, candidate.currentVersion)) return candidate;
    AppUpdateCandidate updated = candidate;
    updated.latestVersion = info->version;
    updated.downloadURL = info->downloadURL;
    return updated;
}

std::vector<AppUpdateCandidate> AppUpdateService::checkForUpdatesNow(const std::vector<AppUpdateCandidate>& candidates,
                                                                     const Progress& progress) const {
    const int total = static_cast<int>(candidates.size());
    std::vector<AppUpdateCandidate> kept;
    int done = 0;
    // Every feed is requested at once; each check blocks its own thread on the network.
    runWindowed(
        candidates.size(), candidates.size(), [&](std::size_t i) { return check(candidates[i], *session_); },
        [&](std::size_t, std::optional<AppUpdateCandidate> result) {
            // Failed checks count too, so `done` reaches `total` with the last result. Neither
            // `done` nor `kept` is locked here, so this callback must not run on two threads at
            // once.
            if (progress) progress(++done, total);
            if (result && result->latestVersion) kept.push_back(std::move(*result));
        });

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable, so names that compare equal, such as two that differ only in case, keep the order in
    // which they entered `kept`.
    std::stable_sort(kept.begin(), kept.end(), [&](const AppUpdateCandidate& a, const AppUpdateCandidate& b) {
        return collator.compare(QString::fromStdString(a.name), QString::fromStdString(b.name)) < 0;
    });
    return kept;
}

} // namespace ovra
