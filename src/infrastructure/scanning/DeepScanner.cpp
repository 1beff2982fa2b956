/*
 * Every name below the home folder passes through one callback that feeds two lists, installers
 * and remains of interrupted downloads; each becomes a result group unless it is empty. The
 * callback goes from cheap to costly: extension and walked size first, then the safety check, the
 * age and a newly read size. Both lists share one byte total for progress, and ages are taken from
 * a single starting moment. Nothing is removed here: items only carry a safety level and a
 * preselection.
 */
#include "infrastructure/scanning/DeepScanner.h"

#include "common/FolderResolver.h"
#include "common/Format.h"
#include "common/Paths.h"
#include "common/Text.h"
#include "common/Uuid.h"
#include "design/locale/Localization.h"
#include "infrastructure/scanning/ScannerMetadata.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace ovra {

namespace {

// Packages and self-installing bundles this desktop uses; compared in lower case.
constexpr std::array<std::string_view, 7> installerExts{"deb", "rpm", "appimage", "flatpakref", "flatpak", "snap", "run"};
// Disc images are often kept on purpose (to install again, to write a stick): offered, never chosen.
constexpr std::string_view discImageExt = "iso";
// An entry ending in "download" may be a folder as well as a file; it is the one extension the
// scan accepts on folders.
constexpr std::array<std::string_view, 4> partialExts{"crdownload", "part", "partial", "download"};

bool contains(const auto& set, const std::string& ext) { return std::find(set.begin(), set.end(), ext) != set.end(); }

// The extension of a name as std::filesystem::path::extension() takes it (after the last dot,
// none for a name that only starts with one), without its dot, in lower case.
std::string lowerExtension(std::string_view name) {
    // "app.tar.gz" gives "gz" and ".part" gives nothing; a name ending in a dot gives an empty
    // extension, which matches no list.
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return asciiLower(name.substr(dot + 1));
}

void sortLargestFirst(std::vector<CleanableItem>& items) {
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
}

} // namespace

DeepScanner::DeepScanner(std::shared_ptr<FileSystemService> fs, std::shared_ptr<SafetyEngine> safety, std::filesystem::path home)
    : metadata_(ScannerMetadata::deepScan()), fs_(std::move(fs)), safety_(std::move(safety)), home_(std::move(home)) {}

