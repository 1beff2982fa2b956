/*
 * Lists the existing files that could serve as a named icon, by probing paths in a fixed order.
 * fromEnvironment fills the theme and folder lists, and candidates walks them. Its loops nest
 * theme, base folder, size folder, extension, so an earlier theme beats a better size, and a
 * better size beats a preferred file type.
 */
#include "platform/desktop/IconFileLookup.h"

#include "platform/desktop/DesktopEntry.h"

#include <algorithm>
#include <cstdlib>

namespace ovra {

namespace fs = std::filesystem;

namespace {

// Must stay ascending: sizeFolders keeps this order for the larger sizes and reverses it for the
// smaller ones.
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 96, 128, 256, 512};
constexpr const char* extensions[] = {".png", ".svg", ".xpm"};

// Size folders in the order they are tried for `side` pixels.
std::vector<std::string> sizeFolders(int side) {
    // For side 48, above becomes 48, 64, 96, 128, 256, 512 and below, once reversed, 32, 24, 22,
    // 16.
    std::vector<int> above, below;
    for (int s : sizes) (s >= side ? above : below).push_back(s);
    std::reverse(below.begin(), below.end());
    std::vector<std::string> out;
    const auto add = [&](int s) {
        const auto n = std::to_string(s);
        out.push_back(n + "x" + n + "/apps");
        out.push_back("apps/" + n); // the other common layout
    };
    for (int s : above) add(s);
    out.push_back("scalable/apps");
    out.push_back("apps/scalable");
    for (int s : below) add(s);
    return out;
}

bool present(const fs::path& p) {
    std::error_code ec;
    // Links are not followed, so a link counts as present whatever it points to. An error such as
    // a denied folder counts as absent instead of throwing.
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

} // namespace

IconFileLookup IconFileLookup::fromEnvironment(const std::string& currentTheme) {
    IconFileLookup lookup;
    if (const char* home = std::getenv("HOME"); home && *home) lookup.themeBases.push_back(fs::path(home) / ".icons");
    for (const auto& folder : applicationFolders()) {
        // A folder /usr/share/applications leads to /usr/share/icons and /usr/share/pixmaps.
        const auto share = folder.parent_path();
        lookup.themeBases.push_back(share / "icons");
        lookup.pixmapFolders.push_back(share / "pixmaps");
    }
    // "hicolor" is skipped here because it is appended below in any case and would be probed
    // twice.
    if (!currentTheme.empty() && currentTheme != "hicolor") lookup.themes.push_back(currentTheme);
    lookup.themes.emplace_back("hicolor");
    return lookup;
}

std::vector<fs::path> IconFileLookup::candidates(const std::string& name, int side) const {
    std::vector<fs::path> out;
    // A name is one path component, never a way out of the folders.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return out;
    const auto folders = sizeFolders(side);
    for (const auto& theme : themes)
        for (const auto& base : themeBases) {
            const fs::path root = base / theme;
            // One probe here spares 66 for a theme this base lacks: 22 size folders times 3
            // extensions.
            if (!present(root)) continue;
            for (const auto& folder : folders)
                for (const char* ext : extensions)
                    if (auto file = root / folder / (name + ext); present(file)) out.push_back(std::move(file));
        }
    for (const auto& folder : pixmapFolders) {
        if (!present(folder)) continue;
        for (const char* ext : extensions)
            if (auto file = folder / (name + ext); present(file)) out.push_back(std::move(file));
    }
    return out;
}

} // namespace ovra
