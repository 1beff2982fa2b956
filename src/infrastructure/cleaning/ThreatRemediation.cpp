/*
 * Stops running systemd user services, given the paths of their unit files. A path must clear the
 * safety engine, when one is set, then the folder test and the name check before its file name
 * reaches systemctl through the injected runner. A stop that fails is not passed on to the caller,
 * and the loop goes on with the next path.
 */
#include "infrastructure/cleaning/ThreatRemediation.h"

#include "common/OvraLog.h"

namespace ovra {

namespace {

std::string joined(const std::vector<std::string>& argv) {
    std::string out;
    for (const auto& a : argv) out += (out.empty() ? "" : " ") + a;
    return out;
}

} // namespace

ThreatRemediation::ThreatRemediation(std::shared_ptr<const SafetyEngine> safety, Runner runner)
    : safety_(std::move(safety)), runner_(std::move(runner)) {}

bool ThreatRemediation::isValidServiceUnitName(std::string_view name) {
    constexpr std::string_view suffix = ".service";
    // The lower bound leaves at least one character before the suffix, so stem.front() below is
    // defined; a bare ".service" fails here.
    if (name.size() > 255 || name.size() <= suffix.size() || !name.ends_with(suffix) || name.front() == '-') return false;
    const auto stem = name.substr(0, name.size() - suffix.size());
    int ats = 0;
    for (const char c : stem) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
                           c == '.' || c == '-' || c == '\\';
        if (c == '@')
            ++ats;
        else if (!plain)
            return false;
    }
    return ats <= 1 && stem.front() != '@';
}

bool ThreatRemediation::run(const std::vector<std::string>& argv) const {
    ChildOptions options;
    options.timeout = std::chrono::seconds(30);
    const auto result = runner_(argv, options);
    if (!result.started) OvraLog::helper().debug("停止失败 %{public}s: %{public}s", {joined(argv), result.error});
    return result.succeeded();
}

void ThreatRemediation::stopUserUnits(const std::vector<std::filesystem::path>& urls) const {
    for (const auto& url : urls) {
        if (safety_ && !safety_->verify(url, DeleteIntent::trash).isAllowed()) continue;
        if (url.string().find("/systemd/user/") == std::string::npos) continue;
        const std::string unit = url.filename().string();
        if (isValidServiceUnitName(unit)) run({"systemctl", "--user", "stop", "--", unit});
    }
}

} // namespace ovra
