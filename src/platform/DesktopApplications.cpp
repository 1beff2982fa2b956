/*
 * Finds desktop entries by identifier in an ordered list of folders and reads their untranslated
 * name. The first folder holding a match wins, which is why the default list puts the user's data
 * folder ahead of the system ones. displayName joins the two steps: entryFor picks the file and
 * readName parses it.
 */
#include "platform/DesktopApplications.h"

#include "common/Paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ovra {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A desktop file id may not name a path: no separators, nothing that walks up.
bool plausibleIdentifier(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

} // namespace

std::vector<std::filesystem::path> DesktopApplications::defaultFolders() {
    std::vector<std::filesystem::path> out;
    const auto home = homeFolder();
    std::string dataHome = env("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an unset one, and relative entries of XDG_DATA_DIRS
    // are skipped below, so no search folder from these variables depends on the working
    // directory.
    const std::filesystem::path userData = dataHome.empty() || dataHome.front() != '/'
                                               ? home / ".local/share"
                                               : std::filesystem::path(dataHome);
    out.push_back(userData / "applications");
    out.push_back(userData / "flatpak/exports/share/applications");
    std::string dirs = env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::stringstream ss(dirs);
    for (std::string d; std::getline(ss, d, ':');)
        if (!d.empty() && d.front() == '/') out.push_back(std::filesystem::path(d) / "applications");
    out.push_back("/var/lib/flatpak/exports/share/applications");
    return out;
}

DesktopApplications::DesktopApplications(std::vector<std::filesystem::path> folders)
    : folders_(std::move(folders)) {}

std::optional<std::filesystem::path> DesktopApplications::entryFor(const std::string& identifier) const {
    if (!plausibleIdentifier(identifier)) return std::nullopt;
    for (const auto& folder : folders_) {
        auto file = folder / (identifier + ".desktop");
        // With the error_code overload, a missing or unreadable folder counts as no match and the
        // search goes on instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return std::nullopt;
}

std::optional<std::string> DesktopApplications::displayName(const std::string& identifier) const {
    auto file = entryFor(identifier);
    return file ? readName(*file) : std::nullopt;
}

std::optional<std::string> DesktopApplications::readName(const std::filesystem::path& desktopFile) {
    std::ifstream in(desktopFile);
    if (!in) return std::nullopt;
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            // The next group header ends the search, so the Name of an action group is not
            // mistaken for the application's.
            if (inMain) break;
            inMain = line == "[Desktop Entry]";
            continue;
        }
        // This prefix test also lets "Name[de]=" through; the exact key comparison below drops it,
        // after trimming blanks so that "Name = Files" still yields "Files".
        if (!inMain || line.rfind("Name", 0) != 0) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key != "Name") continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        // An empty value does not end the search; a later Name line in the group may still supply
        // one.
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

} // namespace ovra
