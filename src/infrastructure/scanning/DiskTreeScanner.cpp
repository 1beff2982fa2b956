/*
 * The folders at the top are listed in parallel; then each entry of those folders, and each other
 * entry at the top, is one task that builds its subtree recursively through nodeFor and build.
 * aggregate turns finished children into a folder node, and collapse orders and pools the finished
 * tree for display. One Walk is shared by all tasks and holds the device, the hard-link registry,
 * the byte total and the time of the last report. collapse has to come last, as its threshold
 * depends on complete sizes.
 */
#include "infrastructure/scanning/DiskTreeScanner.h"

#include "common/WindowedWork.h"
#include "platform/files/DirectoryWalker.h"
#include "platform/files/FileStatus.h"
#include "platform/files/VolumeSpace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace ovra {

namespace fs = std::filesystem;
using NodePtr = std::shared_ptr<DiskNode>;

namespace {

std::string nameOf(const fs::path& p) {
    const std::string n = p.filename().native();
    return n.empty() ? p.native() : n;
}

// One tree walk's memory of hard-linked files, shared by its threads.
class LinkRegistry {
public:
    // The blocks an entry adds: 0 for a further name of a file already counted.
    std::int64_t blocksOf(const FileStatus& st) {
        // A folder's link count does not mean further names to count once, so folders skip the
        // registry, as do files with a single name, which saves the lock.
        if (st.isDirectory || st.linkCount <= 1) return st.allocatedSize;
        std::lock_guard guard(mutex_);
        // emplace succeeds only for the first name seen: a file of 8 MB with two names adds 8 MB
        // and then 0. Which name gets the blocks depends on which thread comes first.
        return seen_.emplace(st.device, st.inode).second ? st.allocatedSize : 0;
    }

private:
    std::mutex mutex_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;
};

// State of one scan, passed to its tasks by reference. What changes during the walk is atomic or,
// in links, under a lock; the rest is set before the tasks start.
struct Walk {
    std::uint64_t device = 0;
    LinkRegistry links;
    std::stop_token stop;
    const ProgressCallback* progress = nullptr;
    std::int64_t intervalNs = 0;
    std::atomic<std::int64_t> found{0};
    std::atomic<std::int64_t> lastReportNs{0};

