/*
 * Expands a pattern one path component at a time, keeping a list of candidate paths that globs
 * widen and link checks narrow. The anchor is resolved first, since its depth decides where link
 * checks begin. Existence is tested at the end, because literal components are appended without
 * looking. A separate check compares resolved paths against excluded roots.
 */
#include "infrastructure/scanning/PathExpander.h"

#include "common/Paths.h"
#include "domain/CleanupDefinition.h"
#include "shared/XdgUserDirs.h"

#include <fnmatch.h>

namespace ovra::PathExpander {

std::optional<AnchoredPattern> anchored(const std::string& pattern, const std::filesystem::path& home) {
    // The slash stays in the text: "~/.cache" with the home "/home/user" gives
    // "/home/user/.cache". A form such as "~name" is not taken as the home.
    if (pattern == "~" || pattern.starts_with("~/")) return AnchoredPattern{home.native() + pattern.substr(1), home};
    if (!pattern.empty() && pattern.front() == '/') return AnchoredPattern{pattern, "/"};
    const std::string_view anchor = definitionPatternAnchor(pattern);
    if (anchor.empty()) return std::nullopt;
    std::optional<std::filesystem::path> folder;
    // The three base folders have their own lookups. For the others the key is cut out of the
    // anchor by dropping "$XDG_" (5) and "_DIR" (4): "$XDG_DOWNLOAD_DIR" has 17 characters, so 8
    // remain, "DOWNLOAD".
    if (anchor == "$XDG_CACHE_HOME")
        folder = XdgUserDirs::cacheHomeFor(home);
    else if (anchor == "$XDG_CONFIG_HOME")
        folder = XdgUserDirs::configHomeFor(home);
    else if (anchor == "$XDG_DATA_HOME")
        folder = XdgUserDirs::dataHomeFor(home);
    else
        folder = XdgUserDirs::folderFor(home, anchor.substr(5, anchor.size() - 9));
    if (!folder || folder->is_relative()) return std::nullopt;
    return AnchoredPattern{folder->native() + pattern.substr(anchor.size()), *folder};
}

std::vector<std::filesystem::path> expand(const std::string& pattern, const std::filesystem::path& home, FileSystemService& fs) {
    // Links are allowed only above the pattern's anchor: in the path of the home or of the
    // XDG folder (the system's setup), nowhere for absolute ones.
    const auto resolved = anchored(pattern, home);
    if (!resolved) return {};
    const std::string& text = resolved->text;
    // Counts the root too: "/home/user" has 3 components, so link checks start at index 3, the
    // first component below it. For the anchor "/" they start at index 1.
    const std::size_t anchorComponents = pathComponents(resolved->anchor).size();
    std::filesystem::path path(text);
    if (path.is_relative()) return {};
    const auto components = pathComponents(path);
    std::vector<std::filesystem::path> candidates{"/"};
    for (std::size_t i = 1; i < components.size(); ++i) {
        const std::string& component = components[i];
        // Only "*" makes a component a glob; "?" or "[" alone is literal, but beside a "*" fnmatch
        // gives them their special meaning.
        if (component.find('*') != std::string::npos) {
            std::vector<std::filesystem::path> kept;
            for (const auto& candidate : candidates)
                for (auto& child : fs.contentsOfDirectory(candidate))
                    if (::fnmatch(component.c_str(), child.filename().c_str(), 0) == 0) kept.push_back(std::move(child));
            if (kept.empty()) return {};
            candidates = std::move(kept);
        } else {
            for (auto& candidate : candidates) candidate /= component;
        }
        // Never descend through a link: a folder below the anchor that is one could lead into
        // the user's documents. The item itself may be a link; removing it leaves its target.
        const bool isLast = i + 1 == components.size();
        if (!isLast && i >= anchorComponents)
            std::erase_if(candidates, [&](const std::filesystem::path& c) { return fs.isSymbolicLink(c); });
        if (candidates.empty()) return {};
    }
    std::vector<std::filesystem::path> out;
    for (auto& candidate : candidates)
        if (fs.exists(candidate)) out.push_back(std::move(candidate));
    return out;
}

bool isExcluded(const std::filesystem::path& url, const std::vector<std::string>& roots) {
    // Both sides are resolved the same way, so a path reached through a link still matches its
    // root.
    const std::string p = resolvingSymlinks(standardized(url)).native();
    for (const auto& root : roots) {
        const std::string r = resolvingSymlinks(standardized(std::filesystem::path(root))).native();
        if (p == r) return true;
        // The slash after the root keeps "/data/doc" from covering "/data/documents". The root "/"
        // needs its own case, as its slash is already part of it.
        if (r == "/" ? !p.empty() && p.front() == '/'
                     : p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/')
            return true;
    }
    return false;
}

} // namespace ovra::PathExpander
