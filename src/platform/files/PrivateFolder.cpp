/*
 * Prepares a folder reserved for the current user and writes whole files into it. Opening checks
 * the names, resolves the base, then descends one subfolder at a time, each relative to the
 * descriptor of the one before. Owner and mode are settled on the last descriptor, and writing
 * works through that same descriptor, so it does not look up the folder's path again.
 */
#include "platform/files/PrivateFolder.h"

#include "common/Paths.h"
#include "platform/files/ParentFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {

namespace {

std::error_code errnoCode(int e) { return {e, std::generic_category()}; }

// Opens (creating when missing) the folder `name` below `parent`, never following a link.
OwnedFd openOrMakeChild(int parent, const std::string& name, std::error_code& error) {
    // Creating first and accepting EEXIST leaves no gap between a check and the creation. EEXIST
    // may also mean a file or link, which the open below refuses.
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errnoCode(errno);
        return {};
    }
    OwnedFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) error = errnoCode(errno == ENOTDIR ? ENOTDIR : errno);
    return fd;
}

// The random suffix keeps writers of the same name apart; a clash still fails at O_EXCL in
// write(). The generator is per thread, so it needs no lock.
std::string tempName(std::string_view name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char digits[] = "0123456789abcdef";
    std::string out = ".";
    out.append(name);
    out += ".tmp-";
    auto v = random();
    for (int i = 0; i < 12; ++i, v >>= 4) out += digits[v & 15];
    return out;
}

} // namespace

bool PrivateFolder::isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > 255) return false;
    // A NUL would cut the name short once it is passed on as a C string.
    for (const char c : name)
        if (c == '/' || c == '\0') return false;
    return true;
}

PrivateFolder PrivateFolder::open(const std::filesystem::path& base, const std::vector<std::string>& subfolders,
                                  std::error_code& error) {
    error.clear();
    PrivateFolder out;
    // All names are checked before anything is created, so a bad one leaves no folders behind.
    for (const auto& name : subfolders)
        if (!isPlainName(name)) {
            error = errnoCode(EINVAL);
            return out;
        }
    if (!base.is_absolute()) {
        error = errnoCode(EINVAL);
        return out;
    }
    std::error_code ec;
    std::filesystem::create_directories(base, ec); // the user's own data folder; 0700 comes below
    // openFolder refuses links in any component, so those in the base must be resolved beforehand.
    const auto resolved = resolvingSymlinks(base);
    OwnedFd fd = ParentFolder::openFolder(resolved, error);
    if (!fd) return out;
    auto path = resolved;
    for (const auto& name : subfolders) {
        OwnedFd child = openOrMakeChild(fd.get(), name, error);
        if (!child) return out;
        fd = std::move(child);
        path /= name;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        error = errnoCode(errno);
        return out;
    }
    // With no subfolders, the base itself is checked here and set to 0700.
    if (st.st_uid != ::geteuid()) {
        error = errnoCode(EPERM);
        return out;
    }
    // The mask includes the setuid, setgid and sticky bits, so 02700 is corrected as well as 0755.
    if ((st.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
        error = errnoCode(errno);
        return out;
    }
    // Filled in last, so each earlier return hands back an object that is not valid().
    out.fd_ = std::move(fd);
    out.path_ = std::move(path);
    return out;
}

std::error_code PrivateFolder::write(std::string_view name, std::string_view bytes) const {
    if (!fd_) return errnoCode(EBADF);
    if (!isPlainName(name)) return errnoCode(EINVAL);
    const std::string target(name);
    const std::string temp = tempName(name);
    OwnedFd file(::openat(fd_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return errnoCode(errno);
    // The error code is taken by value because unlinkat may overwrite errno.
    const auto fail = [&](int e) {
        ::unlinkat(fd_.get(), temp.c_str(), 0);
        return errnoCode(e);
    };
    std::size_t done = 0;
    // A write may take fewer bytes than asked, so the loop continues from where it stopped.
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // Released first so that the descriptor is not closed twice. A late write error can surface at
    // close, and it must be seen before the rename replaces the old file.
    if (::close(file.release()) != 0) return fail(errno);
    // A folder of that name is not replaced (EISDIR); a file or a link is.
    if (::renameat(fd_.get(), temp.c_str(), fd_.get(), target.c_str()) != 0) return fail(errno);
    return {};
}

} // namespace ovra