    // The blocks an entry adds, counted into the running total; the total and the entry's name
    // are reported while the walk goes on, at most once per interval.
    std::int64_t count(const FileStatus& st, const fs::path& entry) {
        const std::int64_t blocks = links.blocksOf(st);
        report(entry, found.fetch_add(blocks, std::memory_order_relaxed) + blocks);
        return blocks;
    }
    void report(const fs::path& entry, std::int64_t total) {
        if (!progress || !*progress) return;
        if (intervalNs > 0) {
            const std::int64_t now =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
            // When several threads find the interval over at once, the exchange succeeds for one
            // of them and the others drop their report.
            std::int64_t last = lastReportNs.load(std::memory_order_relaxed);
            if (now - last < intervalNs || !lastReportNs.compare_exchange_strong(last, now)) return;
        }
        (*progress)(ScanProgress{std::nullopt, nameOf(entry), total});
    }
};

// A folder node from built children: small ones summed into "其他文件", the folder's own
// blocks added to its size.
NodePtr aggregate(const fs::path& folder, std::vector<NodePtr> children, std::int64_t ownBlocks) {
    // Pooling changes the nodes, not the total: children of 20, 5 and 3 MB give 28 MB plus the
    // folder's own blocks, shown as one node of 20 MB and one pooled node of 8 MB.
    std::int64_t total = ownBlocks;
    std::int64_t pooled = 0;
    std::vector<NodePtr> kept;
    for (auto& c : children) {
        total += c->size;
        if (c->size >= DiskTreeScanner::minFileNodeBytes)
            kept.push_back(std::move(c));
        else
            pooled += c->size;
    }
    if (pooled > 0) kept.push_back(DiskNode::make(folder, DiskTreeScanner::otherFilesName, true, pooled));
    return DiskNode::make(folder, nameOf(folder), true, total, std::move(kept));
}

// Everything below a folder too deep to expand, as one figure.
std::int64_t subtreeBlocks(const fs::path& folder, const FileStatus& st, Walk& walk) {
    std::int64_t sum = walk.count(st, folder);
    walkDirectory(folder, WalkOptions{true, walk.stop}, [&](const WalkEntry& e) {
        if (e.status.device != walk.device) return WalkAction::skipChildren;
        sum += walk.count(e.status, e.path());
        return WalkAction::proceed;
    });
    return sum;
}

NodePtr build(const fs::path& folder, const FileStatus& st, int level, Walk& walk);

NodePtr nodeFor(const DirectoryChild& c, int level, Walk& walk) {
    // After a stop the entry still gets a node, of size 0, so each task delivers a result and the
    // folder waiting for it can finish.
    if (walk.stop.stop_requested()) return DiskNode::make(c.path, nameOf(c.path), false, 0);
    if (!c.status.isDirectory) return DiskNode::make(c.path, nameOf(c.path), false, walk.count(c.status, c.path));
    // A mount point: another volume is not part of this one's picture.
    if (c.status.device != walk.device) return DiskNode::make(c.path, nameOf(c.path), true, 0);
    // Entries of the scanned folder are level 1. A folder at level 7 becomes a leaf, not marked as
    // a directory, with its subtree as one size.
    if (level > DiskTreeScanner::maxDepth)
        return DiskNode::make(c.path, nameOf(c.path), false, subtreeBlocks(c.path, c.status, walk));
    return build(c.path, c.status, level, walk);
}

NodePtr build(const fs::path& folder, const FileStatus& st, int level, Walk& walk) {
    if (walk.stop.stop_requested()) return DiskNode::make(folder, nameOf(folder), true, 0);
    std::error_code ec;
    std::vector<NodePtr> children;
    for (const auto& c : listDirectoryWithStatus(folder, ec)) {
        if (walk.stop.stop_requested()) break;
        children.push_back(nodeFor(c, level + 1, walk));
    }
    return aggregate(folder, std::move(children), walk.count(st, folder));
}

} // namespace

DiskTreeScanner::DiskTreeScanner(std::shared_ptr<FileSystemService> fs) : DiskTreeScanner(std::move(fs), Limits{}) {}

DiskTreeScanner::DiskTreeScanner(std::shared_ptr<FileSystemService> fs, Limits limits)
    : fs_(std::move(fs)),
      maxChildrenPerNode_(limits.maxChildrenPerNode),
      minVisibleFraction_(limits.minVisibleFraction),
      progressInterval_(limits.progressInterval) {}

