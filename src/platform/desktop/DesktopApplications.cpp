/*
 * Finds an application's desktop file by trying the identifier in each folder in turn, and reads
 * its name from the first match.
 */
#include "platform/desktop/DesktopApplications.h"

#include "platform/desktop/DesktopEntry.h"

namespace ovra {

namespace {

// A desktop file id may not name a path: no separators, nothing that walks up.
bool plausibleIdentifier(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos && id.find('\0') == std::string::npos;
}

} // namespace

std::vector<std::filesystem::path> DesktopApplications::defaultFolders() { return applicationFolders(); }

DesktopApplications::DesktopApplications(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}

std::optional<std::filesystem::path> DesktopApplications::entryFor(const std::string& identifier) const {
    if (!plausibleIdentifier(identifier)) return std::nullopt;
    for (const auto& folder : folders_) {
        auto file = folder / (identifier + ".desktop");
        std::error_code ec;
        // The error_code overload reports a missing or unreadable path as false instead of
        // throwing, so the search moves on to the next folder.
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopApplications::displayName(const std::string& identifier) const {
    // The first file found decides: if it has no usable name, later folders are not tried.
    auto file = entryFor(identifier);
    return file ? readName(*file) : std::nullopt;
}

std::optional<std::string> DesktopApplications::readName(const std::filesystem::path& desktopFile) {
    const auto entry = readDesktopEntry(desktopFile);
    if (!entry) return std::nullopt;
    // value() gives an empty string for a missing key, so a missing and an empty Name both end as
    // nullopt.
    auto name = entry->value("Name");
    if (name.empty()) return std::nullopt;
    return name;
}

} // namespace ovra
