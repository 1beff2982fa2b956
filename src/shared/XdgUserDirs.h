#pragma once
// The user's XDG folders (desktop, documents, downloads, ...) as named, often localized, in
// user-dirs.dirs. Used to treat them as content folders.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace ovra {

struct XdgUserDirs {
    // Parses the file's text: lines XDG_<NAME>_DIR="$HOME/..." or "/absolute"; anything else
    // (comments, relative values, a value that is the home itself or holds a NUL or another
    // control character) is skipped. Found order.
    static std::vector<std::filesystem::path> parse(std::string_view text, const std::filesystem::path& home);
    // The same, only for lines of `onlyKey` ("XDG_DOWNLOAD_DIR"); empty takes every key.
    static std::vector<std::filesystem::path> parse(std::string_view text, const std::filesystem::path& home,
                                                    std::string_view onlyKey);
    // The folder one key names in the user's file (read without blocking, like every file):
    // "XDG_DOWNLOAD_DIR", "XDG_PICTURES_DIR", ...; none when the file or the key is missing.
    static std::optional<std::filesystem::path> named(const std::filesystem::path& home, std::string_view key);
    // Reads <configHome>/user-dirs.dirs; no file gives an empty list.
    static std::vector<std::filesystem::path> read(const std::filesystem::path& home, const std::filesystem::path& configHome);
    // The folder the text names XDG_<name>_DIR ("DOWNLOAD", "PICTURES", ...), by the rules of
    // parse; nothing where the line is missing or skipped.
    static std::optional<std::filesystem::path> named(std::string_view text, std::string_view name,
                                                      const std::filesystem::path& home);
    // The user's folder XDG_<name>_DIR as user-dirs.dirs names it for `home` (~/下载 for
    // "DOWNLOAD" on a Chinese desktop), else the English name the desktop creates by default
    // (<home>/Downloads); nothing for a name that is not one of the desktop's eight.
    static std::optional<std::filesystem::path> folderFor(const std::filesystem::path& home, std::string_view name);
    static std::filesystem::path downloadFolderFor(const std::filesystem::path& home) { return *folderFor(home, "DOWNLOAD"); }
    // The configuration folder for `home`: $XDG_CONFIG_HOME when `home` is this process's
    // home folder and the variable holds an absolute path, else <home>/.config.
    static std::filesystem::path configHomeFor(const std::filesystem::path& home);
    // Likewise $XDG_CACHE_HOME (else <home>/.cache) and $XDG_DATA_HOME (else <home>/.local/share).
    static std::filesystem::path cacheHomeFor(const std::filesystem::path& home);
    static std::filesystem::path dataHomeFor(const std::filesystem::path& home);
};

} // namespace ovra
