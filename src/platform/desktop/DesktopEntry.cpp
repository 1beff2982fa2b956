/*
 * Reads desktop entry files and answers questions about them: their text in a given locale,
 * whether and where they are shown, and which program they start. The path runs from
 * applicationFolders, which works out where to look, through desktopEntryFiles, which finds the
 * files and their ids, to readDesktopEntry, which parses one; installedDesktopEntries ties these
 * together and lets earlier folders win. Entries keep their values raw, and value() and list()
 * decode the escapes on each read.
 */
#include "platform/desktop/DesktopEntry.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "platform/desktop/IniGroup.h"
#include "platform/desktop/LaunchItemFiles.h"
#include "platform/files/DirectoryWalker.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

namespace ovra {
namespace {

// An unset and an empty variable both take the fallback; parts that are not absolute paths are
// dropped.
std::vector<std::filesystem::path> splitDirs(const char* value, const char* fallback) {
    std::vector<std::filesystem::path> dirs;
    std::stringstream in(value && *value ? value : fallback);
    for (std::string part; std::getline(in, part, ':');)
        if (!part.empty() && part.front() == '/') dirs.emplace_back(part);
    return dirs;
}

// `raw` with its escapes decoded; in a list item "\;" stands for ";" too. A backslash before
// any other character, or at the end, stays as written.
std::string unescaped(std::string_view raw, bool listItem) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        switch (const char next = raw[i + 1]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        case ';':
            if (listItem)
                out += ';';
            else
                out += "\\;";
            break;
        default: out += '\\'; out += next;
        }
        ++i;
    }
    return out;
}

} // namespace

std::string DesktopEntry::value(const std::string& key) const {
    const auto it = keys.find(key);
    return it == keys.end() ? std::string() : unescaped(it->second, false);
}

// Splits the raw text first and decodes each item after, since a decoded "\;" could not be told
// from a separator. "a\;b;c;" gives "a;b" and "c". Empty items are left out, and the loop runs one
// step past the end to catch a last item without a semicolon.
std::vector<std::string> DesktopEntry::list(const std::string& key) const {
    const auto it = keys.find(key);
    std::vector<std::string> items;
    if (it == keys.end()) return items;
    const std::string_view raw = it->second;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= raw.size(); ++i) {
        if (i + 1 < raw.size() && raw[i] == '\\') {
            ++i; // the escaped character never separates; a lone last backslash stays in its item
            continue;
        }
        if (i == raw.size() || raw[i] == ';') {
            if (i > start) items.push_back(unescaped(raw.substr(start, i - start), true));
            start = i + 1;
        }
    }
    return items;
}

// Tries the most specific key first: sr_RS.UTF-8@latin looks for sr_RS@latin, sr_RS, sr@latin and
// sr, then the plain key. An empty translation counts as missing. The C and POSIX locales go
// straight to the plain key.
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

bool namesAny(const std::vector<std::string>& list, const std::vector<std::string>& desktops) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& item) {
        return std::any_of(desktops.begin(), desktops.end(),
                           [&](const std::string& d) { return asciiLower(d) == asciiLower(item); });
    });
}

} // namespace

// NotShowIn is tested first and wins if both lists name the desktop. With no desktops given, an
// entry with OnlyShowIn is not shown, while one with neither list is.
bool DesktopEntry::isShownIn(const std::vector<std::string>& desktops) const {
    if (namesAny(list("NotShowIn"), desktops)) return false;
    const auto only = list("OnlyShowIn");
    return only.empty() || namesAny(only, desktops);
}

// Settings alone is not enough, as an ordinary application may carry it: DesktopSettings must
// stand beside it, in either order. A category such as X-GNOME-Settings-Panel decides by itself.
bool DesktopEntry::isDesktopComponent() const {
    bool settings = false, desktopSettings = false;
    for (const auto& category : list("Categories")) {
        const std::string c = asciiLower(category);
        settings = settings || c == "settings";
        desktopSettings = desktopSettings || c == "desktopsettings";
        // A desktop's own category of its settings dialogs: "X-<desktop>-...Settings...".
        if (c.rfind("x-", 0) == 0 && c.find("settings") != std::string::npos) return true;
    }
    return settings && desktopSettings;
}

