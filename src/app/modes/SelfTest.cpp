/*
 * Runs the app's services on this machine and prints one section per area, most checks with the
 * time they took. The scanners come first, then a file made for the purpose is trashed and brought
 * back, apps and startup items are listed, a thumbnail cache is cleared, and the monitor and the
 * disk tree are read. One flag gathers the verdict: a failed check turns it false for good, the
 * later checks still run, and the flag is the result. The two round trips work on files inside a
 * ScratchFolder, which removes what it created when it ends. The cleaner comes in as two
 * functions, so another engine can take its place.
 */
#include "app/modes/SelfTest.h"

#include "common/Format.h"
#include "common/Uuid.h"
#include "domain/ByteCount.h"
#include "domain/CleanableItem.h"
#include "domain/CleaningEngine.h"
#include "domain/DiskNode.h"
#include "domain/FileSystemService.h"
#include "domain/ModuleID.h"
#include "domain/SafetyEngine.h"
#include "domain/ScanResult.h"
#include "domain/ScannerModule.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/SystemSnapshot.h"
#include "infrastructure/scanning/DiskTreeScanner.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/system/MaintenanceRunner.h"
#include "infrastructure/system/OptimizationService.h"
#include "infrastructure/system/UninstallerService.h"
#include "infrastructure/updates/DefinitionsUpdateService.h"
#include "platform/desktop/DesktopSession.h"
#include "platform/desktop/PermissionsManager.h"
#include "shared/XdgUserDirs.h"

#include <QString>

#include <chrono>
#include <fstream>
#include <vector>

