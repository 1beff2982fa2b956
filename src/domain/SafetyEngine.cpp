/*
 * Default answers for engines that supply only verify(). The walked checks form a chain: the text
 * form builds a path and calls verifyWalked(), which ignores the folder resolver and calls
 * verify(), so overriding one step also changes the steps that lead to it.
 */
#include "domain/SafetyEngine.h"

#include "common/Paths.h"

namespace ovra {

std::optional<std::filesystem::path> SafetyEngine::judgedLocation(const std::filesystem::path& url) const {
    // An inexact path yields nothing instead of a corrected path, so the location judged never
    // differs from the one passed in.
    if (!isExactPath(url)) return std::nullopt;
    return url;
}

std::optional<std::string> SafetyEngine::originDenyReason(const std::filesystem::path& location, ItemOrigin origin) const {
    (void)location;
    (void)origin;
    return std::nullopt;
}

SafetyVerdict SafetyEngine::verifyWalked(const std::filesystem::path& url, DeleteIntent intent, FolderResolver& folders) const {
    (void)folders;
    return verify(url, intent);
}

SafetyVerdict SafetyEngine::verifyWalkedText(std::string_view location, DeleteIntent intent, FolderResolver& folders) const {
    return verifyWalked(std::filesystem::path(location), intent, folders);
}

bool SafetyEngine::isInContentFolderWalked(const std::filesystem::path& location, FolderResolver& folders) const {
    (void)folders;
    return isInContentFolder(location);
}

bool SafetyEngine::isInContentFolder(const std::filesystem::path& location) const {
    (void)location;
    return false;
}

} // namespace ovra
