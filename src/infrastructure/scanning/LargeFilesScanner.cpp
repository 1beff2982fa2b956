/*
 * Collects large files from the home folder with one deep walk per top-level folder and one
 * shallow pass over the home's own entries. Each part fills a private list, so walks only meet at
 * the progress callback, the running byte total and the final joining of lists. The joined list is
 * sorted by size, cut to the item limit and returned as a single group. Every file passes the
 * safety engine for the Trash before it is listed.
 */
#include "infrastructure/scanning/LargeFilesScanner.h"

#include "common/AtomicInt.h"
#include "common/FolderResolver.h"
#include "common/OvraLog.h"
#include "common/ParallelFor.h"
#include "common/Paths.h"
#include "common/Uuid.h"
#include "design/locale/Localization.h"
#include "domain/ByteCount.h"
#include "domain/SizeLimit.h"
#include "infrastructure/BackgroundCall.h"
#include "infrastructure/scanning/ScannerMetadata.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace ovra {

namespace {

// The id is random, so the same file gets a different one in each scan.
CleanableItem makeItem(const std::filesystem::path& url, std::int64_t size) {
    return CleanableItem(Uuid::random(), url, lastComponent(url), url.native(), size, SafetyLevel::caution, false, false,
                         std::nullopt);
}

} // namespace

LargeFilesScanner::LargeFilesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                                     std::filesystem::path home)
    : LargeFilesScanner(std::move(fs), std::move(safety), std::move(home), Limits{}) {}

// Out-of-range limits are adjusted here: a negative item limit becomes 0, which lists nothing, and
// a walker count of 0 or less becomes the core count. hardware_concurrency() may return 0 when the
// count is unknown, hence the lower bound of 1.
LargeFilesScanner::LargeFilesScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety,
                                     std::filesystem::path home, Limits limits, Executor executor)
    : metadata_(ScannerMetadata::largeFiles()),
      fs_(std::move(fs)),
      safety_(std::move(safety)),
      home_(std::move(home)),
      threshold_(limits.thresholdBytes),
      maxItems_(std::max(0, limits.maxItems)),
      walkers_(limits.walkers > 0 ? limits.walkers : std::max(1, static_cast<int>(std::thread::hardware_concurrency()))),
      executor_(executor ? std::move(executor)
                         : Executor([](std::function<void()> job) { detail::submitToPool(std::move(job)); })) {}

std::vector<std::filesystem::path> LargeFilesScanner::scanRoots() const {
    std::vector<std::filesystem::path> roots;
    for (const auto& entry : fs_->contentsOfDirectory(home_)) {
        const std::string name = lastComponent(entry);
        // Hidden folders are left out. Library is skipped here because it is appended after the
        // loop; otherwise it would be walked twice and its files listed twice.
        if (name.empty() || name.front() == '.' || name == "Library") continue;
        std::error_code ec;
        if (std::filesystem::is_directory(entry, ec) && !ec) roots.push_back(entry);
    }
    roots.push_back(home_ / "Library");
    return roots;
}

