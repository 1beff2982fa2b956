/*
 * Handles paths mostly as text: nearly every function standardizes first and then works on whole
 * components. Only the two link-resolving functions look at the file system; homeFolder asks the
 * environment and the password database. isStandardizedAbsolute and componentsOfStandardized work
 * on a text view and spare the caller building a path.
 */
#include "common/Paths.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

// Keeps the components seen so far as a stack that ".." pops: "/a/./b/../c/" becomes "/a/c", and
// "a/.." becomes ".". An empty path stays empty.
fs::path standardized(const fs::path& p) {
    const std::string& s = p.native();
    if (s.empty()) return p;
    const bool absolute = s.front() == '/';
    std::vector<std::string_view> parts;
    std::string_view rest(s);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view comp = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (comp.empty() || comp == ".") continue;
        if (comp == "..") {
            // A ".." that has nothing to cancel is kept in a relative path, so "../../x" stays
            // whole, and dropped at the root of an absolute one.
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        parts.push_back(comp);
    }
    std::string out;
    if (absolute) out = "/";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    if (out.empty()) out = ".";
    return fs::path(out);
}

// Since standardizing comes first, ".." is removed by text before any link is looked at:
// "/a/link/../b" is resolved as "/a/b", wherever the link points. A relative path is returned
// without touching the disk.
fs::path resolvingSymlinks(const fs::path& input) {
    fs::path p = standardized(input);
    if (p.native().empty() || p.native().front() != '/') return p;
    // Walk components, resolving each existing prefix with realpath(3); at the first
    // component that does not exist, append the rest unchanged.
    auto comps = pathComponents(p);
    fs::path resolved = "/";
    size_t i = 1;
    for (; i < comps.size(); ++i) {
        fs::path next = resolved / comps[i];
        struct stat st;
        // lstat sees the link itself, so a dangling link counts as existing and the walk goes on
        // past it.
        if (lstat(next.c_str(), &st) != 0) break;
        char buf[PATH_MAX];
        if (realpath(next.c_str(), buf)) {
            // Later components continue from the link's target: if "/a/l" leads to "/x/y", a
            // following "z" is looked up as "/x/y/z".
            resolved = buf;
        } else {
            // A dangling link or an unreadable folder: keep the component as it stands.
            resolved = next;
        }
    }
    for (; i < comps.size(); ++i) resolved /= comps[i];
    return standardized(resolved);
}

fs::path resolvingSymlinksInParent(const fs::path& input) {
    fs::path p = standardized(input);
    const std::string& s = p.native();
    if (s == "/" || s.empty() || s.front() != '/') return p;
    fs::path parent = p.parent_path();
    return standardized(resolvingSymlinks(parent) / p.filename());
}

bool isStandardizedAbsolute(std::string_view text) {
    if (text.empty() || text.front() != '/') return false;
    if (text.size() == 1) return true;
    if (text.back() == '/') return false;
    for (std::size_t at = 1; at <= text.size();) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) slash = text.size();
        const std::string_view comp = text.substr(at, slash - at);
        if (comp.empty() || comp == "." || comp == "..") return false;
        at = slash + 1;
    }
    return true;
}

// Relies on the caller having checked the text with isStandardizedAbsolute; an empty or ".."
// component would be passed through as it is. "/" gives just {"/"}.
std::vector<std::string> componentsOfStandardized(std::string_view text) {
    std::vector<std::string> out;
    out.emplace_back("/");
    for (std::size_t at = 1; at < text.size();) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) slash = text.size();
        out.emplace_back(text.substr(at, slash - at));
        at = slash + 1;
    }
    return out;
}

bool isExactPath(const fs::path& p) {
    const std::string& text = p.native();
    // The length test turns away both the empty path and the root.
    if (text.size() < 2 || text.front() != '/') return false;
    // System calls read a path up to its first NUL, so a text with one inside would name a
    // different, shorter path.
    if (text.find('\0') != std::string::npos) return false;
    return standardized(p).native() == text;
}

std::vector<std::string> pathComponents(const fs::path& input) {
    fs::path p = standardized(input);
    const std::string& s = p.native();
    std::vector<std::string> out;
    if (s.empty()) return out;
    if (s.front() == '/') out.emplace_back("/");
    std::string_view rest(s);
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view comp = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        // A lone "." is what standardizing leaves of a path like "a/..", and it yields the single
        // component ".". An empty path yields no components.
        if (!comp.empty() && !(comp == "." && out.empty() && s == "."))
            out.emplace_back(comp);
        else if (comp == "." && s == ".")
            out.emplace_back(".");
    }
    return out;
}

bool isSameOrInside(const fs::path& child, const fs::path& parent) {
    const std::string c = standardized(child).native();
    const std::string p = standardized(parent).native();
    if (c == p) return true;
    // The root needs its own case because its text already ends in the slash that the general test
    // expects after the parent.
    if (p == "/") return !c.empty() && c.front() == '/';
    // The character after the prefix must be a slash: "/a/b/c" is inside "/a/b", but "/a/bc" is
    // not.
    return c.size() > p.size() && c.compare(0, p.size(), p) == 0 && c[p.size()] == '/';
}

bool isStrictlyInside(const fs::path& child, const fs::path& parent) {
    return isSameOrInside(child, parent) && standardized(child) != standardized(parent);
}

std::string lastComponent(const fs::path& p) {
    auto comps = pathComponents(p);
    if (comps.empty() || (comps.size() == 1 && comps[0] == "/")) return {};
    return comps.back();
}

fs::path homeFolder() {
    if (const char* h = std::getenv("HOME"); h && *h) return standardized(h);
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return standardized(pw->pw_dir);
    return "/";
}

// Cutting off both "~" and "/" matters, because appending a text that starts with "/" would
// replace home. "~/x" with home "/home/u" gives "/home/u/x", while "~name" is left alone.
fs::path expandTilde(std::string_view pattern, const fs::path& home) {
    if (pattern == "~") return home;
    if (pattern.size() >= 2 && pattern[0] == '~' && pattern[1] == '/') return home / std::string(pattern.substr(2));
    return fs::path(std::string(pattern));
}

} // namespace ovra
