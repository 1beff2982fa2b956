/*
 * Exercises the Trash scanner on fixture folders laid out as a home directory and mounted volumes.
 * A scan takes the Trash locations, found from the home Trash path and a volume callback, and
 * turns their entries into one group of selected items, largest first. The tests check in turn
 * which locations count, how an item's name, origin and date come from its .trashinfo, how dates
 * read in several locales, and what a missing folder or an early stop gives. The file system
 * service is the real one, so sizes are those of files on disk.
 */
#include "ScannerFixture.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/scanning/TrashScanner.h"
#include "platform/files/TrashInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovra {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(TrashScanner, ListsTopLevelEntriesOfHomeAndExternalTrashes) {
    TempDir d;
    auto fsvc = std::make_shared<LocalFileSystemService>();
    d.write("home/.local/share/Trash/files/doc.txt", std::string(10000, 'a'));
    d.write("home/.local/share/Trash/files/folder/a", std::string(30000, 'a'));
    d.write("home/.local/share/Trash/files/folder/b", std::string(30000, 'a'));
    d.write("home/.local/share/Trash/files/.directory", "");
    // Larger than the 60000 bytes under folder, so counting info files towards doc.txt would move
    // it up and break the expected order.
    d.write("home/.local/share/Trash/info/doc.txt.trashinfo", std::string(90000, 'i'));
    // Real Trash folders of this user: owned by the user, and a shared .Trash must be sticky.
    const std::string uid = std::to_string(::getuid());
    d.write("usb/.Trash-" + uid + "/files/movie", std::string(200000, 'a'));
    d.write("usb/.Trash/" + uid + "/files/old", std::string(5000, 'a'));
    // The chmod has to follow the write that creates the folder; 01777 is the sticky bit plus
    // access for everyone.
    ASSERT_EQ(::chmod((d / "usb/.Trash").c_str(), 01777), 0);
    // The running user creates this folder, but it is named for another id, so it must not count.
    d.write("other-user-usb/.Trash-" + std::to_string(::getuid() + 999) + "/files/x", std::string(5000, 'a'));
    d.write("unsticky-usb/.Trash/" + uid + "/files/z", std::string(5000, 'a')); // not sticky: no Trash
    // Has a properly named Trash, yet its volume is the one whose last field is true, and it must
    // give no location.
    d.write("internal/.Trash-" + uid + "/files/y", std::string(5000, 'a'));
    std::vector<MountedVolume> volumes{{d / "usb", "/dev/sdb1", "vfat", "", "sdb", false},
                                       {d / "other-user-usb", "/dev/sdc1", "vfat", "", "sdc", false},
                                       {d / "unsticky-usb", "/dev/sdd1", "vfat", "", "sdd", false},
                                       {d / "internal", "/dev/nvme0n1p3", "ext4", "", "nvme0n1", true}};
    // The callback reads the local vector by reference, so volumes must outlive the scanner.
    TrashScanner scanner(fsvc, d / "home", {d / "home/.local/share/Trash", [&] { return volumes; }, ::getuid(), "zh_Hans"});
    EXPECT_EQ(scanner.metadata().id, ModuleID::trash);
    // Home comes first; on one volume the shared .Trash is listed before the folder with the user
    // id in its name.
    EXPECT_EQ(scanner.trashLocations(),
              (std::vector<fs::path>{d / "home/.local/share/Trash/files", d / "usb/.Trash" / uid / "files",
                                     d / "usb" / (".Trash-" + uid) / "files"}));

    std::vector<ScanProgress> reports;
    const auto r = scanner.scan([&](const ScanProgress& p) { reports.push_back(p); }, {});
    ASSERT_TRUE(r.hasValue());
    ASSERT_EQ(r.value().groups.size(), 1u);
    const auto& g = r.value().groups[0];
    EXPECT_EQ(g.id, "trash");
    EXPECT_EQ(g.title, "废纸篓内容");
    EXPECT_EQ(g.safety, SafetyLevel::safe);
    std::vector<std::string> names;
    for (auto& i : g.items) {
        names.push_back(i.displayName);
        EXPECT_TRUE(i.isSelected);
        EXPECT_EQ(i.safety, SafetyLevel::safe);
    }
    // 200000 bytes, then 30000 + 30000 for folder, then 10000, 5000 and 0: a folder is one item
    // with the size of its contents, and entries from different Trashes are sorted together.
    EXPECT_EQ(names, (std::vector<std::string>{"movie", "folder", "doc.txt", "old", ".directory"}));
    // The expected size comes from the same service, since the space two 30000-byte files take
    // depends on the file system's block size.
    EXPECT_EQ(g.items[1].size, fsvc->allocatedSize(d / "home/.local/share/Trash/files/folder"));
    EXPECT_EQ(g.items.back().size, 0);
    // Five entries in three locations give five reports, and the last one carries the full total.
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports.back().bytesFound, r.value().totalReclaimable());
}