Expected<ScanResult> LargeFilesScanner::scan(const ProgressCallback& progress, std::stop_token stop) {
    const auto roots = scanRoots();
    AtomicInt found;
    std::mutex progressLock;
    // `list` belongs to the calling part and needs no lock. The progress callback is shared by all
    // walks, so calls to it are made one at a time. The name is copied first because the item is
    // moved into the list before it is reported.
    auto accept = [&](std::vector<CleanableItem>& list, CleanableItem item) {
        const std::int64_t total = found.add(item.size);
        const std::string name = item.displayName;
        list.push_back(std::move(item));
        if (progress) {
            std::lock_guard guard(progressLock);
            progress(ScanProgress{std::nullopt, name, total});
        }
    };

    auto deepChild = [&](const std::filesystem::path& root) {
        std::vector<CleanableItem> list;
        // Made anew for each walk, so no two threads share it.
        FolderResolver folders;
        fs_->deepEnumerateNames(
            root, true,
            [&](const WalkedEntry& e) {
                if (stop.stop_requested()) return false;
                // The size test comes before the path is built and the safety engine asked, so the
                // many small files cost little.
                if (e.isDirectory || e.size < threshold_) return true;
                const std::filesystem::path url = e.url(); // built only for the large ones
                if (!safety_->verifyWalked(url, DeleteIntent::trash, folders).isAllowed()) return true;
                // The size is read again for the listing; if the entry can no longer be read, the
                // size seen by the walk stands.
                const auto fresh = fs_->entry(url);
                accept(list, makeItem(url, fresh ? fresh->size : e.size));
                return true;
            },
            stop);
        return list;
    };
    auto shallowChild = [&] {
        std::vector<CleanableItem> list;
        for (const auto& url : fs_->contentsOfDirectory(home_)) {
            if (stop.stop_requested()) break;
            // Folders are the deep walks' part: entry() of a folder would size all of it.
            std::error_code ec;
            // symlink_status looks at the entry itself, so a link to a folder is not taken for a
            // folder here.
            if (std::filesystem::symlink_status(url, ec).type() == std::filesystem::file_type::directory) continue;
            const auto e = fs_->entry(url);
            if (!e || e->isDirectory || e->size < threshold_) continue;
            if (!safety_->verify(url, DeleteIntent::trash).isAllowed()) continue;
            accept(list, makeItem(url, e->size));
        }
        return list;
    };

    // Each child fills its own list; the lists are joined in the order the children finish.
    std::vector<CleanableItem> collected;
    std::mutex collectLock;
    // A child that fails loses only its own part: the others' findings still make the list.
    auto deliver = [&](const char* part, const auto& findList) {
        // The search runs outside the lock and only the joining is serialized. If the search
        // throws, its partial list is dropped, although progress may already have reported some of
        // those files.
        try {
            auto list = findList();
            std::lock_guard guard(collectLock);
            for (auto& item : list) collected.push_back(std::move(item));
        } catch (const std::exception& e) {
            OvraLog::scan().error("大文件扫描的一部分失败 (%{public}s): %{public}s", {std::string(part), std::string(e.what())});
        } catch (...) {
            OvraLog::scan().error("大文件扫描的一部分失败 (%{public}s)", {std::string(part)});
        }
    };
    // The top-level folders and the home's own files, walked by this thread and up to
    // walkers - 1 helpers; a helper that cannot be started leaves its share to the others.
    const auto startHelper = [this](std::function<void()> job) {
        // Logged and then rethrown, so that the caller of this function learns that the helper did
        // not start.
        try {
            executor_(std::move(job));
        } catch (const std::exception& e) {
            OvraLog::scan().error("大文件扫描无法启动辅助线程，其余部分在本线程完成: %{public}s", {std::string(e.what())});
            throw;
        } catch (...) {
            OvraLog::scan().error("大文件扫描无法启动辅助线程，其余部分在本线程完成");
            throw;
        }
    };
    // One part more than there are roots: the last index is the shallow pass. With 6 roots and 8
    // walkers there are 7 parts and the width is 7; with 12 roots it is 8.
    const std::size_t parts = roots.size() + 1;
    parallelFor(parts, {.width = std::min(parts, static_cast<std::size_t>(walkers_)), .start = startHelper}, [&](std::size_t i) {
        if (i < roots.size())
            deliver("deep", [&] { return deepChild(roots[i]); });
        else
            deliver("shallow", [&] { return shallowChild(); });
    });

    // Sorting must come before the cut, or large files could be lost to smaller ones. Files of
    // equal size keep the order in which their parts were joined, which can differ between scans.
    std::stable_sort(collected.begin(), collected.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
    if (collected.size() > static_cast<std::size_t>(maxItems_)) collected.resize(static_cast<std::size_t>(maxItems_));

    ScanResult result{ModuleID::largeFiles, {}};
    if (!collected.empty())
        result.groups.push_back(ScanResultGroup{"large-files", oLocF("大文件（≥ %@）", {formattedLimit(threshold_)}),
                                                "扫描下载、文档、视频等用户目录；删除前请确认，全部移入废纸篓可恢复。",
                                                "doc.viewfinder", SafetyLevel::caution, std::move(collected)});
    return result;
}

} // namespace ovra
