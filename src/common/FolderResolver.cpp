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
bool isSameOrBelow(std::string_view given, std::string_view folder) {
    if (folder == "/") return true;
    return given.size() >= folder.size() && given.compare(0, folder.size(), folder) == 0 &&
           (given.size() == folder.size() || given[folder.size()] == '/');
}

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

void FolderResolver::resolutionOf(std::size_t index, std::string& out) const {
    const Folder& anchor = chain_[chain_[index].anchor];
    out.assign(anchor.resolved);
    const std::size_t from = anchor.givenEnd, to = chain_[index].givenEnd;
    if (to <= from) return;
    // The names below the anchor, as they stand.
    std::string_view rest = std::string_view(given_).substr(from, to - from);
    if (rest.front() == '/') rest.remove_prefix(1);
    if (out.back() != '/') out.push_back('/');
    out.append(rest);
}

std::size_t FolderResolver::textKept() const {
    std::size_t bytes = given_.size() + resolution_.size();
    for (const Folder& folder : chain_) bytes += folder.resolved.size();
    return bytes;
}

int FolderResolver::descriptorOf(std::size_t index) {
    Folder& folder = chain_[index];
    if (!folder.fd) {
        std::string resolved;
        resolutionOf(index, resolved);
        folder.fd.reset(::open(resolved.c_str(), kFolderFlags));
    }
    return folder.fd.get();
}

FolderResolver::Folder FolderResolver::step(std::string_view name, std::size_t givenEnd) {
    const std::size_t index = chain_.size() - 1;
    const std::size_t anchor = chain_[index].anchor;
    if (chain_[index].missing) return Folder{givenEnd, anchor, {}, true, {}};
    ++lookups_;
    const std::string nameText(name);
    // A real folder (no link) below a resolved one: its resolution is the parent's plus its name.
    if (const int dir = descriptorOf(index); dir >= 0) {
        OwnedFd child(::openat(dir, nameText.c_str(), kFolderFlags));
        if (child) return Folder{givenEnd, anchor, {}, false, std::move(child)};
    }
    // A link, a file, something unreadable or missing: the step resolvingSymlinks takes.
    std::string next;
    resolutionOf(index, next);
    next = joined(next, name);
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return Folder{givenEnd, anchor, {}, true, {}};
    ++fullResolutions_;
    char buffer[PATH_MAX];
    if (::realpath(next.c_str(), buffer)) return Folder{givenEnd, index + 1, standardized(buffer).native(), false, {}};
    return Folder{givenEnd, anchor, {}, false, {}};
}

const std::string& FolderResolver::resolvedText(std::string_view text) {
    if (chain_.empty()) chain_.push_back(Folder{1, 0, "/", false, {}});
    while (chain_.size() > 1 && !isSameOrBelow(text, std::string_view(given_).substr(0, chain_.back().givenEnd)))
        chain_.pop_back();
    given_.assign(text); // the folders kept are the start of it
    // Down from the deepest folder already known, one component at a time.
    std::size_t at = chain_.back().givenEnd == 1 ? 1 : chain_.back().givenEnd + 1;
    while (at < text.size()) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string_view::npos) slash = text.size();
        Folder next = step(text.substr(at, slash - at), slash);
        chain_.push_back(std::move(next));
        if (chain_.size() > heldDescriptors) chain_[chain_.size() - 1 - heldDescriptors].fd.reset();
        at = slash + 1;
    }
    resolutionOf(chain_.size() - 1, resolution_);
    return resolution_;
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
