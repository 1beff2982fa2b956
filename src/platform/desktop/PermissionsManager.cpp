#include "platform/desktop/PermissionsManager.h"

#include "common/OvraLog.h"
#include "common/Paths.h"
#include "platform/files/DirectoryWalker.h"

namespace ovra {

PermissionsManager::PermissionsManager() : home_(homeFolder()) {}

bool PermissionsManager::hasFullDiskAccess() const {
    if (home_.empty()) return false;
    std::error_code error;
    listDirectory(home_, error);
    return !error;
}

void PermissionsManager::openFullDiskAccessSettings() const {
    OvraLog::app().info("Full Disk Access needs no grant on this system; nothing to open", {});
}

} // namespace ovra