namespace ovra {

namespace {

void log(std::ostream& err, const std::string& line) { err << line << '\n' << std::flush; }

// Whole milliseconds of `work`, truncated.
template <class F>
std::int64_t timed(F&& work) {
    // The steady clock does not jump when the system time is changed, so a duration cannot come
    // out negative. A run of 1.9 ms counts as 1.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

std::string padded(const std::string& title, int width) {
    // Counts UTF-16 units, not bytes, because a Chinese character takes three bytes in UTF-8.
    // "重复文件" is 4 units and gets 18 blanks at width 22; counted as 12 bytes it would get only 10.
    // A title that is already wide enough is returned uncut.
    const auto units = QString::fromStdString(title).size();
    return units >= width ? title : title + std::string(static_cast<std::size_t>(width - units), ' ');
}

std::int64_t countNodes(const DiskNode& node) {
    // The node itself counts, so a leaf gives 1 and a folder with two files gives 3. Null children
    // are skipped, and the recursion goes as deep as the tree.
    std::int64_t n = 1;
    for (const auto& child : node.children)
        if (child) n += countNodes(*child);
    return n;
}

const char* helperStatusName(HelperProxy::Status s) {
    // There is no default label, so a compiler can warn when Status gains a value that has no name
    // here. The return after the switch covers values outside the enumeration.
    switch (s) {
    case HelperProxy::Status::notInstalled: return "notInstalled";
    case HelperProxy::Status::requiresApproval: return "requiresApproval";
    case HelperProxy::Status::installed: return "installed";
    case HelperProxy::Status::unavailable: return "unavailable";
    }
    return "unavailable";
}

std::string count(std::size_t n) { return formatInt(static_cast<std::int64_t>(n)); }

std::string failureDetail(const std::string& why) { return "✗ 失败：" + (why.empty() ? std::string("未知原因") : why); }

} // namespace

SelfTest::ScratchFolder::ScratchFolder(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    // In the home's cache folder: the home's own file system, so its Trash takes the files.
    path_ = XdgUserDirs::cacheHomeFor(home) / ("OvraSelfTest-" + Uuid::random().text());
    // The highest folder this creates, so that removing it leaves the home as it was.
    for (fs::path p = path_; !p.empty() && p != p.parent_path(); p = p.parent_path()) {
        std::error_code ec;
        // symlink_status looks at the entry itself, so a link whose target is missing still counts
        // as existing and is not noted as something to create and later remove.
        if (fs::exists(fs::symlink_status(p, ec))) break;
        // Overwritten on the way up, so the topmost missing folder remains. If the cache folder
        // exists, that is the scratch folder alone; if it is missing too, it is the cache folder
        // or a parent above it.
        created_ = p;
    }
    std::error_code ec;
    fs::create_directories(path_, ec);
    // An empty path tells the callers that there is no folder to work in. created_ is kept, so a
    // chain of folders that was made only in part is still removed.
    if (ec) path_.clear();
}

SelfTest::ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The overload with an error code reports a failed removal without throwing; an exception
    // leaving a destructor would end the program.
    if (!created_.empty()) std::filesystem::remove_all(created_, ec);
}

std::string SelfTest::checkLine(const std::string& title, std::int64_t ms, const std::string& detail) {
    // The time is right-aligned in six places, so the details line up: 137 is printed with three
    // blanks in front.
    return "  " + padded(title, 22) + " " + cformat("%6d", {ms}) + "ms  " + detail;
}

SelfTest::Cleaner SelfTest::cleanerOf(const OvraEnvironment& env) {
    auto engine = env.cleaningEngine();
    // Each function holds its own copy of the engine pointer, because the local variable is gone
    // by the time they are called. Both use the same engine, so the report handed to undo comes
    // from the one that wrote it.
    return {.execute = [engine](const CleaningPlan& plan) { return engine->execute(plan); },
            .undo = [engine](const CleaningReport& report) { return engine->undo(report); }};
}

bool SelfTest::cleaningRoundTrip(const Cleaner& cleaner, const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    // Declared first and therefore destroyed last: the folder is removed only after the file has
    // been checked for the last time.
    const ScratchFolder scratch(home);
    if (scratch.path().empty()) return false;
    const fs::path file = scratch.path() / "junk.dat";
    std::error_code ec;
    {
        const std::vector<char> bytes(65536, static_cast<char>(0xAB));
        // The stream closes at the end of this block, so the file has its full 65536 bytes, the
        // size given to the item below, before the engine sees it.
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const CleanableItem item(Uuid::random(), file, "junk.dat", "", 65536, SafetyLevel::safe);
    // The intent has to be the Trash, since undo can bring back only what was moved and not
    // erased.
    const CleaningPlan plan{.items = {item}, .intent = DeleteIntent::trash};
    const auto report = cleaner.execute(plan);
    // Looked up on the file system and not taken from the report, so an engine that merely claims
    // success does not pass.
    const bool existsAfterClean = fs::exists(fs::symlink_status(file, ec));
    const auto undone = cleaner.undo(report);
    const bool existsAfterUndo = fs::exists(fs::symlink_status(file, ec));
    // Reports and file system must agree: one item removed and the file gone, then one restored
    // and the file back, with no failure noted by undo.
    return report.removedCount == 1 && !existsAfterClean && undone.restored == 1 && existsAfterUndo && undone.allSucceeded();
}

bool SelfTest::thumbnailRoundTrip(const std::filesystem::path& home) {
    namespace fs = std::filesystem;
    const ScratchFolder scratch(home);
    if (scratch.path().empty()) return false;
    // A home of its own whose thumbnail cache holds one picture: the user's cache is not touched.
    const fs::path thumbnail = scratch.path() / ".cache" / "thumbnails" / "normal" / "selftest.png";
    std::error_code ec;
    fs::create_directories(thumbnail.parent_path(), ec);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the runner starts. Its text is no real picture; only whether the file is there matters.
    std::ofstream(thumbnail) << "png";
    const MaintenanceRunner runner({}, {}, scratch.path(), DesktopSession::current());
    // The operands run from left to right, so the file system is looked at after the task is done.
    // The picture must be gone but the thumbnails folder must remain: a task that removed the
    // whole folder would fail.
    return runner.runNow(UserMaintenanceTask::clearThumbnails).hasValue() && !fs::exists(fs::symlink_status(thumbnail, ec)) &&
           fs::is_directory(scratch.path() / ".cache" / "thumbnails", ec);
}

bool SelfTest::run(const OvraEnvironment& env, std::ostream& err) { return run(env, cleanerOf(env), err); }

bool SelfTest::run(const OvraEnvironment& env, const Cleaner& cleaner, std::ostream& err) {
    log(err, "=== Ovra 全功能自检 ===");

    const auto& library = env.definitions();
    const auto status = env.definitionsUpdater() ? env.definitionsUpdater()->status() : DefinitionsUpdateStatus{};
    // The library counts as cached when its version equals the cached one: library 12 with cache
    // 12 prints signed-cache, while library 12 with cache 11, or with no cache at all, prints
    // bundled.
    const bool fromCache = status.cachedVersion && *status.cachedVersion == library.version;
    // The permissions, like the updater and the helper, may be absent. Each then falls back to a
    // plain value, so this line is printed in any case.
    const bool fda = env.permissions() && env.permissions()->hasFullDiskAccess();
    const auto helper = env.helper() ? env.helper()->status() : HelperProxy::Status::unavailable;
    log(err, "定义库 v" + formatInt(library.version) + "（" + count(library.definitions.size()) + " 条，" +
                 (fromCache ? "signed-cache" : "bundled") + "）" + " · FDA=" + (fda ? "true" : "false") +
                 " · 助手=" + helperStatusName(helper));

    // Every check that cannot run or fails is printed as a failure and fails the run.
    bool allPassed = true;
    log(err, "[扫描器]");
    for (const auto& id : {ModuleID::systemJunk, ModuleID::privacy, ModuleID::trash, ModuleID::largeFiles, ModuleID::malware}) {
        const auto scanner = env.scanner(id);
        if (!scanner) continue;
        const auto title = scanner->metadata().title;
        std::optional<Expected<ScanResult>> result;
        // The result is built in place inside the timed call, and the optional around it lets it
        // be declared out here before any value exists.
        const auto ms = timed([&] { result.emplace(scanner->scan({}, {})); });
        // The first test asks whether the scan left a result, the second whether that result is a
        // value and not an error. The order matters, since an empty optional must not be read.
        if (!result || !*result) {
            allPassed = false;
            log(err, checkLine(title, ms, failureDetail(result ? result->error().localizedDescription : std::string())));
            continue;
        }
        log(err,
            checkLine(title, ms,
                      formatInt(result->value().itemCount()) + " 项 / " + formattedBytes(result->value().totalReclaimable())));
    }
    {
        // Only the download folder is searched, which bounds the work. The number of groups is
        // information and does not affect the verdict.
        const DuplicatesScanner duplicates(env.fs(), env.safety(), XdgUserDirs::downloadFolderFor(env.home()),
                                           DuplicatesScanner::Limits{});
        std::size_t groups = 0;
        const auto ms = timed([&] { groups = duplicates.scan({}).groups.size(); });
        log(err, checkLine("重复文件", ms, count(groups) + " 组"));
    }

    log(err, "[系统垃圾分组与命名抽样]");
    if (const auto junk = env.scanner(ModuleID::systemJunk)) {
        // Scans the system junk a second time, to show its titles and names. A failure is passed
        // over silently here, because the loop above has already judged this scanner.
        if (const auto result = junk->scan({}, {})) {
            const auto& groups = result.value().groups;
            // At most 12 groups with 3 names each are shown, so 36 names at the most. The size and
            // item count printed with a group still cover all of its items.
            for (std::size_t g = 0; g < groups.size() && g < 12; ++g) {
                const auto& group = groups[g];
                std::string names;
                for (std::size_t i = 0; i < group.items.size() && i < 3; ++i)
                    names += (i ? ", " : "") + group.items[i].displayName;
                log(err, "  · " + group.title + "  " + formattedBytes(group.totalSize()) + "  [" + count(group.items.size()) +
                             "项]  例: " + names);
            }
        }
    }

    log(err, "[清理闭环]");
    // Kept in a variable of its own so the check runs in any case: called to the right of
    // allPassed &&, it would be skipped after an earlier failure.
    const bool passed = cleaningRoundTrip(cleaner, env.home());
    allPassed = allPassed && passed;
    log(err, "  " + padded("移废纸篓+撤销", 22) + " " + (passed ? "✓ 通过" : "✗ 失败"));

    log(err, "[应用与系统]");
    if (const auto uninstaller = env.uninstaller()) {
        std::vector<InstalledApp> apps;
        auto ms = timed([&] { apps = uninstaller->listApps(); });
        log(err, checkLine("卸载器列表", ms, count(apps.size()) + " 个应用"));
        if (!apps.empty()) {
            std::size_t targets = 0;
            // Only looks up what belongs to the first app and removes nothing. The test for an
            // empty list is needed because front() on an empty vector is undefined.
            ms = timed([&] { targets = uninstaller->uninstallTargets(apps.front()).size(); });
            log(err, checkLine("卸载关联文件定位", ms, count(targets) + " 项（" + apps.front().name + "）"));
        }
    }
    if (const auto optimization = env.optimization()) {
        std::vector<StartupItem> agents;
        auto ms = timed([&] { agents = optimization->startupItems(); });
        std::size_t switchable = 0;
        // Items of the system add 0 and the user's add 1: of 9 items with 4 from the system, 5 are
        // counted as switchable.
        for (const auto& a : agents) switchable += a.isSystem ? 0 : 1;
        log(err, checkLine("启动项", ms, count(agents.size()) + " 个（用户级可开关 " + count(switchable) + "）"));
        std::size_t running = 0;
        ms = timed([&] { running = optimization->runningApps().size(); });
        log(err, checkLine("运行中应用", ms, count(running) + " 个"));
    }
    {
        bool ok = false;
        // Runs before the verdict is combined, as above, so an earlier failure does not skip it.
        const auto ms = timed([&] { ok = thumbnailRoundTrip(env.home()); });
        allPassed = allPassed && ok;
        log(err, checkLine("维护(清缩略图缓存)", ms, ok ? "✓ 通过" : failureDetail("缩略图未清除")));
    }

    log(err, "[系统监视]");
    if (const auto sampler = env.liveMetrics()) {
        (void)sampler->sample();
        // The first call only gives the counters a starting point and its result is dropped; the
        // figures printed below come from this one.
        const auto s = sampler->sample();
        const auto info = sampler->machineInfo();
        log(err, "  " + info.chip + " · " + info.operatingSystem + " · " + info.memory + " · " + formatInt(info.cores) +
                     "核 · 已运行 " + info.uptime);
        const double memory = s.memoryUsedFraction() * 100;
        // The fractions are multiplied by 100 first, and %.0f rounds them: 0.126 prints as 13%. A
        // temperature state or fan speed that is not known gets a text of its own instead of a
        // zero.
        log(err, cformat("  CPU=%.0f%%  内存=%.0f%%  网络↓%@ ↑%@  温度=%@  风扇=%@",
                         {s.cpuUsage * 100, memory, formattedRate(s.netDownBytesPerSec), formattedRate(s.netUpBytesPerSec),
                          s.thermal ? std::string(rawValue(*s.thermal)) : std::string("未知"),
                          s.fanRPM ? formatInt(*s.fanRPM) + " RPM" : std::string("—")}));
    }

    log(err, "[空间地图]");
    if (const auto tree = env.diskTreeScanner()) {
        std::shared_ptr<DiskNode> root;
        const auto cache = XdgUserDirs::cacheHomeFor(env.home());
        const auto ms = timed([&] { root = tree->scan(cache, {}); });
        // No tree can mean two things: without a cache folder there was nothing to scan, which is
        // reported but passes, while a folder that exists and gave no tree is a failure.
        if (root)
            log(err, checkLine("树扫描(缓存)", ms, formatInt(countNodes(*root)) + " 节点 / " + formattedBytes(root->size)));
        else if (std::error_code ec; !std::filesystem::exists(cache, ec))
            log(err, checkLine("树扫描(缓存)", ms, "无缓存文件夹"));
        else {
            allPassed = false;
            log(err, checkLine("树扫描(缓存)", ms, failureDetail(cache.string())));
        }
    }

    log(err, allPassed ? "=== 自检完成：全部关键检查通过 ===" : "=== 自检完成：存在失败项（见上）===");
    return allPassed;
}

} // namespace ovra
