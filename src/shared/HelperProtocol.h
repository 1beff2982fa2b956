#pragma once
// What the daemon and the app agree on: names, version, socket, and the three operations
// with their replies as JSON messages (carried in frames, see HelperFrame.h).
#include "common/Expected.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ovra {

inline constexpr std::string_view OvraHelperServiceName = "com.ovra.app.helper";
// The systemd units that start the daemon on demand.
inline constexpr std::string_view OvraHelperSocketUnit = "com.ovra.app.helper.socket";
inline constexpr std::string_view OvraHelperServiceUnit = "com.ovra.app.helper.service";
// Created by the socket unit: root-owned folder, socket mode 0660, group "ovra".
inline constexpr std::string_view OvraHelperSocketPath = "/run/com.ovra.app.helper/helper.sock";

// The daemon's answer to a maintenance task it does not know; the app shows it as it is looked up.
inline constexpr const char* OvraHelperUnknownTaskMessage = "未知任务";

struct OvraHelperInfo {
    static constexpr std::string_view version = "0.3.0";
};

// One call. The wire names are the operations' selectors.
struct HelperRequest {
    enum class Operation { runMaintenance, removeProtected, version };
    Operation operation = Operation::version;
    std::string task;               // runMaintenance: a MaintenanceTask raw value
    std::vector<std::string> paths; // removeProtected

    static HelperRequest runMaintenance(std::string task) { return {Operation::runMaintenance, std::move(task), {}}; }
    static HelperRequest removeProtected(std::vector<std::string> paths) {
        return {Operation::removeProtected, {}, std::move(paths)};
    }
    static HelperRequest versionQuery() { return {Operation::version, {}, {}}; }
};

struct RemoveProtectedReply {
    std::int64_t freed = 0;
    std::vector<std::string> failed; // spelled exactly as sent, in request order
};

struct MaintenanceReply {
    bool ok = false;
    std::optional<std::string> message;

    friend bool operator==(const MaintenanceReply&, const MaintenanceReply&) = default;
};

struct VersionReply {
    std::string version;
};

// A request the daemon could not take (malformed or oversized frame, unknown operation).
struct HelperErrorReply {
    std::string error;
};

using HelperReply = std::variant<RemoveProtectedReply, MaintenanceReply, VersionReply, HelperErrorReply>;

struct HelperProtocol {
    static constexpr std::string_view runMaintenanceSelector = "runMaintenance:reply:";
    static constexpr std::string_view removeProtectedSelector = "removeProtectedWithPaths:reply:";
    static constexpr std::string_view versionSelector = "versionWithReply:";
    // Error texts of the daemon's replies that are not the operation's own: the request was
    // not authorised (nothing was done), or the daemon serves too many connections already.
    static constexpr std::string_view refusedError = "refused: not authorized";
    static constexpr std::string_view busyError = "busy: too many connections";
    static constexpr std::string_view tooLargeError = "frame too large";

    // Bounds of a request, checked before anything in it is acted on. The app sends one path
    // per removal (HelperProxy splits longer lists into requests of at most maxRequestPaths);
    // a path is never longer than PATH_MAX bytes, and even escaped throughout as "\\" or
    // "\"" (twice its bytes) a full list fits in maxRequestBytes.
    static constexpr std::size_t maxRequestPaths = 64;
    static constexpr std::size_t maxPathBytes = 4096;
    static constexpr std::size_t maxNameBytes = 256; // a selector or a task
    static constexpr std::uint32_t maxRequestBytes = 4096 + maxRequestPaths * (2 * maxPathBytes + 3);

    // The request as JSON; fails when a text is not valid UTF-8 (JSON carries nothing else).
    static Expected<std::string> encodeRequest(const HelperRequest& request);
    // The request, or the reason it is malformed or out of bounds. Decoded as a stream of
    // events, without building a document: memory stays near the body's own size whatever
    // the body holds.
    static std::variant<HelperRequest, std::string> decodeRequest(std::string_view body);

    static std::string encodeReply(const HelperReply& reply);
    // The reply expected for `operation`, or nothing when the body is not that reply.
    static std::optional<HelperReply> decodeReply(std::string_view body, HelperRequest::Operation operation);
};

} // namespace ovra
