#include "platform/desktop/DesktopEntry.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/desktop/IniGroup.h"
#include "platform/desktop/LaunchItemFiles.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

namespace ovra {
namespace {

std::vector<std::filesystem::path> splitDirs(const char* value, const char* fallback) {
    std::vector<std::filesystem::path> dirs;
    std::stringstream in(value && *value ? value : fallback);
    for (std::string part; std::getline(in, part, ':');)
        if (!part.empty() && part.front() == '/') dirs.emplace_back(part);
    return dirs;
}

} // namespace

std::string DesktopEntry::value(const std::string& key) const {
    const auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
}

bool DesktopEntry::isShownApplication() const {
    return value("Type") == "Application" && !flag("NoDisplay") && !flag("Hidden") && !value("Exec").empty();
}

std::string DesktopEntry::program() const {
    const auto words = splitCommandLine(value("Exec"));
    if (words && !words->empty()) {
        std::size_t i = 0;
        // "env A=b prog" starts prog.
        if (std::filesystem::path((*words)[0]).filename() == "env") {
            i = 1;
            while (i < words->size() && (*words)[i].find('=') != std::string::npos) ++i;
        }
        if (i < words->size()) return (*words)[i];
    }
    return value("TryExec");
}

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file) {
    const auto text = readFile(file, 1u << 20);
    if (!text) return std::nullopt;
    auto keys = iniGroup(*text, "Desktop Entry");
    if (!keys) return std::nullopt;
    DesktopEntry entry;
    entry.file = file;
    entry.id = file.stem().string();
    for (auto& [key, value] : *keys)
        if (key.find('[') == std::string::npos) entry.keys.emplace(key, sanitizeUtf8(value));
    return entry;
}

std::vector<std::filesystem::path> applicationFolders(const std::filesystem::path& systemRoot) {
    const auto home = homeFolder();
    std::vector<std::filesystem::path> folders;
    const auto dataHome = splitDirs(std::getenv("XDG_DATA_HOME"), "");
    const std::filesystem::path userData = dataHome.empty() ? home / ".local/share" : dataHome.front();
    folders.push_back(userData / "applications");
    folders.push_back(userData / "flatpak/exports/share/applications");
    for (const auto& dir : splitDirs(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        folders.push_back(systemRoot / (dir / "applications").relative_path());
    folders.push_back(systemRoot / "var/lib/flatpak/exports/share/applications");
    return folders;
}

std::vector<DesktopEntry> installedDesktopEntries(const std::vector<std::filesystem::path>& folders) {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".desktop") files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            if (seen.count(file.stem().string())) continue;
            auto entry = readDesktopEntry(file);
            if (!entry) continue;
            seen.insert(entry->id); // a hidden entry also hides the same id further down
            if (entry->isShownApplication()) entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

} // namespace ovra
