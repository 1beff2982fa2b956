/*
 * Runs the deep scanner over a temporary home directory and checks what it offers, what it
 * preselects and which progress it reports. Files are written with chosen sizes and ages, because
 * the outcome turns on extension, size, age and place. Most tests use a fixture with a fake safety
 * engine whose denied paths they can fill; one takes the app's own engine instead and runs the
 * large files scanner over the same home as well.
 */
#include "FakeSafetyEngine.h"
#include "ScannerFixture.h"
#include "domain/DefaultSafetyEngine.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/DeepScanner.h"
#include "infrastructure/scanning/LargeFilesScanner.h"

#include <gtest/gtest.h>
#include <map>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::kDay;
using test::TempDir;

// One home with its services and the progress of its scans. The reports are not cleared between
// runs, so a test that counts them scans once per fixture.
struct Deep {
    TempDir home;
    std::shared_ptr<LocalFileSystemService> fs = std::make_shared<LocalFileSystemService>();
    std::shared_ptr<test::FakeSafetyEngine> safety = std::make_shared<test::FakeSafetyEngine>();
    std::vector<ScanProgress> reports;

    ScanResult run(std::stop_token stop = {}) {
        DeepScanner scanner(fs, safety, home.path());
        auto r = scanner.scan([&](const ScanProgress& p) { reports.push_back(p); }, stop);
        EXPECT_TRUE(r.hasValue());
        return r.value();
    }
    fs::path file(std::string_view rel, std::int64_t size, std::int64_t modifiedAgo, std::int64_t accessedAgo = 0) {
        auto p = home.write(rel, std::string(static_cast<std::size_t>(size), 'x'));
        // Ages are set after the content, because writing would make the file new again.
        test::setAges(p, modifiedAgo, accessedAgo);
        return p;
    }
};

// Takes the first match over all groups, so file names within a test have to differ. The pointer
// leads into r, which must outlive it.
const CleanableItem* find(const ScanResult& r, const std::string& name) {
    for (auto& g : r.groups)
        for (auto& i : g.items)
            if (i.displayName == name) return &i;
    return nullptr;
}

// The names of a group's items, in the group's order.
std::vector<std::string> names(const ScanResultGroup& g) {
    std::vector<std::string> out;
    for (const auto& i : g.items) out.push_back(i.displayName);
    return out;
}

TEST(DeepScanner, InstallersBySizeAgeAndExtension) {
    Deep s;
    // The size limit itself is excluded: 524288 bytes is left out, one byte more is offered.
    s.file("下载/small.deb", 524288, 40 * kDay);
    s.file("下载/old.deb", 524289, 31 * kDay);
    // At 29 days it is offered but not chosen, while old.deb at 31 days is: the age limit governs
    // the selection, not the listing.
    s.file("下载/new.rpm", 600000, 29 * kDay);
    s.file("下载/Setup.RUN", 700000, 40 * kDay);
    s.file("下载/archive.tar.gz", 700000, 40 * kDay);
    // This and the next three are left out for different reasons: a directory, a hidden file, a
    // file under node_modules and one the safety engine denies.
    s.home.mkdir("下载/tools.deb");
    s.file("下载/.hidden.snap", 700000, 40 * kDay);
    s.file("下载/node_modules/x.rpm", 700000, 40 * kDay);
    s.file("下载/denied.flatpak", 700000, 40 * kDay);
    s.safety->denied.insert(s.home / "下载/denied.flatpak");

    const auto r = s.run();
    ASSERT_EQ(r.groups.size(), 1u);
    const auto& g = r.groups[0];
    EXPECT_EQ(g.id, "leftover-installers");
    EXPECT_EQ(g.title, "残留安装包");
    // Largest first: 700000, 600000, 524289. The extension is matched without regard to case,
    // hence Setup.RUN.
    EXPECT_EQ(names(g), (std::vector<std::string>{"Setup.RUN", "new.rpm", "old.deb"}));
    const auto* old = find(r, "old.deb");
    EXPECT_TRUE(old->isSelected);
    EXPECT_EQ(old->safety, SafetyLevel::safe);
    EXPECT_EQ(old->note, "安装包 · 装完即可删");
    EXPECT_EQ(old->size, s.fs->entry(old->url)->size);
    const auto* fresh = find(r, "new.rpm");
    EXPECT_FALSE(fresh->isSelected);
    EXPECT_EQ(fresh->safety, SafetyLevel::caution);
}

