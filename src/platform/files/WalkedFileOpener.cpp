#include "platform/files/WalkedFileOpener.h"

#include <fcntl.h>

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

} // namespace

WalkedFileOpener::WalkedFileOpener(std::string root) : root_(std::move(root)) {}

int WalkedFileOpener::openStep(int parent, std::string_view name) {
    if (name == "." || name == "..") return -1; // never out of the folder above
    name_.assign(name);
    ++foldersOpened_;
    return ::openat(parent, name_.c_str(), kFolderFlags | O_NOFOLLOW);
}

int WalkedFileOpener::descend(std::string_view folder) {
    // Up to the deepest folder of the chain that is `folder` or lies above it.
    while (chain_.size() > 1 && !isSameOrBelow(folder, std::string_view(branch_).substr(0, chain_.back().end))) chain_.pop_back();
    if (chain_.empty()) {
        ++foldersOpened_;
        OwnedFd fd(::open(root_.c_str(), kFolderFlags));
        if (!fd) return -1;
        chain_.push_back({root_.size(), std::move(fd)});
    }
    branch_.assign(folder); // the folders kept are the start of it
    // Folders of the chain whose descriptors were given up, opened again from the deepest one
    // held, then the folders below the chain's last one, each holding its descriptor while it
    // is among the deepest.
    std::size_t held = chain_.size() - 1;
    while (!chain_[held].fd) --held; // the root's is always held
    auto hold = [&](std::size_t level) {
        if (level > heldDescriptors) chain_[level - heldDescriptors].fd.reset();
    };
    for (std::size_t level = held + 1; level < chain_.size(); ++level) {
        const std::size_t start = nameStart(branch_, chain_[level - 1].end);
        const int fd = openStep(chain_[level - 1].fd.get(), std::string_view(branch_).substr(start, chain_[level].end - start));
        if (fd < 0) {
            chain_.resize(level);
            return -1;
        }
        chain_[level].fd.reset(fd);
        hold(level);
    }
    for (std::size_t start = nameStart(branch_, chain_.back().end); start < branch_.size();
         start = nameStart(branch_, chain_.back().end)) {
        std::size_t end = branch_.find('/', start);
        if (end == std::string::npos) end = branch_.size();
        const int fd = openStep(chain_.back().fd.get(), std::string_view(branch_).substr(start, end - start));
        if (fd < 0) return -1;
        chain_.push_back({end, OwnedFd(fd)});
        hold(chain_.size() - 1);
    }
    return chain_.back().fd.get();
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
    const int dir = descend(folder);
    name_.assign(name);
    return ReadOnlyFile(dir, name_.c_str());
}

} // namespace ovra
