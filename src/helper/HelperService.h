#pragma once
// The daemon's three operations. Every path is checked again here (absolute, standardized,
// under a deletable root, allowed by the path rules) and removed through the link-proof
// walk. Holds no mutable state: calls from several connections may run at the same time.
#include "common/OvraLog.h"
#include "helper/MaintenanceCommands.h"
#include "helper/RefusalLog.h"
#include "shared/HelperFileRemover.h"
#include "shared/HelperProtocol.h"
#include "shared/OvraSafetyRules.h"

#include <string>
#include <vector>

namespace ovra {

// Who asked, and where a removal request that removed nothing is counted: the first of an
// interval is logged in full, the others summarised as refused connections are, so that a flood
// of them never pushes the removal records out of the capped log. Without `refusals` every
// request is logged in full.
struct HelperRequestOrigin {
    std::string peer; // "uid 1000 /usr/bin/x"
    RefusalLog* refusals = nullptr;
};

class HelperService {
public:
    // Production: the shared deletable roots and the Linux command table.
    HelperService();
    HelperService(std::vector<std::string> deletableRoots, MaintenanceCommandTable commands);

    RemoveProtectedReply removeProtected(const std::vector<std::string>& paths, const HelperRequestOrigin& origin = {}) const;
    MaintenanceReply runMaintenance(const std::string& rawTask) const;
    std::string version() const { return std::string(OvraHelperInfo::version); }
    HelperReply handle(const HelperRequest& request, const HelperRequestOrigin& origin = {}) const;

    // Bytes a path occupies, measured through the same no-follow walk that removes it.
    std::int64_t allocatedSize(const std::string& path) const { return remover_.allocatedSize(path); }

    static const Logger& log();
    // A removal request is logged as one summary line, after a line for each of its first
    // refusals (at most this many) with the reason.
    static constexpr std::size_t firstRefusalsLogged = 8;

private:
    OvraSafetyRules safety_;
    HelperFileRemover remover_;
    MaintenanceCommandTable commands_;
};

} // namespace ovra