// Whole-home scanners show what they find in the content folders, but never choose it for the
// user: with the app's safety engine, old installers and partial downloads are selected only
// outside them, and large files nowhere.
TEST(DeepScanner, FindsInContentFoldersAreShownButNeverPreselected) {
    Deep s;
    const auto safety = std::make_shared<DefaultSafetyEngine>(s.home.path(), std::vector<fs::path>{s.home / "Ablage"});
    struct Case {
        const char* rel;
        bool selected;
    };
    const Case cases[] = {
        {"Downloads/old.deb", false},      {"Documents/setup.rpm", false}, {"Ablage/tool.run", false},
        {"Desktop/movie.mp4.part", false}, {"tools/older.deb", true},      {"build/cache.crdownload", true},
    };
    // Size and age are the same everywhere and meet the installer and the partial download rules,
    // so only the folder can decide the selection.
    for (const auto& c : cases) s.file(c.rel, 700000, 40 * kDay);
    DeepScanner scanner(s.fs, safety, s.home.path());
    const auto r = scanner.scan({}, {});
    ASSERT_TRUE(r.hasValue());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const auto* item = find(r.value(), fs::path(c.rel).filename().native());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->isSelected, c.selected);
    }

    // The threshold lies below the 700000 bytes of each file, so size keeps none of them out.
    LargeFilesScanner large(s.fs, safety, s.home.path(), LargeFilesScanner::Limits{.thresholdBytes = 600000, .maxItems = 50});
    const auto big = large.scan({}, {});
    ASSERT_TRUE(big.hasValue());
    std::size_t shown = 0;
    for (const auto& g : big.value().groups)
        for (const auto& i : g.items) {
            ++shown;
            EXPECT_FALSE(i.isSelected) << i.url;
        }
    // Without this the loop above would also pass on an empty result.
    EXPECT_GE(shown, 4u);
}

// What a Debian desktop's download folder holds, one file per kind: which are offered, which
// chosen, and what each says about itself.
TEST(DeepScanner, LinuxPackagesImagesAndAppImages) {
    struct Case {
        const char* rel;
        std::int64_t modifiedAgo, accessedAgo;
        bool offered, selected;
        SafetyLevel safety;
        const char* note;
    };
    // The table keeps plain pointers into these three strings, so they have to outlive it.
    const std::string package = "安装包 · 装完即可删";
    const std::string appImage = "AppImage 应用本身 · 确认不再使用再删";
    const std::string disc = "光盘映像 · 常被有意保留，确认不再需要再删";
    const Case cases[] = {
        {"下载/code_1.85_amd64.deb", 40, 40, true, true, SafetyLevel::safe, package.c_str()},
        {"下载/zoom.x86_64.rpm", 40, 40, true, true, SafetyLevel::safe, package.c_str()},
        {"下载/org.gimp.GIMP.flatpakref", 40, 40, true, true, SafetyLevel::safe, package.c_str()},
        {"下载/bundle.flatpak", 40, 40, true, true, SafetyLevel::safe, package.c_str()},
        {"下载/hello_42.snap", 40, 40, true, true, SafetyLevel::safe, package.c_str()},
        {"下载/NVIDIA-Linux-x86_64.run", 40, 40, true, true, SafetyLevel::safe, package.c_str()},
        {"下载/fresh.deb", 3, 3, true, false, SafetyLevel::caution, package.c_str()},
        // An AppImage is judged by its last run: downloaded long ago but started last week.
        {"Applications/Obsidian.AppImage", 200, 7, true, false, SafetyLevel::caution, appImage.c_str()},
        {"下载/Old-Tool.appimage", 200, 60, true, true, SafetyLevel::caution, appImage.c_str()},
        // Disc images are kept on purpose: never chosen, whatever their age.
        {"下载/debian-12.4.0-amd64-netinst.iso", 400, 400, true, false, SafetyLevel::caution, disc.c_str()},
        {"ISO/win.ISO", 2, 2, true, false, SafetyLevel::caution, disc.c_str()},
        // What this desktop never installs from: no longer offered.
        {"下载/Xcode.xip", 40, 40, false, false, SafetyLevel::safe, ""},
        {"下载/Old.dmg", 40, 40, false, false, SafetyLevel::safe, ""},
        {"下载/tool.pkg", 40, 40, false, false, SafetyLevel::safe, ""},
        {"下载/tool.mpkg", 40, 40, false, false, SafetyLevel::safe, ""},
    };
    Deep s;
    s.home.write(".config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/下载\"\n");
    // Ages in the table are in days. The size is above the installers' limit, so what is missing
    // from the result is missing for its extension.
    for (const auto& c : cases) s.file(c.rel, 600000, c.modifiedAgo * kDay, c.accessedAgo * kDay);
    const auto r = s.run();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const auto* item = find(r, std::filesystem::path(c.rel).filename().string());
        // Rows that are not offered end here, as there is no item whose other fields could be
        // compared.
        ASSERT_EQ(item != nullptr, c.offered);
        if (!item) continue;
        EXPECT_EQ(item->isSelected, c.selected);
        EXPECT_EQ(item->safety, c.safety);
        EXPECT_EQ(item->note, c.note);
    }
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_NE(r.groups[0].description.find(".deb"), std::string::npos);
    EXPECT_NE(r.groups[0].description.find(".iso"), std::string::npos);
    EXPECT_EQ(r.groups[0].description.find(".dmg"), std::string::npos);
}