// Falls back to TryExec when Exec cannot be split, is empty, or holds nothing after env and its
// assignments. Comparing the file name makes /usr/bin/env count as env too.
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

// Sub-folders become prefixes: kde/viewer.desktop has the id kde-viewer.
std::string desktopFileId(const std::filesystem::path& relative) {
    std::string id;
    for (const auto& part : relative.parent_path()) id += part.string() + "-";
    return id + relative.stem().string();
}

std::vector<DesktopEntryFile> desktopEntryFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    // Folder links are not followed (a link to a parent would never end); a sub-folder that
    // cannot be read is left out and the walk goes on with the others.
    walkDirectory(folder, {.stayOnDevice = false}, [&](const WalkEntry& entry) {
        if (entry.status.isDirectory) return WalkAction::proceed;
        // ".desktop" is 8 characters long, so a file with nothing before the suffix is passed
        // over.
        if (entry.name.size() <= 8 || !entry.name.ends_with(".desktop")) return WalkAction::proceed;
        auto path = entry.path();
        std::error_code ec;
        // A link to an entry counts as the entry; a link to a folder is no entry.
        if (entry.status.isSymlink && std::filesystem::is_directory(path, ec)) return WalkAction::proceed;
        found.push_back(std::move(path));
        return WalkAction::proceed;
    });
    // Two files can share an id: a/b.desktop and a-b.desktop are both a-b. Sorting fixes which
    // comes first whatever order the walk took, and emplace keeps that one, here a/b.desktop. The
    // map then returns the files in id order.
    std::sort(found.begin(), found.end());
    std::map<std::string, std::filesystem::path> byId;
    for (const auto& file : found) byId.emplace(desktopFileId(file.lexically_relative(folder)), file);
    std::vector<DesktopEntryFile> files;
    for (auto& [id, file] : byId) files.push_back({id, std::move(file)});
    return files;
}

std::optional<DesktopEntry> readDesktopEntry(const DesktopEntryFile& file) {
    auto entry = readDesktopEntry(file.file);
    // The overload for a bare path knows just the file's stem; the id with its sub-folder prefixes
    // has to replace it.
    if (entry) entry->id = file.id;
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file) {
    const auto text = readFile(file, 1u << 20);
    if (!text) return std::nullopt;
    auto keys = iniGroup(*text, "Desktop Entry");
    if (!keys) return std::nullopt;
    DesktopEntry entry;
    entry.file = file;
    entry.id = file.stem().string();
    // Stored with the escapes still in place, because list() needs them to tell separators from
    // escaped semicolons.
    for (auto& [key, value] : *keys) entry.keys.emplace(key, sanitizeUtf8(value));
    return entry;
}

std::vector<std::filesystem::path> applicationFolders(const std::filesystem::path& systemRoot) {
    const auto home = homeFolder();
    std::vector<std::filesystem::path> folders;
    const auto dataHome = splitDirs(std::getenv("XDG_DATA_HOME"), "");
    // A relative XDG_DATA_HOME was dropped by splitDirs, so it ends at ~/.local/share like an
    // unset one.
    const std::filesystem::path userData = dataHome.empty() ? home / ".local/share" : dataHome.front();
    folders.push_back(userData / "applications");
    folders.push_back(userData / "flatpak/exports/share/applications");
    // relative_path() strips the leading slash, since joining an absolute path would discard
    // systemRoot. With root /mnt, /usr/share becomes /mnt/usr/share/applications. The user's
    // folders above are not moved below systemRoot.
    for (const auto& dir : splitDirs(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        folders.push_back(systemRoot / (dir / "applications").relative_path());
    folders.push_back(systemRoot / "var/lib/flatpak/exports/share/applications");
    return folders;
}

std::vector<DesktopEntry> installedDesktopEntries(const std::vector<std::filesystem::path>& folders) {
    std::vector<DesktopEntry> entries;
    std::set<std::string> seen;
    for (const auto& folder : folders) {
        for (const auto& file : desktopEntryFiles(folder)) {
            if (seen.count(file.id)) continue;
            auto entry = readDesktopEntry(file);
            // A file that cannot be read or parsed does not claim its id, so a later folder may
            // still supply that application.
            if (!entry) continue;
            seen.insert(file.id); // a hidden entry also hides the same id further down
            if (entry->isShownApplication()) entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

} // namespace ovra
