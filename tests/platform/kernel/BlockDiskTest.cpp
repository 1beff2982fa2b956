// What sysfs says about a whole disk, read from fixture trees laid out as the kernel lays
// them out: /sys/block/<name> links into the device tree, whose path tells the bus.
#include "platform/kernel/BlockDisk.h"
#include "testkit/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace ovra;
using namespace ovra::test;

namespace {

// Builds one disk as sysfs lays it out. The parent sys/block has to be made first, because
// creating a link makes no missing folders. Files written afterwards below sys/block/<disk>/ go
// through the link and land in the device folder.
void linkDisk(const TempDir& d, const std::string& devicePath, const std::string& disk) {
    const std::string dir = "sys/devices/" + devicePath + "/" + disk;
    d.mkdir(dir);
    d.mkdir("sys/block");
    std::error_code ec;
    std::filesystem::create_directory_symlink(d / dir, d / ("sys/block/" + disk), ec);
}

} // namespace

TEST(BlockDisk, BusRotationModelAndDiscardsFromSysfs) {
    struct Case {
        const char* name;
        const char* devicePath;
        const char* rotational;      // nullptr: no file
        const char* model;           // nullptr: no file
        const char* discardMaxBytes; // nullptr: no file
        DiskBus bus;
        // Unset means the kernel said nothing, which is kept apart from a plain false; the same
        // holds for discards.
        std::optional<bool> spins;
        std::optional<std::string> shownModel;
        std::optional<bool> discards;
    };
    // The model is expected without its trailing space and newline, and one of blanks only counts
    // as no model. A discard limit of 0 gives false, a positive one true. The mmcblk0 row has no
    // attribute files at all, so the bus comes from the path alone.
    const std::vector<Case> cases{
        {"nvme0n1", "pci0000:00/0000:00:06.0/nvme/nvme0", "0\n", nullptr, "2199023255040\n", DiskBus::nvme, false, std::nullopt,
         true},
        {"sda", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block", "1\n", "WDC WD40EFRX-68N \n", "0\n", DiskBus::ata,
         true, "WDC WD40EFRX-68N", false},
        // A USB bridge wins over the SCSI name it presents.
        {"sdb", "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host1/target1:0:0/1:0:0:0/block", "1\n", "  \n", nullptr, DiskBus::usb,
         true, std::nullopt, std::nullopt},
        {"vda", "pci0000:00/0000:00:04.0/virtio1/block", "1\n", nullptr, "0\n", DiskBus::virtio, true, std::nullopt, false},
        {"mmcblk0", "platform/fe340000.mmc/mmc_host/mmc0/mmc0:0001/block", nullptr, nullptr, nullptr, DiskBus::mmc, std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TempDir d;
        linkDisk(d, c.devicePath, c.name);
        const std::string dir = std::string("sys/block/") + c.name + "/";
        if (c.rotational) d.write(dir + "queue/rotational", c.rotational);
        if (c.model) d.write(dir + "device/model", c.model);
        if (c.discardMaxBytes) d.write(dir + "queue/discard_max_bytes", c.discardMaxBytes);
        const auto disk = BlockDisk::read(d.path(), c.name);
        // Stops the test here when no disk came back, as the lines below dereference it.
        ASSERT_TRUE(disk) << c.name;
        EXPECT_EQ(disk->bus, c.bus) << c.name;
        EXPECT_EQ(disk->rotational, c.spins) << c.name;
        EXPECT_EQ(disk->model, c.shownModel) << c.name;
        EXPECT_EQ(disk->discards, c.discards) << c.name;
    }
    TempDir empty;
    // Without an entry below sys/block the result is empty, unlike mmcblk0 above, which is found
    // with its figures unset.
    EXPECT_FALSE(BlockDisk::read(empty.path(), "sda"));
    EXPECT_FALSE(BlockDisk::read(empty.path(), "../etc"));
    EXPECT_FALSE(BlockDisk::read(empty.path(), ""));
}
