#include "shared/XdgUserDirs.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <cstdlib>

namespace ovra {

std::vector<std::filesystem::path> XdgUserDirs::parse(std::string_view text, const std::filesystem::path& home) {
    return parse(text, home, {});
}

std::vector<std::filesystem::path> XdgUserDirs::parse(std::string_view text, const std::filesystem::path& home,
                                                      std::string_view onlyKey) {
    std::vector<std::filesystem::path> out;
    const auto standardHome = standardized(home);
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = trimAscii(text.substr(0, nl));
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (line.empty() || line.front() == '#') continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trimAscii(line.substr(0, eq));
        if (!startsWith(key, "XDG_") || !endsWith(key, "_DIR")) continue;
        if (!onlyKey.empty() && key != onlyKey) continue;
        std::string_view raw = trimAscii(line.substr(eq + 1));
        if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') continue;
        raw = raw.substr(1, raw.size() - 2);
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
            value += raw[i];
        }
        std::filesystem::path folder;
        if (value == "$HOME") continue;
        if (startsWith(value, "$HOME/"))
            folder = standardHome / value.substr(6);
        else if (!value.empty() && value.front() == '/')
            folder = value;
        else
            continue;
        folder = standardized(folder);
        if (folder == standardHome || folder == "/") continue;
        out.push_back(folder);
    }
    return out;
}

std::vector<std::filesystem::path> XdgUserDirs::read(const std::filesystem::path& home, const std::filesystem::path& configHome) {
    auto text = readFile(configHome / "user-dirs.dirs", 1u << 20);
    if (!text) return {};
    return parse(*text, home);
}

std::optional<std::filesystem::path> XdgUserDirs::named(const std::filesystem::path& home, std::string_view key) {
    auto text = readFile(configHomeFor(home) / "user-dirs.dirs", 1u << 20);
    if (!text) return std::nullopt;
    auto found = parse(*text, home, key);
    if (found.empty()) return std::nullopt;
    return found.back(); // the last assignment wins, as in the shell
}

std::filesystem::path XdgUserDirs::configHomeFor(const std::filesystem::path& home) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/' && standardized(home) == homeFolder()) return standardized(xdg);
    return standardized(home) / ".config";
}

} // namespace ovra
