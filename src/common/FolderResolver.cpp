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
bool isSameOrBelow(const std::string& given, const std::string& folder) {
    if (folder == "/") return true;
    return given.size() >= folder.size() && given.compare(0, folder.size(), folder) == 0 &&
           (given.size() == folder.size() || given[folder.size()] == '/');
}

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

} // namespace

int FolderResolver::descriptorOf(std::size_t index) {
    if (fd_ && fdIndex_ == index) return fd_.get();
    fd_.reset(::open(chain_[index].resolved.c_str(), kFolderFlags));
    fdIndex_ = index;
    return fd_.get();
}

FolderResolver::Folder FolderResolver::step(const Folder& parent, const std::string& name) {
    const std::string given = parent.given == "/" ? "/" + name : parent.given + "/" + name;
    if (parent.missing) return Folder{given, parent.resolved / name, true};
    const std::size_t index = chain_.size() - 1;
    ++lookups_;
    // A real folder (no link) below a resolved one: its resolution is the parent's plus its name.
    if (const int dir = descriptorOf(index); dir >= 0) {
        OwnedFd child(::openat(dir, name.c_str(), kFolderFlags));
        if (child) {
            Folder out{given, parent.resolved / name, false};
            fd_ = std::move(child);
            fdIndex_ = index + 1;
            return out;
        }
    }
    // A link, a file, something unreadable or missing: the step resolvingSymlinks takes.
    const std::filesystem::path next = parent.resolved / name;
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) return Folder{given, next, true};
    ++fullResolutions_;
    char buffer[PATH_MAX];
    if (::realpath(next.c_str(), buffer)) return Folder{given, std::filesystem::path(buffer), false};
    return Folder{given, next, false};
}

std::filesystem::path FolderResolver::resolvedFolder(const std::filesystem::path& folder) {
    const std::filesystem::path p = standardized(folder);
    const std::string& text = p.native();
    if (text.empty() || text.front() != '/') return p;
    if (chain_.empty()) chain_.push_back(Folder{"/", "/", false});
    while (chain_.size() > 1 && !isSameOrBelow(text, chain_.back().given)) chain_.pop_back();
    if (fdIndex_ >= chain_.size()) fd_.reset();
    // Down from the deepest folder already known, one component at a time.
    std::size_t at = chain_.back().given == "/" ? 1 : chain_.back().given.size() + 1;
    while (at < text.size()) {
        std::size_t slash = text.find('/', at);
        if (slash == std::string::npos) slash = text.size();
        Folder next = step(chain_.back(), text.substr(at, slash - at));
        chain_.push_back(std::move(next));
        at = slash + 1;
    }
    return standardized(chain_.back().resolved);
}

std::filesystem::path FolderResolver::resolvedInParent(const std::filesystem::path& location) {
    const std::filesystem::path p = standardized(location);
    const std::string& text = p.native();
    if (text == "/" || text.empty() || text.front() != '/') return p;
    return standardized(resolvedFolder(p.parent_path()) / p.filename());
}

} // namespace ovra
