/*
 * Runs the folder scan on a background task and holds its result for the page. Each scan gets its
 * own generation number; progress and the finished tree carry it back and are dropped once a newer
 * scan or a cancel has moved the number on. A finished tree becomes the root, and the drill path
 * holds nodes inside it. State changes end in changed(), which tells the page to read the model
 * again.
 */
#include "features/spacemap/SpaceMapModel.h"

#include "infrastructure/scanning/DiskTreeScanner.h"

#include <algorithm>
#include <system_error>

namespace ovra {

std::optional<std::filesystem::path> scanPathArgument(const QStringList& arguments) {
    static const QString prefix = QStringLiteral("--scanpath=");
    for (const auto& a : arguments) {
        if (!a.startsWith(prefix)) continue;
        std::filesystem::path p(a.mid(prefix.size()).toStdString());
        // An empty value ends the search; a later "--scanpath=" is not looked at.
        if (p.empty()) return std::nullopt;
        std::error_code ec;
        auto absolute = std::filesystem::absolute(p, ec);
        return ec ? p : absolute;
    }
    return std::nullopt;
}

SpaceMapModel::ScanFunction SpaceMapModel::scannerFunction(std::shared_ptr<DiskTreeScanner> scanner) {
    return [scanner = std::move(scanner)](const std::filesystem::path& url, const ProgressCallback& progress,
                                          std::stop_token stop) { return scanner->scan(url, progress, stop); };
}

SpaceMapModel::SpaceMapModel(ScanFunction scan, Options options, QObject* parent)
    : QObject(parent), scan_(std::move(scan)), options_(std::move(options)) {
    // Reads options_, since `options` has been moved from.
    scanRoot_ = scanPathArgument(options_.arguments).value_or(options_.home);
}

SpaceMapModel::~SpaceMapModel() {
    task_.cancel();
    releaseTree(std::move(root_));
}

void SpaceMapModel::setScanRoot(std::filesystem::path path) {
    scanRoot_ = std::move(path);
    emit changed();
}

std::shared_ptr<DiskNode> SpaceMapModel::current() const { return stack_.empty() ? root_ : stack_.back(); }

void SpaceMapModel::scan() {
    task_.cancel();
    const auto generation = ++generation_;
    isScanning_ = true;
    scannedBytes_ = 0;
    scanMessage_.clear();
    // The path shares ownership of the tree, so it is emptied first; otherwise releaseTree() would
    // see more than one owner and leave the tree alone.
    stack_.clear();
    releaseTree(std::move(root_));
    root_.reset();
    emit changed();

    QPointer<SpaceMapModel> guard(this);
    ProgressCallback progress = [guard, generation](const ScanProgress& p) {
        postToGui(guard, [guard, generation, p] { guard->applyProgress(generation, p); });
    };
    task_ = runInBackground(
        this,
        [scan = scan_, url = scanRoot_, progress = std::move(progress)](std::stop_token stop) {
            // An empty scan function gives no tree; finish() then ends the scan with a null root.
            return scan ? scan(url, progress, stop) : std::shared_ptr<DiskNode>{};
        },
        [this, generation](std::shared_ptr<DiskNode> tree) { finish(generation, std::move(tree)); });
}

void SpaceMapModel::finish(std::uint64_t generation, std::shared_ptr<DiskNode> tree) {
    if (generation != generation_ || !isScanning_) {
        releaseTree(std::move(tree));
        return;
    }
    root_ = std::move(tree);
    stack_.clear();
    isScanning_ = false;
    emit changed();
}

// scan() has already dropped the old tree, so a cancelled scan leaves no root.
void SpaceMapModel::cancel() {
    task_.cancel();
    ++generation_; // what is still on its way from the cancelled run is dropped
    isScanning_ = false;
    emit changed();
}

void SpaceMapModel::applyProgress(std::uint64_t generation, const ScanProgress& p) {
    if (generation != generation_ || !isScanning_) return;
    scannedBytes_ = p.bytesFound;
    if (!p.message.empty()) scanMessage_ = QString::fromStdString(p.message);
    emit changed();
}

// `node` must belong to the tree under root_. The entry pushed points at the node but shares
// ownership with root_, so it keeps the whole tree alive.
bool SpaceMapModel::drill(const DiskNode* node) {
    if (!node || !root_ || !node->isDirectory || node->children.empty()) return false;
    // The tree is fixed once scanned: a node lives as long as its root.
    stack_.push_back(std::shared_ptr<DiskNode>(root_, const_cast<DiskNode*>(node)));
    emit changed();
    return true;
}

// Index 0 on a path of three leaves one. The min() stops a large index from growing the path with
// null entries.
void SpaceMapModel::pop(int index) {
    if (index < 0)
        stack_.clear();
    else
        stack_.resize(std::min(stack_.size(), static_cast<std::size_t>(index) + 1));
    emit changed();
}

void SpaceMapModel::chooseFolder() {
    if (!options_.pickFolder) return;
    const auto chosen = options_.pickFolder();
    if (!chosen) return;
    scanRoot_ = *chosen;
    scan();
}

void SpaceMapModel::releaseTree(std::shared_ptr<DiskNode> tree) {
    // While someone else still holds the tree, a worker could not free it; the last holder does.
    if (!tree || tree.use_count() > 1) return;
    // A large tree takes a while to free: let a worker do it.
    runInBackground(
        nullptr, [tree = std::move(tree)](std::stop_token) mutable { tree.reset(); }, [] {});
}

} // namespace ovra
