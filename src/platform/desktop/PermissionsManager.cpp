/*
 * Tests access by listing the home folder and looking only at the error code, and passes the same
 * folder to a replaceable callback to show it.
 */
#include "platform/desktop/PermissionsManager.h"

#include "common/Paths.h"
#include "platform/desktop/FileManagerReveal.h"
#include "platform/files/DirectoryWalker.h"

namespace ovra {

PermissionsManager::PermissionsManager() : PermissionsManager(homeFolder()) {}

PermissionsManager::PermissionsManager(std::filesystem::path home, Reveal reveal)
    : home_(std::move(home)), reveal_(std::move(reveal)) {
    // Set here so that openFullDiskAccessSettings() can call reveal_ unchecked: calling an empty
    // std::function throws.
    if (!reveal_) reveal_ = [](const std::filesystem::path& item) { revealInFileManager(item); };
}

bool PermissionsManager::hasFullDiskAccess() const {
    if (home_.empty()) return false;
    std::error_code error;
    listDirectory(home_, error);
    return !error;
}

void PermissionsManager::openFullDiskAccessSettings() const {
    // Without a home folder there is nothing to show.
    if (!home_.empty()) reveal_(home_);
}

} // namespace ovra
