#include "shared/HelperFileRemover.h"

#include "shared/OvraHelperSecurity.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ovra {
namespace {

// An open folder during a walk; the stream owns the descriptor.
struct OpenFolder {
    DIR* dir = nullptr;
    int parentFD = -1;
    std::string name;
    bool failed = false;
};

// Opens `name` below `parentFD` as a folder stream without following a link.
DIR* openFolder(int parentFD, const std::string& name) {
    const int fd = ::openat(parentFD, name.c_str(), HelperFileRemover::walkingFlags);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir) ::close(fd);
    return dir;
}

bool isDotOrDotDot(const char* n) { return std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0; }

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
    ~FolderStack() {
        for (auto& f : frames)
            if (f.dir) ::closedir(f.dir);
    }
};

} // namespace

const int HelperFileRemover::walkingFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

HelperFileRemover::HelperFileRemover(std::vector<std::string> deletableRoots)
    : deletableRoots_(std::move(deletableRoots)) {}

bool HelperFileRemover::isUnderDeletableRoot(std::string_view path) const {
    return rootContaining(deletableRoots_, path) != nullptr;
}

std::optional<HelperFileRemover::Located> HelperFileRemover::locate(std::string_view path) const {
    const std::string* root = rootContaining(deletableRoots_, path);
    if (!root || path == *root) return std::nullopt;

    std::vector<std::string> pieces;
    std::string_view rest = path.substr(root->size());
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view piece = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (!piece.empty()) pieces.emplace_back(piece);
    }
    if (pieces.empty()) return std::nullopt;

    Located out;
    out.chain.emplace_back(::open(root->c_str(), walkingFlags));
    if (!out.chain.back()) return std::nullopt;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        OwnedFd next(::openat(out.chain.back().get(), pieces[i].c_str(), walkingFlags));
        if (!next) return std::nullopt;
        out.chain.push_back(std::move(next));
    }
    out.name = pieces.back();
    return out;
}

bool HelperFileRemover::safeRemove(std::string_view path) const {
    auto located = locate(path);
    if (!located) return false;
    return removeEntry(located->chain.back().get(), located->name);
}

std::int64_t HelperFileRemover::allocatedSize(std::string_view path) const {
    auto located = locate(path);
    if (!located) return 0;
    return allocatedSizeOfEntry(located->chain.back().get(), located->name);
}

bool HelperFileRemover::removeEntry(int parentFD, const std::string& name) {
    struct stat st;
    if (::fstatat(parentFD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return ::unlinkat(parentFD, name.c_str(), 0) == 0;

    // An explicit work list instead of recursion: a deep tree cannot exhaust the stack, and
    // running out of descriptors only makes the removal fail.
    FolderStack stack;
    DIR* top = openFolder(parentFD, name);
    if (!top) return false;
    stack.frames.push_back({top, parentFD, name, false});
    for (;;) {
        OpenFolder& folder = stack.frames.back();
        const int folderFD = ::dirfd(folder.dir);
        errno = 0;
        if (dirent* e = ::readdir(folder.dir)) {
            if (isDotOrDotDot(e->d_name)) continue;
            const std::string child = e->d_name;
            struct stat cst;
            if (::fstatat(folderFD, child.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0) {
                folder.failed = true;
            } else if (!S_ISDIR(cst.st_mode)) {
                if (::unlinkat(folderFD, child.c_str(), 0) != 0) folder.failed = true;
            } else if (DIR* sub = openFolder(folderFD, child)) {
                stack.frames.push_back({sub, folderFD, child, false});
            } else {
                folder.failed = true;
            }
            continue;
        }
        if (errno != 0) folder.failed = true;
        // The folder is done: close it, then remove it from its parent when it is empty.
        OpenFolder done = folder;
        stack.frames.pop_back();
        ::closedir(done.dir);
        const bool ok = !done.failed && ::unlinkat(done.parentFD, done.name.c_str(), AT_REMOVEDIR) == 0;
        if (stack.frames.empty()) return ok;
        if (!ok) stack.frames.back().failed = true;
    }
}

std::int64_t HelperFileRemover::allocatedSizeOfEntry(int parentFD, const std::string& name) {
    struct stat st;
    if (::fstatat(parentFD, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    std::int64_t total = blocksOf(st);
    if (!S_ISDIR(st.st_mode)) return total;

    FolderStack stack;
    DIR* top = openFolder(parentFD, name);
    if (!top) return 0;
    stack.frames.push_back({top, parentFD, name, false});
    while (!stack.frames.empty()) {
        OpenFolder& folder = stack.frames.back();
        const int folderFD = ::dirfd(folder.dir);
        dirent* e = ::readdir(folder.dir);
        if (!e) {
            ::closedir(folder.dir);
            stack.frames.pop_back();
            continue;
        }
        if (isDotOrDotDot(e->d_name)) continue;
        const std::string child = e->d_name;
        struct stat cst;
        if (::fstatat(folderFD, child.c_str(), &cst, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISDIR(cst.st_mode)) {
            total += blocksOf(cst);
        } else if (DIR* sub = openFolder(folderFD, child)) {
            stack.frames.push_back({sub, folderFD, child, false});
        }
    }
    return total;
}

} // namespace ovra
