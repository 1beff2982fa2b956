/*
 * Downloads an appcast feed, parses it and compares its version with the current one; a missing
 * feed, a transfer error, a status outside 200 to 299 or an unreadable body becomes a failed
 * result with a message. The constructor settles the feed address and current version once, and
 * checkNow only reads them, so an address refused there surfaces later as an unconfigured feed.
 * Versions are compared as lists of numbers, not as text.
 */
#include "infrastructure/updates/UpdateChecker.h"

#include "common/OvraLog.h"
#include "design/locale/Localization.h"
#include "infrastructure/updates/AppcastParser.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace ovra {
namespace {

// Splits at dots and drops empty pieces, while a piece that is no integer or overflows counts as
// 0: "1..2" gives {1, 2} and "1.2b.3" gives {1, 0, 3}.
std::vector<std::int64_t> versionPieces(const std::string& text) {
    std::vector<std::int64_t> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view piece(text.data() + start, dot - start);
        if (!piece.empty()) {
            std::string_view digits = piece;
            bool negative = false;
            // std::from_chars accepts a minus but no plus, so the sign is taken off here and only
            // a minus is put back.
            if (digits.front() == '+' || digits.front() == '-') {
                negative = digits.front() == '-';
                digits.remove_prefix(1);
            }
            std::int64_t value = 0;
            bool valid = !digits.empty();
            for (char c : digits) valid = valid && c >= '0' && c <= '9';
            if (valid) {
                // Parse with the sign so the most negative value stays in range.
                const std::string signedText = (negative ? "-" : "") + std::string(digits);
                const auto [end, ec] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
                if (ec != std::errc() || end != signedText.data() + signedText.size()) value = 0;
            }
            pieces.push_back(valid ? value : 0);
        }
        start = dot + 1;
    }
    return pieces;
}

std::optional<std::string> bundleText(const PlistValue& info, std::string_view key) {
    const PlistValue* value = info.find(key);
    if (!value || !value->string()) return std::nullopt;
    return *value->string();
}

} // namespace

// The shorter list is padded with zeros, so "1.2" and "1.2.0" are equal and neither is newer,
// while "1.10" is newer than "1.9" because 10 > 9.
bool UpdateChecker::isVersionNewerThan(const std::string& a, const std::string& b) {
    const auto x = versionPieces(a);
    const auto y = versionPieces(b);
    for (std::size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::int64_t xi = i < x.size() ? x[i] : 0;
        const std::int64_t yi = i < y.size() ? y[i] : 0;
        if (xi != yi) return xi > yi;
    }
    return false;
}

UpdateChecker::UpdateChecker(std::optional<std::string> feedURL, std::optional<std::string> currentVersion,
                             std::shared_ptr<HttpFetcher> session, const PlistValue& bundleInfo, FeedLocationPolicy policy)
    : session_(session ? std::move(session) : makeFeedSession()) {
    // The bundle is asked only when no feed was passed; a passed feed that the policy refuses does
    // not fall back to it.
    if (!feedURL) feedURL = bundleText(bundleInfo, "SUFeedURL");
    if (feedURL) feedURL_ = acceptedLocation(*feedURL, policy);
    currentVersion_ = currentVersion ? *currentVersion : bundleText(bundleInfo, "CFBundleShortVersionString").value_or("0.0.0");
}

UpdateCheckResult UpdateChecker::checkNow() const {
    if (!feedURL_) return UpdateCheckResult::failed("未配置更新源");
    const HttpFetchResult response = session_->get(*feedURL_);
    if (!response.transferred) {
        OvraLog::update().error("检查更新失败：%{public}s", {response.error});
        return UpdateCheckResult::failed(response.error);
    }
    if (response.status < 200 || response.status > 299)
        return UpdateCheckResult::failed(oLocF("更新源返回 HTTP %d", {response.status}));
    const auto info = AppcastParser().parse(response.body);
    if (!info) return UpdateCheckResult::failed("无法解析更新信息");
    if (isVersionNewerThan(info->version, currentVersion_)) return UpdateCheckResult::available(*info);
    return UpdateCheckResult::upToDate();
}

std::shared_ptr<HttpFetcher> makeFeedSession() {
    return std::make_shared<QtHttpFetcher>(std::chrono::seconds(20), std::size_t{2} << 20);
}

} // namespace ovra
