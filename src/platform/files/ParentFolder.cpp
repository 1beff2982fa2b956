#include "platform/files/ParentFolder.h"

#include "common/MountIdentity.h"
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

// The descriptor is the folder the path names now (same file on the same mount).
bool namesNow(int fd, const fs::path& folder) {
    const auto held = FileIdentity::of(fd);
    const auto named = FileIdentity::ofPath(folder.c_str());
    return held && named && sameFile(*held, *named);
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
    // (or a link, or a bind mount of the same file system) put in its place after the open
    // would otherwise go unnoticed.
    if (!namesNow(fd.get(), folder)) {
        error = errnoCode(ESTALE);
        return {};
    }
    return fd;
}

OwnedFd ParentFolder::openOrCreateFolder(const fs::path& folder, std::error_code& error) {
    error.clear();
    if (!isExactPath(folder)) {
        error = errnoCode(EINVAL);
        return {};
    }
    struct Created {
        int parent; // a descriptor of `chain`
        std::string name;
    };
    std::vector<OwnedFd> chain;
    std::vector<Created> created;
    auto fail = [&](int e) {
        // Undo what this call made, deepest first; a folder someone filled meanwhile stays.
        for (auto it = created.rbegin(); it != created.rend(); ++it) ::unlinkat(it->parent, it->name.c_str(), AT_REMOVEDIR);
        error = errnoCode(e ? e : EIO);
        return OwnedFd();
    };
    chain.emplace_back(::open("/", kFolderFlags));
    if (!chain.back()) return fail(errno);
    const auto components = pathComponents(folder);
    for (std::size_t i = 1; i < components.size(); ++i) {
        const int parent = chain.back().get();
        const char* name = components[i].c_str();
        OwnedFd next(::openat(parent, name, kFolderFlags | O_NOFOLLOW));
        if (!next && errno == ENOENT) {
            if (::mkdirat(parent, name, 0777) == 0)
                created.push_back({parent, components[i]});
            else if (errno != EEXIST)
                return fail(errno);
            next.reset(::openat(parent, name, kFolderFlags | O_NOFOLLOW));
        }
        // A link (or anything but a folder) fails here with ENOTDIR or ELOOP.
        if (!next) return fail(errno);
        chain.push_back(std::move(next));
    }
    if (!namesNow(chain.back().get(), folder)) return fail(ESTALE);
    return std::move(chain.back());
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
    // A mount point below the item is another mount, even a bind mount of this same file
    // system (same device): never emptied from here.
    const auto parent = MountIdentity::of(folderFd);
    const auto entry = FileIdentity::ofEntry(folderFd, name.c_str());
    if (!parent || !entry) return errnoCode(errno ? errno : EIO);
    if (!sameMount(*parent, entry->mount)) return errnoCode(EXDEV);
    OwnedFd child(::openat(folderFd, name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!child) return errnoCode(errno);
    const auto opened = FileIdentity::of(child.get());
    if (!opened || !sameFile(*opened, *entry) || opened->inode != st.st_ino || opened->mount.device != st.st_dev)
        return errnoCode(ESTALE);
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
