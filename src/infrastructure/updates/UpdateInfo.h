#pragma once
// One published version read from an appcast feed, and the answer of an update check.
#include <optional>
#include <string>

namespace ovra {

struct UpdateInfo {
    std::string version; // never empty
    std::string downloadURL;
    std::optional<std::string> releaseNotesURL;
    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

struct UpdateCheckResult {
    enum class Kind { available, upToDate, failed };
    Kind kind = Kind::upToDate;
    UpdateInfo info;     // available only
    std::string message; // failed only: why no decision could be made

    static UpdateCheckResult available(UpdateInfo info) { return {Kind::available, std::move(info), {}}; }
    static UpdateCheckResult upToDate() { return {Kind::upToDate, {}, {}}; }
    static UpdateCheckResult failed(std::string message) { return {Kind::failed, {}, std::move(message)}; }
    friend bool operator==(const UpdateCheckResult&, const UpdateCheckResult&) = default;
};

} // namespace ovra
