/*
 * Scans the volumes in order and lets the first internal one decide the name; external volumes
 * before it are passed over and later ones are never looked at.
 */
#include "infrastructure/hardware/SystemDiskName.h"

#include "infrastructure/hardware/HardwareProfileService.h"

#include <algorithm>

namespace ovra {

bool SystemDiskName::isKey(std::string_view name) { return std::find(keys.begin(), keys.end(), name) != keys.end(); }

std::string SystemDiskName::of(const std::vector<StorageHealth>& volumes) {
    for (const auto& v : volumes) {
        if (!v.isInternal) continue;
        if (v.model.empty()) return v.name;
        // Leaves the loop for the shared fallback below, so a kind key such as hardDisk is never
        // returned as a model.
        if (isKey(v.model)) break;
        return v.model;
    }
    return std::string(systemDisk);
}

} // namespace ovra
