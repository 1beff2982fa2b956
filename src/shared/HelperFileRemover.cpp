/*
 * Removes or measures a file or folder tree by working from open descriptors instead of resolving
 * whole paths again. The path-based calls go through locate, which matches a root, splits the rest
 * into plain names and opens each folder down to the entry's parent; the descriptor-based calls
 * then act on that parent and one name. Both tree walks keep a stack of open folder streams, and a
 * frame uses the descriptor of the frame below it, so children must be finished before their
 * parent is closed. A process-wide flag remembers a kernel without openat2.
 */
#include "shared/HelperFileRemover.h"

#include "shared/OvraHelperSecurity.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovra {
namespace {

// An open folder during a walk; the stream owns the descriptor.
struct OpenFolder {
    DIR* dir = nullptr;
    // Borrowed from the frame below, or from the caller for the first frame, so it is not closed
    // with this frame.
    int parentFD = -1;
    std::string name;
    // Set during a removal when something inside could not be examined, opened or removed; the
    // folder then stays and its parent is marked too.
    bool failed = false;
};

// Cleared the first time the kernel answers ENOSYS; the portable walk takes over.
std::atomic<bool> kernelHasOpenat2{true};

int openat2Beneath(int parentFD, const char* name) {
    // Zeroed because openat2 rejects a nonzero mode when the flags create no file.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(HelperFileRemover::walkingFlags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_NO_MAGICLINKS;
    return static_cast<int>(::syscall(SYS_openat2, parentFD, name, &how, sizeof how));
}

// Opens `name` below `parentFD` as a folder stream: no link, no other mount.
DIR* openFolder(int parentFD, const std::string& name, HelperFileRemover::Resolution resolution) {
    const int fd = HelperFileRemover::openFolderBeneath(parentFD, name, resolution);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    // fdopendir takes over the descriptor only on success, so after a failure it must be closed
    // here.
    if (!dir) ::close(fd);
    return dir;
}

bool isDotOrDotDot(const char* n) { return std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0; }

// st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
// bytes, even for a sparse file with a far larger length.
std::int64_t blocksOf(const struct stat& st) { return static_cast<std::int64_t>(st.st_blocks) * 512; }

// The first root that `path` equals or lies below.
const std::string* rootContaining(const std::vector<std::string>& roots, std::string_view path) {
    for (const auto& root : roots)
        if (OvraHelperSecurity::isUnderRoot(path, root)) return &root;
    return nullptr;
}

// Closes every stream still open when a walk is left early.
struct FolderStack {
    std::vector<OpenFolder> frames;
    // The walks pop a frame when they close its stream, so nothing left here has been closed
    // already.
    ~FolderStack() {
        for (auto& f : frames)
            if (f.dir) ::closedir(f.dir);
    }
};

} // namespace

const int HelperFileRemover::walkingFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

HelperFileRemover::HelperFileRemover(std::vector<std::string> deletableRoots, Resolution resolution)
    : deletableRoots_(std::move(deletableRoots)), resolution_(resolution) {}

bool HelperFileRemover::isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

int HelperFileRemover::openFolderBeneath(int parentFD, std::string_view name, Resolution resolution) {
    if (!isPlainName(name)) {
        errno = EINVAL;
        return -1;
    }
    const std::string text(name);
    // Relaxed order is enough: a thread that still sees the old value only makes one more call
    // that fails with ENOSYS and then falls through.
    if (resolution == Resolution::kernel && kernelHasOpenat2.load(std::memory_order_relaxed)) {
        const int fd = openat2Beneath(parentFD, text.c_str());
        // ENOSYS: an old kernel. EPERM: a system-call filter that does not know openat2 (a
        // real permission failure is EACCES). Either way the portable walk decides.
        if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
        // Only ENOSYS is remembered for the whole process; after EPERM the next call tries openat2
        // again.
        if (errno == ENOSYS) kernelHasOpenat2 = false;
    }
    OwnedFd fd(::openat(parentFD, text.c_str(), walkingFlags));
    if (!fd) return -1;
    // openat crosses mount points without complaint, so the mounts are compared after opening. An
    // identity that cannot be read counts as a different mount.
    const auto parent = mountIdentityOf(parentFD);
    const auto child = mountIdentityOf(fd.get());
    if (!parent || !child || !sameMount(*parent, *child)) {
        errno = EXDEV;
        return -1;
    }
    return fd.release();
}

bool HelperFileRemover::isUnderDeletableRoot(std::string_view path) const {
    return rootContaining(deletableRoots_, path) != nullptr;
}

std::optional<HelperFileRemover::Located> HelperFileRemover::locate(std::string_view path) const {
    // The names are later passed as C strings, which would end at the NUL and name another entry.
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string* root = rootContaining(deletableRoots_, path);
    if (!root || path == *root) return std::nullopt;

    std::vector<std::string> pieces;
    // With root "/data" and path "/data/a//b/" the rest is "/a//b/"; empty pieces are skipped,
    // which leaves "a" and "b".
    std::string_view rest = path.substr(root->size());
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (piece.empty()) continue;
        if (!isPlainName(piece)) return std::nullopt; // "." or ".." never reach the walk
        pieces.emplace_back(piece);
    }
    // Nothing but slashes followed the root, so the path means the root itself.
    if (pieces.empty()) return std::nullopt;

    Located out;
    out.chain.emplace_back(::open(root->c_str(), walkingFlags));
    if (!out.chain.back()) return std::nullopt;
    // Stops before the last piece: for "a", "b", "c" it opens a and b, and c becomes the name to
    // act on inside b.
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        OwnedFd next(openFolderBeneath(out.chain.back().get(), pieces[i], resolution_));
        if (!next) return std::nullopt;
        out.chain.push_back(std::move(next));
    }
    out.name = pieces.back();
    return out;
}

