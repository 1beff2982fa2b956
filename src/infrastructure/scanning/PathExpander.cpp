#include "infrastructure/scanning/PathExpander.h"

#include "common/Paths.h"

#include <fnmatch.h>

namespace ovra::PathExpander {

std::vector<std::filesystem::path> expand(const std::string& pattern, const std::filesystem::path& home, FileSystemService& fs) {
    std::string text = pattern;
    // Links are allowed only above the pattern's anchor: in the home's own path for "~"
    // patterns (the system's setup), nowhere for absolute ones.
    std::size_t anchorComponents = 1;
    if (!text.empty() && text.front() == '~') {
        text = home.native() + text.substr(1);
        anchorComponents = pathComponents(home).size();
    }
    std::filesystem::path path(text);
    if (path.is_relative()) return {};
    const auto components = pathComponents(path);
    std::vector<std::filesystem::path> candidates{"/"};
    for (std::size_t i = 1; i < components.size(); ++i) {
        const std::string& component = components[i];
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
    const std::string p = resolvingSymlinks(standardized(url)).native();
    for (const auto& root : roots) {
        const std::string r = resolvingSymlinks(standardized(std::filesystem::path(root))).native();
        if (p == r) return true;
        if (r == "/" ? !p.empty() && p.front() == '/'
                     : p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/')
            return true;
    }
    return false;
}

} // namespace ovra::PathExpander
