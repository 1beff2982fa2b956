/*
 * Answers the access question by actually listing the home folder, and merely logs when asked to
 * open settings.
 */
#include "platform/PermissionsManager.h"

#include "common/OvraLog.h"
#include "common/Paths.h"

#include <cerrno>
#include <dirent.h>

namespace ovra {

PermissionsManager::PermissionsManager() : home_(homeFolder()) {}

bool PermissionsManager::hasFullDiskAccess() const {
    if (home_.empty()) return false;
    DIR* dir = ::opendir(home_.c_str());
    if (!dir) return false;
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    while (::readdir(dir)) {
    }
    const bool listed = errno == 0;
    ::closedir(dir);
    return listed;
}

void PermissionsManager::openFullDiskAccessSettings() const {
    OvraLog::app().info("Full Disk Access needs no grant on this system; nothing to open", {});
}

} // namespace ovra