NodePtr DiskTreeScanner::scan(const fs::path& url, const ProgressCallback& progress, std::stop_token stop) const {
    // Anything but a folder whose status can be read is a single leaf, sized by the file service,
    // or 0 without one.
    const auto rootStatus = fileStatus(url);
    if (!rootStatus || !rootStatus->isDirectory)
        return DiskNode::make(url, nameOf(url), false, fs_ ? fs_->allocatedSize(url) : 0);
    if (isPseudoFileSystem(url)) return DiskNode::make(url, nameOf(url), true, 0);

    Walk walk{rootStatus->device, {}, stop};
    walk.progress = &progress;
    walk.intervalNs = std::chrono::duration_cast<std::chrono::nanoseconds>(progressInterval_).count();
    // At least 2, also when hardware_concurrency returns 0 because it cannot tell.
    const std::size_t width = std::max(2u, std::thread::hardware_concurrency());
    std::vector<NodePtr> rootChildren;
    // rootChildren, built and remaining have no lock, so the second callback of runWindowed must
    // run one call at a time.
    auto finishTopEntry = [&](NodePtr node) {
        walk.report(node->url, walk.found.load(std::memory_order_relaxed));
        rootChildren.push_back(std::move(node));
    };

    // Level 1 folders are listed in parallel; then every entry of the scanned folder and of
    // those folders is one task, deeper levels are built inside the tasks.
    std::error_code ec;
    // Folders and tasks keep pointers into this list, and tasks also into each folder's children,
    // so neither may change once the tasks are made.
    const auto top = listDirectoryWithStatus(url, ec);
    struct Folder {
        const DirectoryChild* entry;
        std::vector<DirectoryChild> children;
        std::vector<NodePtr> built;
        std::size_t remaining = 0;
    };
    std::vector<Folder> folders;
    struct Task {
        const DirectoryChild* entry;
        int folder; // -1: an entry of the scanned folder itself
    };
    std::vector<Task> tasks;
    for (const auto& c : top) {
        // Files, mount points and, after a stop, the folders still to come become tasks of their
        // own; nodeFor gives the last two size 0.
        if (c.status.isDirectory && c.status.device == walk.device && !stop.stop_requested())
            folders.push_back(Folder{&c, {}, {}, 0});
        else
            tasks.push_back(Task{&c, -1});
    }
    runWindowed(
        folders.size(), width,
        [&](std::size_t i) {
            std::error_code e;
            return stop.stop_requested() ? std::vector<DirectoryChild>{} : listDirectoryWithStatus(folders[i].entry->path, e);
        },
        [&](std::size_t i, std::vector<DirectoryChild> children) { folders[i].children = std::move(children); });
    for (std::size_t i = 0; i < folders.size(); ++i) {
        folders[i].remaining = folders[i].children.size();
        for (const auto& c : folders[i].children) tasks.push_back(Task{&c, static_cast<int>(i)});
    }
    auto finishFolder = [&](Folder& f) {
        finishTopEntry(aggregate(f.entry->path, std::move(f.built), walk.count(f.entry->status, f.entry->path)));
    };
    // An empty folder has no task that would bring remaining down to 0, so it is finished here.
    for (auto& f : folders)
        if (f.remaining == 0) finishFolder(f);

    runWindowed(
        tasks.size(), width, [&](std::size_t i) { return nodeFor(*tasks[i].entry, tasks[i].folder < 0 ? 1 : 2, walk); },
        [&](std::size_t i, NodePtr node) {
            if (tasks[i].folder < 0) return finishTopEntry(std::move(node));
            Folder& f = folders[static_cast<std::size_t>(tasks[i].folder)];
            f.built.push_back(std::move(node));
            // Tasks of different folders may be mixed, so the count, not the position, tells when
            // a folder has all its children.
            if (--f.remaining == 0) finishFolder(f);
        });

    NodePtr root = aggregate(url, std::move(rootChildren), walk.links.blocksOf(*rootStatus));
    collapse(*root, root->size);
    return root;
}

// Both calls here pass the node's own size as parentSize. For 10 GB and a fraction of 0.005 the
// threshold is 50 MB, and smaller children go into the remainder.
void DiskTreeScanner::collapse(DiskNode& node, std::int64_t parentSize) const {
    if (node.children.empty()) return;
    // Sorted first because position decides below: from index maxChildrenPerNode_ on, children are
    // pooled whatever their size.
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const NodePtr& a, const NodePtr& b) { return a->size > b->size; });
    const auto threshold =
        static_cast<std::int64_t>(static_cast<double>(std::max<std::int64_t>(parentSize, 1)) * minVisibleFraction_);
    std::vector<NodePtr> visible;
    std::int64_t remainder = 0;
    for (std::size_t i = 0; i < node.children.size(); ++i) {
        const NodePtr& c = node.children[i];
        // The pool made by aggregate is merged into the remainder, so a folder does not show two
        // pools.
        if (static_cast<int>(i) >= maxChildrenPerNode_ || c->size < threshold || c->name == otherFilesName)
            remainder += c->size;
        else
            visible.push_back(c);
    }
    // Placed last whatever its size; the children's sizes still add up to the same sum as before.
    if (remainder > 0) visible.push_back(DiskNode::make(node.url, otherName, true, remainder));
    node.children = std::move(visible);
    for (const auto& c : node.children)
        if (c->isDirectory && c->name != otherName && c->name != otherFilesName) collapse(*c, c->size);
}

} // namespace ovra