// Each item shows where it came from (the folder of its .trashinfo Path, the home as "~",
// relative paths of a volume's Trash below the volume) and when it was deleted, under its
// original name; an entry without a readable .trashinfo shows where it lies in the Trash.
TEST(TrashScanner, ItemsShowTheirOriginAndDeletionDate) {
    TempDir d;
    auto fsvc = std::make_shared<LocalFileSystemService>();
    const auto home = d / "home";
    const auto trash = home / ".local/share/Trash";
    // Writes the .trashinfo for one entry. The file is named after the entry in the Trash, while
    // path holds the original place. d.write is given paths below the temporary root, hence
    // fs::relative: for user 1000 the clip's file becomes usb/.Trash-1000/info/clip.mp4.trashinfo.
    const auto info = [&](const fs::path& folder, const std::string& entry, const std::string& path, const std::string& stamp) {
        d.write(fs::relative(folder / "info" / (entry + ".trashinfo"), d.path()).string(), TrashInfo{path, stamp}.serialize());
    };
    // Sizes a block apart, so the order (largest first) is the same on every file system.
    d.write("home/.local/share/Trash/files/report.2.pdf", std::string(40000, 'a'));
    // The entry is report.2.pdf but its row shows report.pdf, so the shown name must come from the
    // Path and not from the file in the Trash.
    info(trash, "report.2.pdf", (home / "文档/周报/report.pdf").string(), "2026-11-06T09:41:27");
    d.write("home/.local/share/Trash/files/相册/a.jpg", std::string(30000, 'a'));
    info(trash, "相册", (home / "图片/相册").string(), "2026-12-01T20:05:00");
    d.write("home/.local/share/Trash/files/elsewhere.txt", std::string(20000, 'a'));
    // A bad stamp drops just the date; the origin /srv/share is still shown.
    info(trash, "elsewhere.txt", "/srv/share/elsewhere.txt", "not a date");
    d.write("home/.local/share/Trash/files/orphan", std::string(10000, 'a'));
    const std::string uid = std::to_string(::getuid());
    const auto usbTrash = d / "usb" / (".Trash-" + uid);
    d.write(fs::relative(usbTrash / "files/clip.mp4", d.path()).string(), std::string(5000, 'a'));
    info(usbTrash, "clip.mp4", "DCIM/clip one.mp4", "2025-01-02T03:04:05");
    std::vector<MountedVolume> volumes{{d / "usb", "/dev/sdb1", "vfat", "", "sdb", false}};
    TrashScanner scanner(fsvc, home, {trash, [&] { return volumes; }, ::getuid(), "zh_Hans"});
    const auto r = scanner.scan({}, {});
    ASSERT_TRUE(r.hasValue());
    ASSERT_EQ(r.value().groups.size(), 1u);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& i : r.value().groups[0].items) rows.emplace_back(i.displayName, i.detail);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::string>>{
                        {"report.pdf", "~/文档/周报 · 删除于 2026/11/6 09:41"},
                        {"相册", "~/图片 · 删除于 2026/12/1 20:05"},
                        {"elsewhere.txt", "/srv/share"},
                        {"orphan", (trash / "files/orphan").string()},
                        {"clip one.mp4", (d / "usb/DCIM").string() + " · 删除于 2025/1/2 03:04"},
                    }));
    // The items are still the entries in the Trash: that is what emptying removes.
    EXPECT_EQ(r.value().groups[0].items[0].url, trash / "files/report.2.pdf");
}

// The deletion date in the short date and time form of the interface language's locale,
// whatever the system's; a date that is not one shows nothing.
TEST(TrashScanner, DeletionDatesInTheInterfaceLocalesShortForm) {
    struct Case {
        const char* locale;
        const char* stamp;
        const char* shown;
    };
    // The second row keeps 23:59: the seconds do not round it up and the +01:00 offset does not
    // shift it. Hour padding differs by locale, 09:41 in zh_Hans and 9:41 in ja. Month 13 has the
    // right shape but is no date, so it gives an empty text.
    const Case cases[] = {
        {"zh_Hans", "2026-11-06T09:41:27", "2026/11/6 09:41"},
        {"zh_Hans", "2026-12-31T23:59:59.25+01:00", "2026/12/31 23:59"},
        {"en", "2026-11-06T09:41:27", "11/6/26 9:41 AM"},
        {"en", "2026-11-06T21:05:00", "11/6/26 9:05 PM"},
        {"de", "2026-11-06T09:41:27", "06.11.26 09:41"},
        {"de", "2025-01-02T03:04:05", "02.01.25 03:04"},
        {"ja", "2026-11-06T09:41:27", "2026/11/06 9:41"},
        {"de", "", ""},
        {"de", "2026-13-06T09:41:27", ""},
        {"en", "not a date", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrashScanner::deletionDateText(c.stamp, c.locale), c.shown) << c.locale << " " << c.stamp;
}

TEST(TrashScanner, EmptyMissingAndStopped) {
    TempDir d;
    auto fsvc = std::make_shared<LocalFileSystemService>();
    // No volume callback is set and the folder does not exist; the scan still succeeds, with no
    // groups.
    TrashScanner empty(fsvc, d.path(), {d / "missing", {}, 1, "zh_Hans"});
    EXPECT_TRUE(empty.scan({}, {}).value().groups.empty());

    d.write("Trash/files/a", "1");
    TrashScanner one(fsvc, d.path(), {d / "Trash", {}, 1, "zh_Hans"});
    std::stop_source source;
    // Requested before the scan begins, so the one entry in the folder is not reported. A stopped
    // scan counts as a success with no groups, not as an error.
    source.request_stop();
    const auto r = one.scan({}, source.get_token());
    ASSERT_TRUE(r.hasValue());
    EXPECT_TRUE(r.value().groups.empty());
}

} // namespace
} // namespace ovra