bool HelperFileRemover::safeRemove(std::string_view path, bool folderOnly) const {
    auto located = locate(path);
    if (!located) return false;
    // `located` owns the parent descriptor and has to stay alive until the removal returns.
    return removeEntry(located->chain.back().get(), located->name, resolution_, folderOnly);
}

std::int64_t HelperFileRemover::allocatedSize(std::string_view path) const {
    auto located = locate(path);
    if (!located) return 0;
    return allocatedSizeOfEntry(located->chain.back().get(), located->name, resolution_);
}

bool HelperFileRemover::removeEntry(int parentFD, const std::string& name, Resolution resolution, bool folderOnly) {
    if (!isPlainName(name)) return false;
    struct stat st;
    // Examines a link itself, so a link to a folder takes the non-folder branch and only the link
    // is unlinked.
    if (::fstatat(parentFD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) {
        if (!folderOnly) return ::unlinkat(parentFD, name.c_str(), 0) == 0;
        errno = ENOTDIR;
        return false;
    }

    // An explicit work list instead of recursion: a deep tree cannot exhaust the stack, and
    // running out of descriptors only makes the removal fail.
    FolderStack stack;
    DIR* top = openFolder(parentFD, name, resolution);
    if (!top) return false;
    stack.frames.push_back({top, parentFD, name, false});
    // Each pass handles one entry of the topmost folder. For a folder a holding file x and folder
    // b with file y, read in that order: x is unlinked, b is pushed, y is unlinked, b is popped
    // and removed, then a.
    for (;;) {
        OpenFolder& folder = stack.frames.back();
        const int folderFD = ::dirfd(folder.dir);
        // readdir returns null both at the end and on an error; clearing errno beforehand is what
        // tells them apart below.
        errno = 0;
        if (dirent* e = ::readdir(folder.dir)) {
            if (isDotOrDotDot(e->d_name)) continue;
            const std::string child = e->d_name;
            struct stat cst;
            if (::fstatat(folderFD, child.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0) {
                folder.failed = true;
            } else if (!S_ISDIR(cst.st_mode)) {
                if (::unlinkat(folderFD, child.c_str(), 0) != 0) folder.failed = true;
            } else if (DIR* sub = openFolder(folderFD, child, resolution)) {
                // push_back may move the frames and leave `folder` dangling, so it must not be
                // used after this. folderFD stays valid because the stream itself does not move.
                stack.frames.push_back({sub, folderFD, child, false});
            } else {
                folder.failed = true;
            }
            continue;
        }
        if (errno != 0) folder.failed = true;
        // The folder is done: close it, then remove it from its parent when it is empty.
        OpenFolder done = folder;
        // The copy above is needed because this destroys the frame. The parent's descriptor is
        // still open, since its frame lies below or the caller holds it.
        stack.frames.pop_back();
        ::closedir(done.dir);
        // AT_REMOVEDIR refuses a folder that is not empty, so an entry added during the walk makes
        // the removal fail rather than vanish.
        const bool ok = !done.failed && ::unlinkat(done.parentFD, done.name.c_str(), AT_REMOVEDIR) == 0;
        if (stack.frames.empty()) return ok;
        // Passes the failure upwards: one stuck file in a/b/c keeps c, b and a, while the walk
        // goes on to their other entries.
        if (!ok) stack.frames.back().failed = true;
    }
}

std::int64_t HelperFileRemover::allocatedSizeOfEntry(int parentFD, const std::string& name, Resolution resolution) {
    if (!isPlainName(name)) return 0;
    struct stat st;
    if (::fstatat(parentFD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    std::int64_t total = blocksOf(st);
    if (!S_ISDIR(st.st_mode)) return total;

    FolderStack stack;
    DIR* top = openFolder(parentFD, name, resolution);
    // A top folder that cannot be opened gives 0, not its own size already held in total.
    if (!top) return 0;
    stack.frames.push_back({top, parentFD, name, false});
    while (!stack.frames.empty()) {
        OpenFolder& folder = stack.frames.back();
        const int folderFD = ::dirfd(folder.dir);
        dirent* e = ::readdir(folder.dir);
        // A read error is treated like the end of the folder: what was counted so far is kept.
        if (!e) {
            ::closedir(folder.dir);
            stack.frames.pop_back();
            continue;
        }
        if (isDotOrDotDot(e->d_name)) continue;
        const std::string child = e->d_name;
        struct stat cst;
        // Measuring is best effort: an entry that cannot be examined, or a subfolder that cannot
        // be opened, adds nothing and does not stop the walk.
        if (::fstatat(folderFD, child.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(cst.st_mode)) {
            total += blocksOf(cst);
        } else if (DIR* sub = openFolder(folderFD, child, resolution)) {
            stack.frames.push_back({sub, folderFD, child, false});
        }
    }
    return total;
}

} // namespace ovra
