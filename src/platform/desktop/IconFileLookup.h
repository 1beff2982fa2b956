#pragma once
// Where the file of a named icon lies: the freedesktop icon theme folders (the current theme,
// then "hicolor") and the pixmaps folders, probed by name without reading any file. Any thread.
#include <filesystem>
#include <string>
#include <vector>

namespace ovra {

struct IconFileLookup {
    std::vector<std::filesystem::path> themeBases; // folders holding themes ("~/.icons", ".../share/icons")
    std::vector<std::string> themes;               // in order; "hicolor" last
    std::vector<std::filesystem::path> pixmapFolders;

    // The user's and the system's folders, with `currentTheme` (may be empty) before "hicolor".
    static IconFileLookup fromEnvironment(const std::string& currentTheme);

    // Files that may hold icon `name` for about `side` pixels, the best first: the sizes at or
    // above `side` nearest first, then scalable, then smaller ones; then the pixmaps folders.
    // Only names present in the folders are returned (their type is not checked here).
    std::vector<std::filesystem::path> candidates(const std::string& name, int side) const;
};

} // namespace ovra
