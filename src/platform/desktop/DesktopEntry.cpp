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

std::string DesktopEntry::localizedValue(const std::string& key, std::string_view locale) const {
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding plays no part.
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    std::string_view lang = locale, country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        lang = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    std::vector<std::string> tried;
    if (!lang.empty() && lang != "C" && lang != "POSIX") {
        const std::string l(lang), c = country.empty() ? std::string() : "_" + std::string(country),
                                   m = modifier.empty() ? std::string() : "@" + std::string(modifier);
        if (!c.empty() && !m.empty()) tried.push_back(l + c + m);
        if (!c.empty()) tried.push_back(l + c);
        if (!m.empty()) tried.push_back(l + m);
        tried.push_back(l);
    }
    for (const auto& name : tried)
        if (auto found = value(key + "[" + name + "]"); !found.empty()) return found;
    return value(key);
}

bool DesktopEntry::isShownApplication() const {
    return value("Type") == "Application" && !flag("NoDisplay") && !flag("Hidden") && !value("Exec").empty();
}

namespace {

// The items of a ";"-separated list value, empty ones dropped.
std::vector<std::string> listItems(const std::string& value) {
    std::vector<std::string> items;
    std::stringstream in(value);
    for (std::string item; std::getline(in, item, ';');)
        if (!item.empty()) items.push_back(item);
    return items;
}

bool namesAny(const std::vector<std::string>& list, const std::vector<std::string>& desktops) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) {
        return std::any_of(desktops.begin(), desktops.end(),
                           [&](const std::string& d) { return asciiLower(d) == asciiLower(item); });
    });
}

} // namespace

bool DesktopEntry::isShownIn(const std::vector<std::string>& desktops) const {
    if (namesAny(listItems(value("NotShowIn")), desktops)) return false;
    const auto only = listItems(value("OnlyShowIn"));
    return only.empty() || namesAny(only, desktops);
}

bool DesktopEntry::isDesktopComponent() const {
    bool settings = false, desktopSettings = false;
    for (const auto& category : listItems(value("Categories"))) {
        const std::string c = asciiLower(category);
        settings = settings || c == "settings";
        desktopSettings = desktopSettings || c == "desktopsettings";
        // A desktop's own category of its settings dialogs: "X-<desktop>-...Settings...".
        if (c.rfind("x-", 0) == 0 && c.find("settings") != std::string::npos) return true;
    }
    return settings && desktopSettings;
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
    for (auto& [key, value] : *keys) entry.keys.emplace(key, sanitizeUtf8(value));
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
