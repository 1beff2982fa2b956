/*
 * Decides which executable may talk to the daemon and whether a path lies under a deletable root.
 * The root tests compare text only. clientRequirement reads the disk, checking ownership and mode
 * of the requirement file before using its content, then those of the app it names;
 * isClientAllowed compares that result with the peer.
 */
#include "shared/OvraHelperSecurity.h"

#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "common/Text.h"

#include <sys/stat.h>

namespace ovra {

const std::vector<std::string>& OvraHelperSecurity::deletableRoots() {
    static const std::vector<std::string> roots{"/var/log"};
    return roots;
}

bool OvraHelperSecurity::isUnderRoot(std::string_view path, std::string_view root) {
    if (path == root) return true;
    // The "/" check keeps siblings out: for root "/var/log", "/var/logs/a" has 's' at index 8 and
    // fails, while "/var/log/a" passes.
    return path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == '/';
}

bool OvraHelperSecurity::isUnderDeletableRoot(std::string_view path) {
    for (const auto& root : deletableRoots())
        if (isUnderRoot(path, root)) return true;
    return false;
}

bool OvraHelperSecurity::isTrustedRootOwned(const std::filesystem::path& path, uid_t owner) {
    const auto& text = path.native();
    if (text.empty() || text.front() != '/' || standardized(path) != path) return false;
    std::filesystem::path current = path;
    for (;;) {
        struct stat st;
        // lstat looks at the link itself, so a link at any level is seen and refused below.
        if (lstat(current.c_str(), &st) != 0) return false;
        if (st.st_uid != owner && st.st_uid != 0) return false;
        if (S_ISLNK(st.st_mode)) return false;
        const bool sticky = S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX);
        // A folder with mode 1777 passes as a parent, but not as the path being asked about.
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(sticky && current != path)) return false;
        // "/" is its own parent, so the walk has to end here, after "/" has passed the same
        // checks.
        if (current == "/") return true;
        current = current.parent_path();
    }
}

std::optional<std::filesystem::path> OvraHelperSecurity::clientRequirement(const std::filesystem::path& file, uid_t owner) {
    if (!isTrustedRootOwned(file, owner)) return std::nullopt;
    auto content = readFile(file);
    if (!content) return std::nullopt;
    const std::string text(trimAscii(*content));
    // Trimming has removed a final newline; one still inside means several lines, which gives no
    // requirement.
    if (text.empty() || text.front() != '/' || text.find('\n') != std::string::npos) return std::nullopt;
    const std::filesystem::path app(text);
    if (standardized(app) != app) return std::nullopt;
    struct stat st;
    if (stat(app.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    if (!isTrustedRootOwned(app, owner)) return std::nullopt;
    return app;
}

bool OvraHelperSecurity::isClientAllowed(const std::optional<std::filesystem::path>& requirement,
                                         const std::filesystem::path& peerExecutable) {
    return requirement && !requirement->empty() && peerExecutable == *requirement;
}

} // namespace ovra
