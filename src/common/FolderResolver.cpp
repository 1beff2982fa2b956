#include "common/FolderResolver.h"

#include "common/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

namespace ovra {

namespace {

// True when `given` is `folder` or lies below it (both standardized and absolute).
bool isSameOrBelow(std::string_view given, const std::string& folder) {
    if (folder == "/") return true;
    return given.size() >= folder.size() && given.compare(0, folder.size(), folder) == 0 &&
           (given.size() == folder.size() || given[folder.size()] == '/');
}

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

int FolderResolver::descriptorOf(std::size_t index) {
    Folder& folder = chain_[index];
    if (!folder.fd) folder.fd.reset(::open(folder.resolved.c_str(), kFolderFlags));
    return folder.fd.get();
}

namespace {

// `folder` + "/" + `name` for a standardized absolute folder and a plain name.
std::string joined(const std::string& folder, std::string_view name) {
    std::string out;
    out.reserve(folder.size() + 1 + name.size());
    out.append(folder);
    if (out.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

} // namespace

FolderResolver::Folder FolderResolver::step(const Folder& parent, std::string_view name) {
    std::string given = joined(parent.given, name);
    if (parent.missing) return Folder{std::move(given), joined(parent.resolved, name), true, {}};
    const std::size_t index = chain_.size() - 1;
    ++lookups_;
    const std::string nameText(name);
    // A real folder (no link) below a resolved one: its resolution is the parent's plus its name.
    if (const int dir = descriptorOf(index); dir >= 0) {
        OwnedFd child(::openat(dir, nameText.c_str(), kFolderFlags));
        if (child) return Folder{std::move(given), joined(parent.resolved, name), false, std::move(child)};
    }
    // A link, a file, something unreadable or missing: the step resolvingSymlinks takes.
    std::string next = joined(parent.resolved, name);
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return Folder{std::move(given), std::move(next), true, {}};
    ++fullResolutions_;
    char buffer[PATH_MAX];
    if (::realpath(next.c_str(), buffer)) return Folder{std::move(given), standardized(buffer).native(), false, {}};
    return Folder{std::move(given), std::move(next), false, {}};
}

const std::string& FolderResolver::resolvedText(std::string_view text) {
    if (chain_.empty()) chain_.push_back(Folder{"/", "/", false, {}});
    while (chain_.size() > 1 && !isSameOrBelow(text, chain_.back().given)) chain_.pop_back();
    // Down from the deepest folder already known, one component at a time.
    std::size_t at = chain_.back().given == "/" ? 1 : chain_.back().given.size() + 1;
    while (at < text.size()) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) slash = text.size();
        Folder next = step(chain_.back(), text.substr(at, slash - at));
        chain_.push_back(std::move(next));
        if (chain_.size() > heldDescriptors) chain_[chain_.size() - 1 - heldDescriptors].fd.reset();
        at = slash + 1;
    }
    return chain_.back().resolved;
}

std::filesystem::path FolderResolver::resolvedFolder(const std::filesystem::path& folder) {
    const std::filesystem::path p = standardized(folder);
    const std::string& text = p.native();
    if (text.empty() || text.front() != '/') return p;
    return std::filesystem::path(resolvedText(text));
}

std::filesystem::path FolderResolver::resolvedInParent(const std::filesystem::path& location) {
    const std::filesystem::path p = standardized(location);
    const std::string& text = p.native();
    if (text == "/" || text.empty() || text.front() != '/') return p;
    return std::filesystem::path(resolvedInParentText(text));
}

std::string FolderResolver::resolvedInParentText(std::string_view location) {
    // The parent's resolution plus the last name: the location itself is never resolved.
    const std::size_t slash = location.rfind('/');
    const std::string_view parent = slash == 0 ? std::string_view("/") : location.substr(0, slash);
    return joined(resolvedText(parent), location.substr(slash + 1));
}

} // namespace ovra
