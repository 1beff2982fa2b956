#include "platform/files/ParentFolder.h"

#include "common/OwnedFd.h"
#include "common/Paths.h"
#include "platform/files/OwnedDir.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace ovra {

namespace fs = std::filesystem;

namespace {

std::error_code errnoCode(int e) { return {e, std::generic_category()}; }

bool sameItem(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Path-only descriptors: they need search permission on the way but no read permission on
// the folder, and serve every *at call made through them.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

OwnedFd openWithResolveNoSymlinks(const fs::path& folder, int& error, bool& unsupported) {
    struct open_how how {};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0) return OwnedFd(static_cast<int>(fd));
    error = errno;
    // No openat2 in this kernel, or a sandbox that filters it.
    unsupported = error == ENOSYS || error == EPERM || error == E2BIG;
    return {};
}

OwnedFd openByWalk(const fs::path& folder, int& error) {
    OwnedFd current(::open("/", kFolderFlags));
    if (!current) {
        error = errno;
        return {};
    }
    const auto components = pathComponents(folder);
    for (std::size_t i = 1; i < components.size(); ++i) {
        OwnedFd next(::openat(current.get(), components[i].c_str(), kFolderFlags | O_NOFOLLOW));
        if (!next) {
            error = errno;
            return {};
        }
        current = std::move(next);
    }
    return current;
}

std::vector<std::string> namesIn(int folderFd) {
    std::vector<std::string> names;
    OwnedFd listFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listFd) return names;
    const OwnedDir dir(::fdopendir(listFd.get()));
    if (!dir) return names;
    listFd.release(); // the stream owns it now
    while (const dirent* e = ::readdir(dir.get())) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    return names;
}

} // namespace

OwnedFd ParentFolder::openFolder(const fs::path& folder, std::error_code& error, Method method) {
    error.clear();
    if (folder.native() != "/" && !isExactPath(folder)) {
        error = errnoCode(EINVAL);
        return {};
    }
    int e = 0;
    bool unsupported = method == Method::walk;
    OwnedFd fd;
    if (method == Method::automatic) fd = openWithResolveNoSymlinks(folder, e, unsupported);
    if (!fd && unsupported) fd = openByWalk(folder, e);
    if (!fd) {
        error = errnoCode(e ? e : EIO);
        return {};
    }
    // The descriptor must be the folder the path names now: a folder renamed away and another
    // (or a link) put in its place after the open would otherwise go unnoticed.
    struct stat held {
    }, named{};
    if (::fstat(fd.get(), &held) != 0 || ::stat(folder.c_str(), &named) != 0 || !sameItem(held, named)) {
        error = errnoCode(ESTALE);
        return {};
    }
    return fd;
}

ParentFolder ParentFolder::open(const fs::path& item, std::error_code& error, Method method) {
    ParentFolder out;
    if (!isExactPath(item)) {
        error = errnoCode(EINVAL);
        return out;
    }
    out.fd_ = openFolder(item.parent_path(), error, method);
    if (out.fd_) out.name_ = item.filename().native();
    return out;
}

std::optional<struct stat> ParentFolder::itemStatus() const {
    struct stat st {};
    if (!fd_ || ::fstatat(fd_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return st;
}

std::error_code ParentFolder::removeItem() const {
    if (!fd_) return errnoCode(EBADF);
    return removeTreeAt(fd_.get(), name_);
}

std::error_code ParentFolder::moveItem(int targetFolder, const std::string& targetName) const {
    if (!fd_) return errnoCode(EBADF);
    return moveNoReplaceAt(fd_.get(), name_, targetFolder, targetName);
}

std::error_code moveNoReplaceAt(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
    if (::syscall(SYS_renameat2, fromFolder, fromName.c_str(), toFolder, toName.c_str(), RENAME_NOREPLACE) == 0) return {};
    const int e = errno;
    if (e != EINVAL && e != ENOSYS) return errnoCode(e);
    // The file system has no RENAME_NOREPLACE: a file goes by link and unlink, which never
    // replaces; a folder only when the name is free.
    struct stat st {};
    if (::fstatat(fromFolder, fromName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errnoCode(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(fromFolder, fromName.c_str(), toFolder, toName.c_str(), 0) != 0) return errnoCode(errno);
        ::unlinkat(fromFolder, fromName.c_str(), 0);
        return {};
    }
    if (::fstatat(toFolder, toName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return errnoCode(EEXIST);
    if (::renameat(fromFolder, fromName.c_str(), toFolder, toName.c_str()) != 0) return errnoCode(errno);
    return {};
}

namespace {

// Removes what the folder `name` below `folderFd` holds; `keep` leaves the folder itself.
std::error_code removeTree(int folderFd, const std::string& name, bool keep) {
    struct stat st {};
    if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errnoCode(errno);
    if (!S_ISDIR(st.st_mode)) {
        if (keep) return errnoCode(ENOTDIR);
        if (::unlinkat(folderFd, name.c_str(), 0) != 0) return errnoCode(errno);
        return {};
    }
    struct stat parent {};
    if (::fstat(folderFd, &parent) != 0) return errnoCode(errno);
    // A mount point below the item belongs to another file system: never emptied from here.
    if (parent.st_dev != st.st_dev) return errnoCode(EXDEV);
    OwnedFd child(::openat(folderFd, name.c_str(), kFolderFlags | O_NOFOLLOW));
    struct stat opened {};
    if (!child) return errnoCode(errno);
    if (::fstat(child.get(), &opened) != 0 || !sameItem(opened, st)) return errnoCode(ESTALE);
    std::error_code first;
    for (const auto& entry : namesIn(child.get()))
        if (auto e = removeTree(child.get(), entry, false); e && !first) first = e;
    if (first || keep) return first;
    if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0) return errnoCode(errno);
    return {};
}

} // namespace

std::error_code removeTreeAt(int folderFd, const std::string& name) { return removeTree(folderFd, name, false); }

std::error_code emptyFolderAt(int folderFd, const std::string& name) { return removeTree(folderFd, name, true); }

} // namespace ovra
