#include "platform/files/DirectoryWalker.h"

#include "common/OwnedFd.h"
#include "platform/files/OwnedDir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace ovra {

namespace {

struct Child {
    std::string name;
    FileStatus status;
};

// Calls `each` with every name in the open folder but "." and "..", setting `error` when
// reading stops on a failure.
template <typename Each>
void forEachName(DIR* dir, std::error_code& error, Each&& each) {
    for (;;) {
        errno = 0;
        const struct dirent* e = ::readdir(dir);
        if (!e) {
            if (errno != 0) error.assign(errno, std::generic_category());
            return;
        }
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        each(n);
    }
}

// Reads one folder completely and closes it again, so a deep walk holds one descriptor.
bool readFolder(const std::filesystem::path& folder, bool followRootLink, std::vector<Child>& out, std::error_code& error) {
    int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (!followRootLink) flags |= O_NOFOLLOW;
    OwnedFd fd(::open(folder.c_str(), flags));
    if (!fd) {
        error.assign(errno, std::generic_category());
        return false;
    }
    OwnedDir dir(::fdopendir(fd.get()));
    if (!dir) {
        error.assign(errno, std::generic_category());
        return false;
    }
    fd.release(); // the stream owns it now
    const int dfd = ::dirfd(dir.get());
    forEachName(dir.get(), error, [&](const char* n) {
        if (auto st = fileStatusAt(dfd, n)) out.push_back(Child{n, *st});
    });
    return true;
}

struct Frame {
    std::filesystem::path folder;
    std::vector<Child> children;
    size_t next = 0;
    int depth = 1;
};

} // namespace

bool walkDirectory(const std::filesystem::path& root, const WalkOptions& options,
                   const std::function<WalkAction(const WalkEntry&)>& visitor) {
    struct stat rootSt;
    if (::stat(root.c_str(), &rootSt) != 0 || !S_ISDIR(rootSt.st_mode)) return true;
    const auto rootDevice = static_cast<std::uint64_t>(rootSt.st_dev);

    std::vector<Frame> stack;
    {
        Frame f{root, {}, 0, 1};
        std::error_code ec;
        if (!readFolder(root, true, f.children, ec)) return true;
        stack.push_back(std::move(f));
    }
    std::filesystem::path path;
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.children.size()) {
            stack.pop_back();
            continue;
        }
        if (options.stop.stop_requested()) return false;
        Child& c = top.children[top.next++];
        path = top.folder / c.name;
        const int depth = top.depth;
        const WalkAction action = visitor(WalkEntry{path, c.status, depth});
        if (action == WalkAction::stop) return false;
        if (action == WalkAction::skipChildren || !c.status.isDirectory) continue;
        if (options.stayOnDevice && c.status.device != rootDevice) continue;
        Frame f{path, {}, 0, depth + 1};
        std::error_code ec;
        if (readFolder(path, false, f.children, ec) && !f.children.empty()) stack.push_back(std::move(f));
    }
    return true;
}

std::vector<std::filesystem::path> listDirectory(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::vector<std::filesystem::path> out;
    OwnedDir dir(::opendir(folder.c_str()));
    if (!dir) {
        error.assign(errno, std::generic_category());
        return out;
    }
    forEachName(dir.get(), error, [&](const char* n) { out.push_back(folder / n); });
    return out;
}

std::vector<DirectoryChild> listDirectoryWithStatus(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::vector<Child> children;
    std::vector<DirectoryChild> out;
    if (!readFolder(folder, true, children, error)) return out;
    out.reserve(children.size());
    for (auto& c : children) out.push_back(DirectoryChild{folder / c.name, c.status});
    return out;
}

} // namespace ovra
