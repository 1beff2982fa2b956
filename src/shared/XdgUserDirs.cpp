/*
 * Reads the user's folders from the text of user-dirs.dirs and works out the base folders for
 * configuration, cache and data. eachFolder is the single parser: it filters and unquotes each
 * line and hands the accepted folders to a callback, with which the parse and named functions
 * collect or select. The functions that take a home find the file through configHomeFor, while
 * read is given the configuration folder directly. folderFor adds a default name on top, so a
 * known folder has an answer even without the file.
 */
#include "shared/XdgUserDirs.h"

#include "common/AtomicFile.h"
#include "common/LogText.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <algorithm>
#include <cstdlib>

namespace ovra {

namespace {

// Calls `found(name, folder)` for each accepted XDG_<NAME>_DIR line, in file order.
template <class Found>
void eachFolder(std::string_view text, const std::filesystem::path& home, Found&& found) {
    const auto standardHome = standardized(home);
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = trimAscii(text.substr(0, nl));
        // Moves on before any check can skip the line, so each continue still makes progress;
        // without a final newline the rest becomes empty and the loop ends.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimAscii(line.substr(0, eq));
        if (!startsWith(key, "XDG_") || !endsWith(key, "_DIR")) continue;
        std::string_view raw = trimAscii(line.substr(eq + 1));
        // The length test stops a lone quote from counting as both the opening and the closing
        // one.
        if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') continue;
        raw = raw.substr(1, raw.size() - 2);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            // A backslash is dropped and the character after it kept as it is, so a\"b becomes
            // a"b. A backslash at the very end has nothing to escape and stays.
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        // A NUL would end the name where the system reads it ("$HOME/x/..\0" names the home),
        // and no folder of the user's is named with a control character: such a line is skipped.
        if (LogText::hasControlCharacter(value)) continue;
        std::filesystem::path folder;
        // The home itself is no content folder. Only $HOME at the start is expanded; other
        // variables are not, and such a value is skipped as relative.
        if (value == "$HOME") continue;
        if (startsWith(value, "$HOME/"))
            folder = standardHome / value.substr(6);
        else if (!value.empty() && value.front() == '/')
            folder = value;
        else
            continue;
        // Standardized before the comparison, so that other spellings of the home or of "/" are
        // dropped too.
        folder = standardized(folder);
        if (folder == standardHome || folder == "/") continue;
        // Cuts "XDG_" and "_DIR", four characters each: XDG_DOWNLOAD_DIR has 16, so 8 remain from
        // index 4, giving DOWNLOAD. The name is a view into the caller's text.
        found(key.substr(4, key.size() - 8), std::move(folder));
    }
}

std::filesystem::path baseDirFor(const std::filesystem::path& home, const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    // The environment describes this process's own user, so for another home the variable is
    // ignored and the fallback used. An unset, empty or relative value also leads to the fallback.
    if (xdg && *xdg == '/' && standardized(home) == homeFolder()) return standardized(xdg);
    return standardized(home) / fallback;
}

} // namespace

std::vector<std::filesystem::path> XdgUserDirs::parse(std::string_view text, const std::filesystem::path& home) {
    std::vector<std::filesystem::path> out;
    eachFolder(text, home, [&](std::string_view, std::filesystem::path folder) { out.push_back(std::move(folder)); });
    return out;
}

std::vector<std::filesystem::path> XdgUserDirs::parse(std::string_view text, const std::filesystem::path& home,
                                                      std::string_view onlyKey) {
    std::vector<std::filesystem::path> out;
    eachFolder(text, home, [&](std::string_view name, std::filesystem::path folder) {
        // onlyKey is the full key, whereas eachFolder passes the short name, so the prefix and
        // suffix are put back before comparing.
        if (onlyKey.empty() || onlyKey == "XDG_" + std::string(name) + "_DIR") out.push_back(std::move(folder));
    });
    return out;
}

// Takes the full key, such as XDG_DOWNLOAD_DIR; the overload working on text takes the short name,
// DOWNLOAD.
std::optional<std::filesystem::path> XdgUserDirs::named(const std::filesystem::path& home, std::string_view key) {
    auto text = readFile(configHomeFor(home) / "user-dirs.dirs", 1u << 20);
    if (!text) return std::nullopt;
    auto found = parse(*text, home, key);
    if (found.empty()) return std::nullopt;
    return found.back(); // the last assignment wins, as in the shell
}

std::optional<std::filesystem::path> XdgUserDirs::named(std::string_view text, std::string_view name,
                                                        const std::filesystem::path& home) {
    std::optional<std::filesystem::path> out;
    // The last line wins, as when the file is sourced by a shell.
    eachFolder(text, home, [&](std::string_view key, std::filesystem::path folder) {
        // A later line that eachFolder skips does not clear an earlier match: the last accepted
        // line counts.
        if (key == name) out = std::move(folder);
    });
    return out;
}

// downloadFolderFor dereferences this result unchecked, so DOWNLOAD must stay in the table.
std::optional<std::filesystem::path> XdgUserDirs::folderFor(const std::filesystem::path& home, std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> defaults[] = {
        {"DESKTOP", "Desktop"},     {"DOWNLOAD", "Downloads"}, {"TEMPLATES", "Templates"}, {"PUBLICSHARE", "Public"},
        {"DOCUMENTS", "Documents"}, {"MUSIC", "Music"},        {"PICTURES", "Pictures"},   {"VIDEOS", "Videos"}};
    const auto known = std::find_if(std::begin(defaults), std::end(defaults), [&](const auto& d) { return d.first == name; });
    if (known == std::end(defaults)) return std::nullopt;
    // A missing file and a missing or skipped line both fall through to the default:
    // XDG_MUSIC_DIR="$HOME" yields <home>/Music.
    if (auto text = readFile(configHomeFor(home) / "user-dirs.dirs", 1u << 20))
        if (auto folder = named(*text, name, home)) return folder;
    return standardized(home) / std::string(known->second);
}

std::vector<std::filesystem::path> XdgUserDirs::read(const std::filesystem::path& home, const std::filesystem::path& configHome) {
    auto text = readFile(configHome / "user-dirs.dirs", 1u << 20);
    if (!text) return {};
    return parse(*text, home);
}

std::filesystem::path XdgUserDirs::configHomeFor(const std::filesystem::path& home) {
    return baseDirFor(home, "XDG_CONFIG_HOME", ".config");
}

std::filesystem::path XdgUserDirs::cacheHomeFor(const std::filesystem::path& home) {
    return baseDirFor(home, "XDG_CACHE_HOME", ".cache");
}

std::filesystem::path XdgUserDirs::dataHomeFor(const std::filesystem::path& home) {
    return baseDirFor(home, "XDG_DATA_HOME", ".local/share");
}

} // namespace ovra
