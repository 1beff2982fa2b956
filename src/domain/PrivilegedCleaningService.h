#pragma once
#include "domain/PrivilegedRemovalReport.h"

#include <filesystem>
#include <vector>

namespace ovra {

// Removal with administrator rights through the privileged daemon. Never fails and always
// returns, also when the daemon is missing or silent: every location not removed is listed in
// the report's failures. Blocks the calling (worker) thread while it waits.
class PrivilegedCleaningService {
public:
    virtual ~PrivilegedCleaningService() = default;
    virtual PrivilegedRemovalReport removeProtected(const std::vector<std::filesystem::path>& urls) = 0;
};

} // namespace ovra
