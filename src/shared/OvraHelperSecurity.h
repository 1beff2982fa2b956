#pragma once
// The daemon's two defences that do not depend on the path rules: who may talk to it, and
// under which few folders it may ever delete anything.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace ovra {

struct OvraHelperSecurity {
    static constexpr std::string_view mainAppBundleID = "com.ovra.app";

    // The folders under which the daemon may remove, tried in this order.
    static const std::vector<std::string>& deletableRoots();
    // True when `path` equals a root or begins with a root followed by "/". On the text as
    // given: case-sensitive, no standardization, no link resolution.
    static bool isUnderDeletableRoot(std::string_view path);
    static bool isUnderRoot(std::string_view path, std::string_view root);

    // The client requirement: the one executable allowed to talk to the daemon, written by
    // the install script into a root-owned file. Absent or untrustworthy = nobody is allowed.
    static constexpr std::string_view clientRequirementFile = "/etc/ovra/helper-client";
    // Reads the requirement file; the answer is the app path only when the file and the
    // executable it names are owned by root and writable by nobody else (see
    // isTrustedRootOwned), and the path is absolute and standardized.
    static std::optional<std::filesystem::path>
    clientRequirement(const std::filesystem::path& file = std::filesystem::path(clientRequirementFile), uid_t owner = 0);
    // `path` and every folder above it are owned by `owner` (or root) and not writable by
    // group or others (sticky folders aside), so no other user can swap what it names.
    static bool isTrustedRootOwned(const std::filesystem::path& path, uid_t owner = 0);
    // The accept decision: a configured requirement that equals the peer's executable.
    static bool isClientAllowed(const std::optional<std::filesystem::path>& requirement,
                                const std::filesystem::path& peerExecutable);
};

} // namespace ovra