Expected<ScanResult> DeepScanner::scan(const ProgressCallback& progress, std::stop_token stop) {
    const auto start = std::chrono::system_clock::now();
    // Seconds before the start of the scan. A missing date gives 0 and a date in the future a
    // negative age, so neither makes a file old.
    auto ageOf = [&](const std::optional<WallTime>& date) -> std::int64_t {
        if (!date) return 0;
        return std::chrono::duration_cast<std::chrono::seconds>(start - *date).count();
    };
    std::vector<CleanableItem> installers;
    std::vector<CleanableItem> partials;
    std::int64_t found = 0;
    std::int64_t walked = 0;
    auto report = [&](std::string message) {
        if (progress) progress(ScanProgress{std::nullopt, std::move(message), found});
    };
    auto countReport = [&] { report(oLocF("已走查 %@ 个文件", {formatInt(walked)})); };

    FolderResolver folders; // the walk's folders, each resolved once for the safety checks
    fs_->deepEnumerateNames(
        home_, true,
        [&](const WalkedEntry& w) {
            // Returning false ends the walk; an entry that is merely passed over returns true.
            if (stop.stop_requested()) return false;
            const std::string ext = lowerExtension(w.name);
            if (w.isDirectory && ext != "download") return true;
            // Counted before the extension is matched, so the message keeps coming where nothing
            // is found: at 1500, 3000 and so on.
            if (++walked % progressStep == 0) countReport();
            const bool discImage = ext == discImageExt;
            const bool installer = !w.isDirectory && (discImage || contains(installerExts, ext));
            if (!installer && !contains(partialExts, ext)) return true;
            // 524288 bytes is still too small, 524289 is enough. Partial downloads have no such
            // limit.
            if (installer && w.size < smallestInstaller) return true;
            // Only what may be reported gets its path built.
            const FileEntry e{w.url(), w.size, w.isDirectory, w.modificationDate, w.accessDate};
            const std::string name(w.name);
            if (installer) {
                if (!safety_->verifyWalked(e.url, DeleteIntent::trash, folders).isAllowed()) return true;
                // An AppImage is the application itself: its age is the time since it last ran.
                const bool appImage = ext == "appimage";
                // The access date stands in when there is no modification date. An AppImage takes
                // the smaller of both ages: changed 90 days ago but run 2 days ago, it counts as 2
                // days old and is not chosen.
                std::int64_t age = ageOf(e.modificationDate ? e.modificationDate : e.accessDate);
                if (appImage && e.accessDate) age = std::min(age, ageOf(e.accessDate));
                // The size is read again for the item; the walked size serves when no entry comes
                // back.
                const auto fresh = fs_->entry(e.url);
                const std::int64_t size = fresh ? fresh->size : e.size;
                // Strictly more than the limit: a file of exactly 30 days is not old yet.
                const bool old = age > installerAgeLimit;
                // Shown from the content folders too, but never chosen for the user there.
                const bool choose = old && !safety_->isInContentFolderWalked(e.url, folders);
                if (discImage)
                    installers.emplace_back(Uuid::random(), e.url, name, e.url.native(), size, SafetyLevel::caution, false, false,
                                            std::string("光盘映像 · 常被有意保留，确认不再需要再删"));
                else if (appImage)
                    installers.emplace_back(Uuid::random(), e.url, name, e.url.native(), size, SafetyLevel::caution, choose,
                                            false, std::string("AppImage 应用本身 · 确认不再使用再删"));
                else
                    installers.emplace_back(Uuid::random(), e.url, name, e.url.native(), size,
                                            old ? SafetyLevel::safe : SafetyLevel::caution, choose, false,
                                            std::string("安装包 · 装完即可删"));
                found += size;
                report(name);
                return true;
            }
            if (contains(partialExts, ext)) {
                if (!safety_->verifyWalked(e.url, DeleteIntent::trash, folders).isAllowed()) return true;
                // Without a modification date the age is 0: never old enough.
                if (ageOf(e.modificationDate) <= partialAgeLimit) return true;
                // Measured through the service, as the match may be a whole folder. A leftover
                // that takes no blocks counts as 1 byte, so no item in this list has size 0.
                const std::int64_t size = std::max<std::int64_t>(1, fs_->allocatedSize(e.url));
                partials.emplace_back(Uuid::random(), e.url, name, e.url.native(), size, SafetyLevel::safe,
                                      !safety_->isInContentFolderWalked(e.url, folders), false, std::string("中断的下载残块"));
                found += size;
                report(name);
            }
            return true;
        },
        stop);
    // A last message with the final count, so a walk of fewer than 1500 files reports one too.
    countReport();

    // Sorted before the groups are built, because each list is moved into its group.
    sortLargestFirst(installers);
    sortLargestFirst(partials);
    ScanResult result{ModuleID::deepScan, {}};
    if (!installers.empty())
        result.groups.push_back(ScanResultGroup{
            "leftover-installers", "残留安装包",
            "软件包与安装程序（.deb / .rpm / .flatpakref / .flatpak / .snap / .run）装好后就完成了使命，超过 30 天未动的默认勾选；"
            "AppImage 就是应用本身，30 天未运行才勾选；光盘映像（.iso）常被有意保留，列出但不勾选。"
            "下载、文档等个人文件夹里的只列出、不勾选。移入废纸篓可恢复。",
            "shippingbox", SafetyLevel::safe, std::move(installers)});
    if (!partials.empty())
        result.groups.push_back(
            ScanResultGroup{"partial-downloads", "中断的下载",
                            "下载中断留下的残块（.crdownload / .part / .download），超过 7 天未动的才列出，续传也会重新开始；"
                            "下载等个人文件夹里的只列出、不勾选。",
                            "icloud.and.arrow.down", SafetyLevel::safe, std::move(partials)});
    return result;
}

} // namespace ovra
