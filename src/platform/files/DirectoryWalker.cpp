#include "platform/files/DirectoryWalker.h"

#include "common/OwnedFd.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>

namespace ovra {

namespace {

struct Child {
    std::string name;
    FileStatus status;
};

// Room for the names of one read of a folder; one per walk, reused for every folder.
using NameBuffer = std::vector<char>;
constexpr std::size_t kNameBufferSize = 32u << 10;

// Calls `each` with every name in the folder open at `fd` but "." and "..", setting `error` when
// reading stops on a failure. Reads the folder's records straight into `buffer` (a directory
// stream would ask the kernel about the descriptor three more times and allocate per folder).
template <typename Each>
void forEachName(int fd, NameBuffer& buffer, std::error_code& error, Each&& each) {
    if (buffer.size() < kNameBufferSize) buffer.resize(kNameBufferSize);
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error.assign(errno, std::generic_category());
            return;
        }
        if (n == 0) return;
        for (ssize_t at = 0; at < n;) {
            struct dirent64 e;
            std::memcpy(&e, buffer.data() + at, offsetof(struct dirent64, d_name));
            const char* name = buffer.data() + at + offsetof(struct dirent64, d_name);
            at += e.d_reclen;
            if (e.d_reclen == 0) return; // never from a sound kernel; stops rather than spins
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
            each(name);
        }
    }
}

// Reads the folder open at `fd` completely and hands the descriptor back, so that folders
// inside it can be opened relative to it.
OwnedFd readOpenFolder(OwnedFd fd, NameBuffer& buffer, std::vector<Child>& out, std::error_code& error) {
    if (!fd) return fd;
    const int dfd = fd.get();
    forEachName(dfd, buffer, error, [&](const char* n) {
        if (auto st = fileStatusAt(dfd, n)) out.push_back(Child{n, *st});
    });
    return fd;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Reads a folder named by its path (a link to a folder is followed there, as the caller named it).
bool readFolder(const std::filesystem::path& folder, std::vector<Child>& out, std::error_code& error) {
    OwnedFd fd(::open(folder.c_str(), kFolderFlags));
    if (!fd) {
        error.assign(errno, std::generic_category());
        return false;
    }
    NameBuffer buffer;
    return static_cast<bool>(readOpenFolder(std::move(fd), buffer, out, error));
}

struct Frame {
    std::vector<Child> children;
    std::size_t next = 0;
    std::size_t folderEnd = 0;  // one past the last folder among the children
    std::size_t textLength = 0; // of this folder's path at the start of the walk's text
    OwnedFd dir;                // open while folders inside it remain to be entered
    int depth = 1;
};

// A folder's other entries before its subfolders, each kind in the folder's order: the entries
// of one folder then come one after another in the walk.
void filesFirst(std::vector<Child>& children) {
    std::stable_partition(children.begin(), children.end(), [](const Child& c) { return !c.status.isDirectory; });
}

std::size_t folderEnd(const std::vector<Child>& children) {
    for (std::size_t i = children.size(); i > 0; --i)
        if (children[i - 1].status.isDirectory) return i;
    return 0;
}

} // namespace

bool walkDirectory(const std::filesystem::path& root, const WalkOptions& options,
                   const std::function<WalkAction(const WalkEntry&)>& visitor) {
    struct stat rootSt;
    if (::stat(root.c_str(), &rootSt) != 0 || !S_ISDIR(rootSt.st_mode)) return true;
    const auto rootDevice = static_cast<std::uint64_t>(rootSt.st_dev);

    // The path of the folder being read, one name added on the way down and cut on the way up.
    std::string text = root.native();
    NameBuffer names;
    std::vector<Frame> stack;
    std::size_t held = 0; // frames holding their folder open
    auto push = [&](Frame f) {
        if (f.dir) ++held;
        stack.push_back(std::move(f));
        if (held <= options.heldFolders) return;
        for (Frame& g : stack) // the shallowest one gives its folder up
            if (g.dir) {
                g.dir.reset();
                --held;
                break;
            }
    };
    auto release = [&](Frame& f) {
        if (!f.dir) return;
        f.dir.reset();
        --held;
    };
    {
        Frame f;
        std::error_code ec;
        f.dir = readOpenFolder(OwnedFd(::open(root.c_str(), kFolderFlags)), names, f.children, ec);
        if (!f.dir) return true;
        filesFirst(f.children);
        f.folderEnd = folderEnd(f.children);
        f.textLength = text.size();
        if (f.folderEnd == 0) f.dir.reset();
        push(std::move(f));
    }
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.children.size()) {
            release(top);
            stack.pop_back();
            continue;
        }
        if (options.stop.stop_requested()) return false;
        if (top.next > 0 && top.next < top.children.size() && top.children[top.next].status.isDirectory &&
            !top.children[top.next - 1].status.isDirectory) {
            // The folder's other entries are behind: only its folders stay listed while the walk
            // is below it, so a branch holds a few entries per folder, not whole listings.
            std::vector<Child> folders(std::make_move_iterator(top.children.begin() + static_cast<long>(top.next)),
                                       std::make_move_iterator(top.children.end()));
            top.children = std::move(folders);
            top.folderEnd -= top.next;
            top.next = 0;
        }
        const std::size_t index = top.next++;
        const Child& c = top.children[index];
        text.resize(top.textLength);
        const int depth = top.depth;
        const WalkAction action = visitor(WalkEntry{text, c.name, c.status, depth});
        if (action == WalkAction::stop) return false;
        const bool enter = action != WalkAction::skipChildren && c.status.isDirectory &&
                           !(options.stayOnDevice && c.status.device != rootDevice);
        if (!enter) {
            if (top.next >= top.folderEnd) release(top);
            continue;
        }
        if (!text.empty() && text.back() != '/') text.push_back('/');
        text.append(c.name);
        OwnedFd fd(top.dir ? ::openat(top.dir.get(), c.name.c_str(), kFolderFlags | O_NOFOLLOW)
                           : ::open(text.c_str(), kFolderFlags | O_NOFOLLOW));
        if (top.next >= top.folderEnd) release(top); // no other folder to enter here
        Frame f;
        f.depth = depth + 1;
        f.textLength = text.size();
        std::error_code ec;
        f.dir = readOpenFolder(std::move(fd), names, f.children, ec);
        filesFirst(f.children);
        f.folderEnd = folderEnd(f.children);
        if (f.folderEnd == 0) f.dir.reset();
        if (!f.children.empty()) push(std::move(f)); // `top` is not used after this
    }
    return true;
}

std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::vector<std::filesystem::path> out;
    const OwnedFd fd(::open(folder.c_str(), kFolderFlags));
    if (!fd) {
        error.assign(errno, std::generic_category());
        return out;
    }
    NameBuffer buffer;
    forEachName(fd.get(), buffer, error, [&](const char* n) { out.push_back(folder / n); });
    return out;
}

std::vector<DirectoryChild> listDirectoryWithStatus(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::vector<Child> children;
    std::vector<DirectoryChild> out;
    if (!readFolder(folder, children, error)) return out;
    out.reserve(children.size());
    for (auto& c : children) out.push_back(DirectoryChild{folder / c.name, c.status});
    return out;
}

} // namespace ovra