TEST(DeepScanner, PartialDownloadsByAge) {
    Deep s;
    s.file("下载/movie.mp4.crdownload", 3000, 8 * kDay);
    // Six days is still too young and eight is old enough, so a download that may yet be resumed
    // is not listed.
    s.file("下载/young.part", 3000, 6 * kDay);
    s.file("下载/empty.partial", 0, 8 * kDay);
    s.home.write("下载/song.download/chunk", std::string(9000, 'x'));
    // Set after the chunk is written, because adding an entry renews the directory's own
    // modification time.
    test::setAges(s.home / "下载/song.download", 10 * kDay, 0);
    // A directory counts as a partial download when it ends in .download, but not when it ends in
    // .part, so this one is absent from the result.
    s.home.write("下载/x.part/chunk", std::string(9000, 'x'));
    test::setAges(s.home / "下载/x.part", 10 * kDay, 0);

    const auto r = s.run();
    ASSERT_EQ(r.groups.size(), 1u);
    const auto& g = r.groups[0];
    EXPECT_EQ(g.id, "partial-downloads");
    EXPECT_EQ(g.systemImage, "icloud.and.arrow.down");
    EXPECT_EQ(names(g), (std::vector<std::string>{"song.download", "movie.mp4.crdownload", "empty.partial"}));
    EXPECT_EQ(g.items[0].size, s.fs->allocatedSize(s.home / "下载/song.download"));
    // The empty file is listed with a size of 1, not 0.
    EXPECT_EQ(g.items.back().size, 1);
    for (auto& i : g.items) {
        EXPECT_TRUE(i.isSelected);
        EXPECT_EQ(i.note, "中断的下载残块");
    }
    EXPECT_EQ(s.reports.back().message, "已走查 6 个文件");
    EXPECT_EQ(s.reports.back().bytesFound, r.totalReclaimable());
}

TEST(DeepScanner, CountReportsEveryStepAndAtTheEnd) {
    Deep s;
    for (int i = 0; i < 3000; ++i) s.home.write("d" + std::to_string(i / 500) + "/f" + std::to_string(i));
    s.run();
    std::vector<std::string> counts;
    for (auto& p : s.reports) counts.push_back(p.message);
    // A report comes after each 1500 files and one more at the end, even when it repeats the last
    // count. The six directories are not counted.
    EXPECT_EQ(counts, (std::vector<std::string>{"已走查 1500 个文件", "已走查 3000 个文件", "已走查 3000 个文件"}));

    Deep none;
    EXPECT_TRUE(none.run().groups.empty());
    // A home with no files still gets its closing report.
    ASSERT_EQ(none.reports.size(), 1u);
    EXPECT_EQ(none.reports[0].message, "已走查 0 个文件");
}

TEST(DeepScanner, StopStillSendsTheFinalCount) {
    Deep s;
    s.file("a.deb", 600000, 40 * kDay);
    std::stop_source source;
    // The stop is requested before the scan begins, so a.deb is never reached. run() also expects
    // a value, which makes a stopped scan an empty success and not a failure.
    source.request_stop();
    const auto r = s.run(source.get_token());
    EXPECT_TRUE(r.groups.empty());
    ASSERT_EQ(s.reports.size(), 1u);
    EXPECT_EQ(s.reports[0].message, "已走查 0 个文件");
}

} // namespace
} // namespace ovra
