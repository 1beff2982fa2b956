#include "platform/files/WalkedFileOpener.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

namespace ovra {

namespace {

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// True when `text` is `folder` or lies below it.
bool isSameOrBelow(std::string_view text, std::string_view folder) {
    if (text.size() < folder.size() || text.compare(0, folder.size(), folder) != 0) return false;
    return text.size() == folder.size() || folder.back() == '/' || text[folder.size()] == '/';
}

// Where the next name starts after a folder's text ending at `end` (past any "/").
std::size_t nameStart(const std::string& text, std::size_t end) {
    while (end < text.size() && text[end] == '/') ++end;
    return end;
}

// How many names `names` ("a/b/c") holds; nothing when one of them would leave the folder it
// starts from ("." or "..").
std::optional<std::size_t> countNames(std::string_view names) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < names.size();) {
        std::size_t end = names.find('/', at);
        if (end == std::string_view::npos) end = names.size();
        const std::string_view name = names.substr(at, end - at);
        if (name == "." || name == "..") return std::nullopt;
        if (!name.empty()) ++count;
        at = end + 1;
    }
    return count;
}

} // namespace

WalkedFileOpener::WalkedFileOpener(std::string root) : root_(std::move(root)) {}

int WalkedFileOpener::openat2Below(int parent, const char* path, int flags) {
    // Every name at once, the kernel refusing a link at any of them and any way out of `parent`.
    struct open_how how {};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    const long fd = ::syscall(SYS_openat2, parent, path, &how, sizeof how);
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) openat2Works_ = false; // an older kernel, a filter
    return static_cast<int>(fd);
}

int WalkedFileOpener::openBelow(int parent, std::string_view names) {
    const auto count = countNames(names);
    if (!count) return -1;
    foldersOpened_ += *count;
    name_.assign(names);
    if (openat2Works_) {
        const int fd = openat2Below(parent, name_.c_str(), kFolderFlags | O_NOFOLLOW);
        if (fd >= 0 || openat2Works_) return fd;
    }
    // One name at a time.
    OwnedFd at;
    int dir = parent;
    for (std::size_t start = 0; start < name_.size();) {
        std::size_t end = name_.find('/', start);
        if (end == std::string::npos) end = name_.size();
        if (end > start) {
            const std::string name = name_.substr(start, end - start);
            at = OwnedFd(::openat(dir, name.c_str(), kFolderFlags | O_NOFOLLOW));
            if (!at) return -1;
            dir = at.get();
        }
        start = end + 1;
    }
    return at.release();
}

int WalkedFileOpener::heldAbove(std::string_view folder) {
    // Up to the deepest folder of the chain that is `folder` or lies above it, then to the
    // deepest one of those still held.
    while (chain_.size() > 1 && !isSameOrBelow(folder, std::string_view(branch_).substr(0, chain_.back().end))) chain_.pop_back();
    if (chain_.empty()) {
        ++foldersOpened_;
        OwnedFd fd(::open(root_.c_str(), kFolderFlags));
        if (!fd) return -1;
        chain_.push_back({root_.size(), std::move(fd)});
    }
    while (!chain_.back().fd) chain_.pop_back(); // the root's is always held
    branch_.assign(folder);                      // the folders kept are the start of it
    return chain_.back().fd.get();
}

int WalkedFileOpener::descend(std::string_view folder) {
    const int held = heldAbove(folder);
    if (held < 0 || chain_.back().end >= branch_.size()) return held;
    // The rest of the way from there in one step, holding the folder reached; the shallowest
    // one held but the root gives its descriptor up.
    const std::size_t start = nameStart(branch_, chain_.back().end);
    const int fd = openBelow(held, std::string_view(branch_).substr(start));
    if (fd < 0) return -1;
    chain_.push_back({branch_.size(), OwnedFd(fd)});
    if (chain_.size() > heldDescriptors + 1) chain_[chain_.size() - 1 - heldDescriptors].fd.reset();
    return fd;
}

ReadOnlyFile WalkedFileOpener::open(std::string_view folder, std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return ReadOnlyFile(-1, "");
    if (root_.empty() || !isSameOrBelow(folder, root_)) {
        ++foldersOpened_;
        name_.assign(folder);
        const OwnedFd dir(::open(name_.empty() ? "." : name_.c_str(), kFolderFlags | O_NOFOLLOW));
        name_.assign(name);
        return ReadOnlyFile(dir ? dir.get() : -1, name_.c_str());
    }
    // In a walk's order the next folder is the one before or lies below it: the way there is
    // opened and held. After a jump to another branch (files read in no order of folders) the
    // file is opened in one call from the deepest folder held above it, its folder left
    // unopened until a second file of it follows.
    const bool along = last_.empty() || isSameOrBelow(folder, last_);
    last_.assign(folder);
    if (!along && openat2Works_) {
        const int held = heldAbove(folder);
        if (held < 0) return ReadOnlyFile(-1, "");
        const std::size_t start = nameStart(branch_, chain_.back().end);
        const std::string_view names = std::string_view(branch_).substr(start);
        const auto count = countNames(names);
        if (!count) return ReadOnlyFile(-1, "");
        foldersOpened_ += *count;
        name_.assign(names);
        if (!name_.empty()) name_.push_back('/');
        name_.append(name);
        const int fd = openat2Below(held, name_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 || openat2Works_) return ReadOnlyFile(OwnedFd(fd));
        foldersOpened_ -= *count; // not offered after all: the way below, held
    }
    const int dir = descend(folder);
    name_.assign(name);
    return ReadOnlyFile(dir, name_.c_str());
}

} // namespace ovra
