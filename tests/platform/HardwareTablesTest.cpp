/*
 * Checks readers of memory-module entries, the mount table and NVMe controllers against made-up
 * input. Raw memory entries are built in a byte vector and parsed directly, while the other
 * readers get a temporary directory as their root, filled with small proc, sys and dev files.
 * Failure cases sit beside the good ones, because a value that cannot be read must stay distinct
 * from a real one.
 */
#include "platform/files/MountedVolumes.h"
#include "platform/kernel/DmiMemory.h"
#include "platform/kernel/NvmeDevices.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace ovra;
using ovra::test::TempDir;

namespace {
std::vector<std::uint8_t> type17(std::uint16_t size, std::uint8_t type, std::uint16_t speed, const char* maker,
                                 std::uint32_t extendedSizeMB = 0) {
    std::vector<std::uint8_t> raw(0x28, 0);
    raw[0] = 17;
    raw[1] = 0x28;
    raw[0x0C] = size & 0xFF;
    raw[0x0D] = size >> 8;
    // Little-endian, lowest byte first: 65536 becomes 00 00 01 00.
    for (int i = 0; i < 4; ++i) raw[0x1C + static_cast<std::size_t>(i)] = (extendedSizeMB >> (8 * i)) & 0xFF;
    raw[0x12] = type;
    raw[0x15] = speed & 0xFF;
    raw[0x16] = speed >> 8;
    // A 1-based index into the strings after the 0x28 fixed bytes; 0 means the entry names no
    // maker.
    raw[0x17] = *maker ? 1 : 0;
    for (const char* p = maker; *p; ++p) raw.push_back(static_cast<std::uint8_t>(*p));
    raw.push_back(0);
    raw.push_back(0);
    return raw;
}
} // namespace

TEST(DmiMemory, Type17Entries) {
    struct Case {
        std::vector<std::uint8_t> raw;
        const char* type;
        const char* speed;
        const char* size;
        const char* maker;
    };
    // Sizes are in MB: 0x4000 is 16384, so 16 GB. 0x7FFF sends the parser to the extended field,
    // where 65536 gives 64 GB. Speeds 0 and 0xFFFF both come out as an empty string.
    const Case cases[] = {
        {type17(0x4000, 0x1A, 3200, "Samsung"), "DDR4", "3200 MT/s", "16 GB", "Samsung"},
        {type17(0, 0x02, 0, ""), "", "", "Empty", ""},
        {type17(0x7FFF, 0x22, 5600, " Micron ", 65536), "DDR5", "5600 MT/s", "64 GB", "Micron"},
        {type17(512, 0x23, 0xFFFF, "X"), "LPDDR5", "", "512 MB", "X"},
    };
    for (const auto& c : cases) {
        auto m = DmiMemory::parseType17(c.raw);
        ASSERT_TRUE(m) << c.size;
        EXPECT_EQ(m->type, c.type);
        EXPECT_EQ(m->speed, c.speed);
        EXPECT_EQ(m->size, c.size);
        EXPECT_EQ(m->manufacturer, c.maker);
    }
    auto wrong = type17(1, 1, 1, "");
    wrong[0] = 16;
    EXPECT_FALSE(DmiMemory::parseType17(wrong));
    // The type byte is right, but ten bytes are too few for the length of 17 they claim.
    EXPECT_FALSE(DmiMemory::parseType17(std::vector<std::uint8_t>(10, 17)));
    TempDir d;
    EXPECT_FALSE(DmiMemory(d.path()).modules()); // unreadable tables: nothing, not "no memory"
}

TEST(MountedVolumes, UnescapesAndSkipsPseudoFileSystems) {
    EXPECT_EQ(MountedVolumes::unescape("/media/a\\040b\\011c\\134d"), "/media/a b\tc\\d");
    // An escape needs three octal digits; a shorter one stays as it is.
    EXPECT_EQ(MountedVolumes::unescape("\\04"), "\\04");
    TempDir d;
    d.write("proc/self/mounts", "proc /proc proc rw 0 0\n/dev/sdz1 /data xfs rw 0 0\n/dev/loop0 /snap/x/1 squashfs ro 0 0\n");
    auto list = MountedVolumes(d.path()).list();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].mountPoint, "/data");
    EXPECT_EQ(list[0].disk, ""); // no sysfs entry: disk unknown, treated as external
    EXPECT_FALSE(list[0].isInternal);
}

TEST(NvmeDevices, ControllersAndARefusedLogRead) {
    TempDir d;
    d.write("sys/class/nvme/nvme0/model", "WD Blue SN570  \n");
    d.mkdir("sys/class/nvme/nvme0/nvme0n1");
    d.write("sys/block/nvme0n1/queue/discard_max_bytes", "0\n");
    d.write("dev/nvme0", ""); // a plain file answers no admin command
    NvmeDevices n(d.path());
    auto list = n.controllers();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].model, "WD Blue SN570");
    EXPECT_EQ(list[0].namespaces, std::vector<std::string>{"nvme0n1"});
    // A discard limit of 0 means a known "no", not an unknown.
    EXPECT_EQ(list[0].trim, false);
    EXPECT_FALSE(n.readSmartLog());
}
