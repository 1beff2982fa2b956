/*
 * Tests the readers that turn Linux sysfs, procfs and firmware files into sensors, battery, GPU,
 * storage, memory and display facts. Most tests write a small file tree into a temporary
 * directory, give its path to a reader as the root, and compare the values found. Parsing and
 * naming rules are also called directly as static functions. Some values are kept for the life of
 * a service and others are read again on every call, so the order of fixture writes, construction
 * and calls is part of several tests. The final test reads the machine it runs on.
 */
#include "MachineFixture.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/SensorReader.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

using namespace ovra;
using namespace ovra::test;
using json = nlohmann::json;
using Cat = TempReading::Category;

namespace {
// Stands in for the real query of volume sizes. It turns a path under the fixture root back into a
// mount point, so <root>/mnt/big becomes "/mnt/big", and the root itself, whose relative path is
// ".", becomes "/." and then "/". Mount points not in the map give no value, as for a volume that
// cannot be read.
HardwareProfileService::VolumeReader volumesOf(const TempDir& d, std::map<std::string, VolumeSpace> byMount) {
    return [root = d.path(), byMount](const std::filesystem::path& p) -> std::optional<VolumeSpace> {
        const auto rel = "/" + std::filesystem::relative(p, root).lexically_normal().generic_string();
        auto it = byMount.find(rel == "/." ? "/" : rel);
        if (it == byMount.end()) return std::nullopt;
        return it->second;
    };
}
} // namespace

TEST(SensorReader, LaptopSensorsByDriver) {
    TempDir d;
    writeLaptop(d);
    SensorReader reader(d.path());
    const auto temps = reader.temperatures();
    std::map<std::string, Cat> byId;
    for (const auto& t : temps) byId[t.id] = t.category;
    EXPECT_EQ(byId.at("coretemp Package id 0"), Cat::cpu);
    EXPECT_EQ(byId.at("coretemp Core 0"), Cat::cpu);
    EXPECT_EQ(byId.at("thinkpad temp1"), Cat::ambient);
    EXPECT_EQ(byId.at("amdgpu edge"), Cat::gpu);
    EXPECT_EQ(byId.at("nvme Composite"), Cat::ssd);
    const auto summary = reader.summary();
    EXPECT_EQ(summary.cpu, 55.0);
    EXPECT_EQ(summary.gpu, 48.0);
    const auto fans = reader.fans();
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].rpm, 2600);
    EXPECT_EQ(fans[0].minimum, 1200);
    // The fraction is measured above the minimum speed: 2600 - 1200 = 1400, out of a span of 6000
    // - 1200 = 4800.
    EXPECT_DOUBLE_EQ(fans[0].fraction(), 1400.0 / 4800.0);
    // Without a target speed there is no target fraction, as opposed to one of zero.
    EXPECT_FALSE(fans[0].targetFraction());
}

// The first half checks that a machine without sensors gives empty lists and absent values instead
// of zeros. The second covers which raw readings are dropped and how names and categories are
// formed.
TEST(SensorReader, BareMachineAndNameRules) {
    TempDir vm;
    writeBareVm(vm);
    SensorReader bare(vm.path());
    EXPECT_TRUE(bare.temperatures().empty());
    EXPECT_TRUE(bare.fans().empty());
    EXPECT_FALSE(bare.summary().cpu);
    EXPECT_FALSE(bare.summary().gpu);
    EXPECT_FALSE(bare.fanRPM());

    TempDir d;
    d.write("sys/class/hwmon/hwmon0/name", "soc\n");
    // hwmon gives thousandths of a degree, so this is 45 °C.
    d.write("sys/class/hwmon/hwmon0/temp1_input", "45000\n");
    d.write("sys/class/hwmon/hwmon0/temp1_label", "PMU tdie3\n");
    d.write("sys/class/hwmon/hwmon0/temp2_input", "0\n");  // no reading: dropped
    d.write("sys/class/hwmon/hwmon0/fan1_input", "100\n"); // stopped or bogus: not a valid speed
    SensorReader reader(d.path());
    const auto temps = reader.temperatures();
    ASSERT_EQ(temps.size(), 1u);
    // The id keeps the full label while the shown name drops "PMU". Code that looks up a sensor
    // must use the id.
    EXPECT_EQ(temps[0].id, "soc PMU tdie3");
    EXPECT_EQ(temps[0].name, "soc tdie3");
    EXPECT_EQ(temps[0].category, Cat::cpu);
    EXPECT_TRUE(reader.fans().empty());

    struct Case {
        const char* name;
        Cat category;
    };
    // Letter case does not matter, and a name that fits two kinds goes to the kind tested first:
    // "gpu nand" is a GPU sensor, not an SSD, and "htpc gpu" counts as CPU. Reordering the tests
    // in classify would change these results.
    for (const auto& c : {Case{"htpc gpu", Cat::cpu}, Case{"gpu nand", Cat::gpu}, Case{"NAND flash", Cat::ssd},
                          Case{"Battery gas gauge", Cat::battery}, Case{"SKIN", Cat::ambient}, Case{"Composite", Cat::other}})
        EXPECT_EQ(SensorReader::classify(c.name), c.category) << c.name;
    EXPECT_EQ(tempCategoryFromRaw("cpu"), Cat::cpu);
    // Unlike classify, the lookup of a raw value is case sensitive.
    EXPECT_FALSE(tempCategoryFromRaw("CPU"));
}

TEST(SensorReader, FanFractions) {
    // At the minimum speed the fraction is 0. The target gives (3600 - 1200) / (6000 - 1200) =
    // 0.5.
    FanInfo f{0, 1200, 3600, 1200, 6000};
    EXPECT_EQ(f.fraction(), 0.0);
    EXPECT_EQ(f.targetFraction(), 0.5);
    // Speeds above the maximum are held at 1.
    f.rpm = 7000;
    EXPECT_EQ(f.fraction(), 1.0);
    // Without a maximum there is no span to divide by: the fraction falls back to 0 and the target
    // fraction is absent.
    f.maximum.reset();
    EXPECT_EQ(f.fraction(), 0.0);
    EXPECT_FALSE(f.targetFraction());
}

TEST(HardwareProfile, BatteryHealthFromPowerSupply) {
    TempDir d;
    writeLaptop(d);
    auto b = HardwareProfileService(d.path()).battery();
    ASSERT_TRUE(b);
    EXPECT_EQ(b->designCapacity, 3701); // 57 Wh at 15.4 V
    EXPECT_EQ(b->fullChargeCapacity, 3331);
    // 3331 / 3701 is 0.9000, shown as 90.
    EXPECT_EQ(b->healthPercent, 90);
    EXPECT_EQ(batteryConditionKey(b->condition), "正常");
    EXPECT_EQ(b->currentChargePercent, 57);
    EXPECT_EQ(b->cycleCount, 212);
    EXPECT_FALSE(b->temperature); // no sensor: absent, not 0 °C
    EXPECT_DOUBLE_EQ(*b->voltage, 16.5);
    EXPECT_DOUBLE_EQ(*b->powerWatts, 12.0);
    EXPECT_TRUE(b->isCharging);
    EXPECT_TRUE(b->externalConnected);
    EXPECT_EQ(b->serialNumber, "1234");

    TempDir vm;
    writeBareVm(vm);
    EXPECT_FALSE(HardwareProfileService(vm.path()).battery());
}

TEST(HardwareProfile, BatteryHealthCases) {
    struct Case {
        const char* design;
        const char* full;
        const char* capacity;
        const char* now;
        // No value means that battery() should return nothing at all, as happens when the design
        // capacity is zero or missing.
        std::optional<std::int64_t> health;
        const char* condition;
        std::int64_t charge;
    };
    // Health is rounded and held at 100: 4025000 / 5000000 is 80.5 % and gives 81, and 104 % gives
    // 100. Charge is cut instead: 2149000 / 4300000 is 49.98 % and gives 49. A capacity file takes
    // the place of that division and is held within 0 to 100, so 105 becomes 100 and -3 becomes 0.
    // The condition changes somewhere between 79 and 81 % health.
    const Case cases[] = {
        {"5000000", "4025000", nullptr, "2150000", 81, "正常", 53}, {"5000000", "3950000", "105", nullptr, 79, "建议维修", 100},
        {"5000000", "5200000", "-3", nullptr, 100, "正常", 0},      {"5000000", "4300000", nullptr, "2149000", 86, "正常", 49},
        {"0", "4300000", nullptr, nullptr, std::nullopt, "", 0},    {nullptr, "4300000", nullptr, nullptr, std::nullopt, "", 0},
    };
    for (const auto& c : cases) {
        TempDir d;
        d.write("sys/class/power_supply/BAT0/type", "Battery\n");
        d.write("sys/class/power_supply/BAT0/status", "Discharging\n");
        // A null entry leaves the file out, which is a different case from a file that holds "0".
        if (c.design) d.write("sys/class/power_supply/BAT0/charge_full_design", c.design);
        d.write("sys/class/power_supply/BAT0/charge_full", c.full);
        if (c.capacity) d.write("sys/class/power_supply/BAT0/capacity", c.capacity);
        if (c.now) d.write("sys/class/power_supply/BAT0/charge_now", c.now);
        d.write("sys/class/power_supply/BAT0/voltage_now", "12000000\n");
        d.write("sys/class/power_supply/BAT0/current_now", "1500000\n");
        d.write("sys/class/power_supply/BAT0/temp", "305\n");
        auto b = HardwareProfileService(d.path()).battery();
        ASSERT_EQ(b.has_value(), c.health.has_value()) << c.full;
        if (!b) continue;
        EXPECT_EQ(b->healthPercent, *c.health) << c.full;
        EXPECT_EQ(batteryConditionKey(b->condition), c.condition) << c.full;
        EXPECT_EQ(b->currentChargePercent, c.charge) << c.full;
        // 12 V times 1.5 A, both given in millionths, makes 18 W.
        EXPECT_DOUBLE_EQ(*b->powerWatts, -18.0); // discharging: negative whatever the driver's sign
        // The file counts tenths of a degree, so 305 is 30.5 °C.
        EXPECT_DOUBLE_EQ(*b->temperature, 30.5);
        EXPECT_FALSE(b->externalConnected);
    }
}

TEST(HardwareProfile, GpuAndAccelerators) {
    TempDir d;
    writeLaptop(d);
    HardwareProfileService laptop(d.path());
    auto g = laptop.gpu();
    EXPECT_EQ(g.name, "AMD GPU");
    EXPECT_EQ(g.utilizationPercent, 40.0);
    EXPECT_EQ(g.inUseMemoryBytes, 536870912);
    // The core count has no source in this fixture and stays absent.
    EXPECT_FALSE(g.coreCount);

    writeLaptopStorage(d);
    // A new instance is made after the storage fixture is written, and it finds a full product
    // name in place of the general "AMD GPU".
    EXPECT_EQ(HardwareProfileService(d.path()).gpu().name, "AMD Rembrandt [Radeon 680M]");

    d.write("sys/class/drm/card0/device/gpu_busy_percent", "30\n");
    d.write("sys/class/drm/card0/device/mem_info_vram_used", "1000000\n");
    const auto live = laptop.acceleratorPerformance(); // the figures are read afresh
    EXPECT_EQ(live.utilization, 30.0);
    EXPECT_EQ(live.inUseMemory, 1000000);
    d.write("sys/class/drm/card1/device/uevent", "DRIVER=i915\n");
    d.write("sys/class/drm/card1/device/gpu_busy_percent", "5\n");
    auto perf = HardwareProfileService(d.path()).acceleratorPerformance(); // cards are found once per instance
    EXPECT_EQ(perf.utilization, 5.0);                                      // the last card that reports a value wins
    // Card1 reports no memory figure, so the one from card0 stays. The two values are settled
    // separately and may come from different cards.
    EXPECT_EQ(perf.inUseMemory, 1000000);

    TempDir vm;
    writeBareVm(vm);
    auto none = HardwareProfileService(vm.path()).gpu();
    EXPECT_EQ(none.name, "GPU");
    EXPECT_FALSE(none.utilizationPercent);
    EXPECT_FALSE(none.inUseMemoryBytes);
    EXPECT_FALSE(none.coreCount);
}

TEST(HardwareProfile, StorageVolumesInternalFirst) {
    TempDir d;
    writeLaptop(d);
    writeLaptopStorage(d);
    // The sizes are chosen for the order: the USB stick is larger than the root volume, yet must
    // come after it because it is external.
    HardwareProfileService service(d.path(),
                                   volumesOf(d, {{"/", {500'000'000'000, 100'000'000'000, 100'000'000'000}},
                                                 {"/media/user/USB Stick", {1'000'000'000'000, 1, 1}},
                                                 {"/mnt/big", {2'000'000'000'000, 3'000'000'000'000, 3'000'000'000'000}}}));
    // The big internal disk spins: it is neither the NVMe disk nor a solid-state one.
    d.write("sys/block/sdb/queue/rotational", "1\n");
    const auto volumes = service.storageHealth();
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].id, "/mnt/big");
    EXPECT_TRUE(volumes[0].isInternal);
    EXPECT_EQ(volumes[0].model, "内置硬盘");
    // A spinning disk answers false here, while the external stick and the virtual disk below have
    // no answer at all.
    EXPECT_EQ(volumes[0].trimEnabled, false);
    EXPECT_EQ(volumes[0].space.free, 3'000'000'000'000); // more free than total is passed on
    EXPECT_EQ(volumes[0].usedFraction(), 0.0);           // and counts nothing used
    EXPECT_EQ(volumes[1].id, "/");
    // The root volume takes the name "root" in this fixture; on the bare machine below it is shown
    // as "/".
    EXPECT_EQ(volumes[1].name, "root");
    EXPECT_EQ(volumes[1].model, "Samsung SSD 980 PRO 1TB");
    EXPECT_EQ(volumes[1].smartHealth, DriveHealth::unread); // the log cannot be read from a fixture
    EXPECT_EQ(volumes[1].smartStatus(), "—");
    EXPECT_EQ(volumes[1].trimEnabled, true);
    // 100 of 500 GB are free, so 0.8 is used.
    EXPECT_DOUBLE_EQ(volumes[1].usedFraction(), 0.8);
    EXPECT_EQ(volumes[2].id, "/media/user/USB Stick");
    EXPECT_EQ(volumes[2].name, "USB Stick");
    EXPECT_FALSE(volumes[2].isInternal);
    EXPECT_EQ(volumes[2].model, "外置磁盘");
    EXPECT_EQ(volumes[2].smartHealth, DriveHealth::external);
    EXPECT_EQ(volumes[2].smartStatus(), "外置设备不透传");
    // No value is expected, which differs from the plain false of the spinning disk above.
    EXPECT_FALSE(volumes[2].trimEnabled);
    EXPECT_FALSE(service.nvmeSMART());

    TempDir vm;
    writeBareVm(vm);
    HardwareProfileService bare(vm.path(), volumesOf(vm, {{"/", {10'000'000'000, 5'000'000'000, 5'000'000'000}}}));
    const auto one = bare.storageHealth();
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "/");
    EXPECT_EQ(one[0].model, "内置磁盘"); // a virtual disk that says nothing of its kind
    EXPECT_EQ(one[0].smartStatus(), "—");
    EXPECT_FALSE(one[0].trimEnabled);
    // A root directory that does not exist gives an empty list, not an error.
    EXPECT_TRUE(HardwareProfileService(vm / "nothing").storageHealth().empty());
}

// The table follows the order of choice: the disk's own model, then the model from the NVMe
// profile, then a general name by kind. A disk known to spin is a hard disk even when virtual,
// NVMe or a disk known not to spin is solid state, and anything else gets the neutral name.
TEST(HardwareProfile, InternalDiskNamedByItsOwnKind) {
    struct Case {
        const char* what;
        std::optional<BlockDisk> disk;
        std::optional<std::string> nvmeModel;
        const char* shown;
    };
    // An empty `spins` means the rotation is unknown, which must not be taken for "does not spin".
    const auto disk = [](DiskBus bus, std::optional<bool> spins, std::optional<std::string> model = std::nullopt) {
        BlockDisk d;
        d.bus = bus;
        d.rotational = spins;
        d.model = std::move(model);
        return std::optional<BlockDisk>(d);
    };
    const std::vector<Case> cases{
        {"sysfs model first", disk(DiskBus::ata, true, "ST2000DM008-2FR1"), std::nullopt, "ST2000DM008-2FR1"},
        {"NVMe profile model", disk(DiskBus::nvme, false), std::string("Samsung SSD 980 PRO 1TB"), "Samsung SSD 980 PRO 1TB"},
        {"spinning, no model", disk(DiskBus::ata, true), std::nullopt, "内置硬盘"},
        {"spinning virtual disk", disk(DiskBus::virtio, true), std::nullopt, "内置硬盘"},
        {"NVMe, no model", disk(DiskBus::nvme, std::nullopt), std::nullopt, "内置固态硬盘"},
        {"not spinning SATA", disk(DiskBus::ata, false), std::nullopt, "内置固态硬盘"},
        {"kind unknown", disk(DiskBus::scsi, std::nullopt), std::nullopt, "内置磁盘"},
        {"no disk found", std::nullopt, std::nullopt, "内置磁盘"},
    };
    for (const auto& c : cases) EXPECT_EQ(HardwareProfileService::internalDiskModel(c.disk, c.nvmeModel), c.shown) << c.what;
}

TEST(HardwareProfile, NvmeInfoWorstStatusWins) {
    auto item = [](json fields) { return fields; };
    // Three groups: a failing drive, an empty list and a verified drive. The two drives disagree
    // and carry different fields, which shows how the result is merged.
    json digest = {
        {"SPNVMeDataType",
         json::array({
             {{"_items",
               json::array({item({{"device_model", "A"}, {"smart_status", "Failing"}, {"spnvme_trim_support", "Yes"}})})}},
             {{"_items", json::array()}},
             {{"_items",
               json::array({item({{"device_serial", "S2"}, {"smart_status", "Verified"}, {"spnvme_trim_support", "yes"}})})}},
         })}};
    auto info = HardwareProfileService::nvmeInfo(digest);
    EXPECT_FALSE(info.model); // the last item has neither a model nor a name
    EXPECT_EQ(info.serial, "S2");
    // The earlier "Failing" survives the later "Verified", whereas the serial comes from the last
    // item.
    EXPECT_EQ(info.smartStatus, "Failing");
    // "yes" in the last item does not match "Yes": this comparison is case sensitive, unlike the
    // one for the status.
    EXPECT_EQ(info.trim, false);
    EXPECT_FALSE(HardwareProfileService::nvmeInfo(json::object()).smartStatus);
    // A string where an array is expected counts as no data and does not throw.
    EXPECT_FALSE(HardwareProfileService::nvmeInfo(json{{"SPNVMeDataType", "x"}}).model);

    struct Case {
        const char* in;
        DriveHealth health;
        const char* out;
    };
    // "Not Verified" contains "verified" but must still be a warning, so a plain search for the
    // word would be wrong. A status that is not recognised is passed on as it stands.
    for (const auto& c : {Case{"verified", DriveHealth::normal, "正常"}, Case{"VERIFIED", DriveHealth::normal, "正常"},
                          Case{"Failing", DriveHealth::warning, "警告"}, Case{"Not Verified", DriveHealth::warning, "警告"},
                          Case{"Unknown", DriveHealth::other, "Unknown"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(HardwareProfileService::smartHealth(c.in), c.health);
        EXPECT_EQ(HardwareProfileService::localizedSMART(c.in), c.out);
    }
}

TEST(HardwareProfile, NvmeSmartMapping) {
    // A made-up SMART log page with just the bytes this test needs; the rest stay zero. Numbers
    // are stored low byte first.
    std::array<std::uint8_t, 512> log{};
    log[0] = 1;
    // The two bytes make 0x012C = 300, and 300 - 273 gives 27 °C.
    log[1] = 0x2C; // 300 K
    log[2] = 0x01;
    // NVMe lets the wear figure pass 100 %. At 120 the remaining life would be -20, so it is held
    // at 0.
    log[5] = 120;
    // The three bytes make 0x1E8480 = 2,000,000 units. One unit is 1000 blocks of 512 bytes, so
    // the total is 1.024 × 10^12 bytes, or 1.024 TB.
    log[48] = 0x80;
    log[49] = 0x84;
    log[50] = 0x1E;
    for (int i = 128; i < 136; ++i) log[static_cast<std::size_t>(i)] = 0xFF; // beyond the signed range
    auto s = HardwareProfileService::nvmeSMARTFromLog(log);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->temperature, 27);
    EXPECT_DOUBLE_EQ(s->terabytesWritten, 1.024);
    // Too large a count is held at the largest signed value; a plain conversion would turn it
    // negative.
    EXPECT_EQ(s->powerOnHours, std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(s->hasWarning);
    EXPECT_EQ(s->lifeRemaining(), 0);
    s->percentUsed = 3;
    EXPECT_EQ(s->lifeRemaining(), 97);
}

TEST(HardwareProfile, MemoryParsers) {
    using H = HardwareProfileService;
    // The empty slot is skipped, the type is put in capitals and the speed loses its outer spaces.
    EXPECT_EQ(H::parseMemorySpec(json{
                  {"_items", json::array({{{"dimm_type", "Empty"}}, {{"dimm_type", "ddr4"}, {"dimm_speed", " 3200 MT/s "}}})}}),
              std::make_pair(std::string("DDR4"), std::string("3200 MT/s")));
    // The underscore is removed from the type.
    EXPECT_EQ(H::parseMemorySpec(json{{"_items", json::array({{{"dimm_type", "DDR4_SDRAM"}}})}}).first, "DDR4SDRAM");
    EXPECT_EQ(H::parseMemorySpec(json{{"dimm_type", "LPDDR5"}, {"dimm_speed", "6400 MT/s"}}),
              std::make_pair(std::string("LPDDR5"), std::string("6400 MT/s")));
    // With no dimm_type key, a value that looks like a memory type is still found under another
    // key.
    EXPECT_EQ(H::parseMemorySpec(json{{"other", "LPDDR4X"}}), std::make_pair(std::string("LPDDR4X"), std::string()));
    EXPECT_EQ(H::parseMemorySpec(json::object()), std::make_pair(std::string(), std::string()));

    // Four slots, two of them used: one has the status "empty" and another a size of 0 GB. The
    // maker is that of the first used slot, trimmed, so "Hynix" in the empty slot must not show.
    const json four = {{"_items", json::array({
                                      {{"dimm_status", "ok"}, {"dimm_size", "16 GB"}, {"dimm_manufacturer", "  Samsung  "}},
                                      {{"dimm_status", "empty"}, {"dimm_size", "16 GB"}, {"dimm_manufacturer", "Hynix"}},
                                      {{"dimm_status", "ok"}, {"dimm_size", "0 GB"}},
                                      {{"dimm_status", "ok"}, {"dimm_size", "8 GB"}, {"dimm_manufacturer", "Micron"}},
                                  })}};
    EXPECT_EQ(H::parseMemoryExtras(four, false), std::make_pair(std::string("Samsung"), std::string("已用 2 / 共 4")));
    // With the flag set and no slots listed, the text says that the memory is on the board instead
    // of giving a count of slots.
    EXPECT_EQ(H::parseMemoryExtras(json{{"_items", json::array()}}, true).second, "板载");
    EXPECT_EQ(H::parseMemoryExtras(json{{"dimm_manufacturer", "0x80CE"}}, false), std::make_pair(std::string(), std::string()));
    // Bare hex codes, placeholders and blanks are no maker names and become empty.
    for (auto junk : {"0x80CE", "Unknown", "NO DIMM NONAME", "   "}) EXPECT_EQ(H::cleanMfr(junk), "") << junk;
}

TEST(HardwareProfile, DigestAndDetailsFromLinuxSources) {
    TempDir d;
    writeLaptop(d);
    writeLaptopStorage(d);
    // One SMBIOS type-17 entry: 16 GB LPDDR5 at 6400 MT/s by Samsung.
    std::string raw(0x28, '\0');
    raw[0] = 17;
    // The length of the fixed part, 40 bytes, equal to the size of the string above. The text
    // strings begin right after it.
    raw[1] = 0x28;
    raw[0x0C] = 0x00;
    // Low byte first, 0x00 and 0x40 make 0x4000 = 16384.
    raw[0x0D] = 0x40; // 16384 MB
    raw[0x12] = 0x23;
    // 6400 is 0x1900, stored as 0x00 and then 0x19.
    raw[0x15] = static_cast<char>(6400 & 0xFF);
    raw[0x16] = static_cast<char>(6400 >> 8);
    // Text fields hold a number counted from 1 into the strings at the end, so this is "Samsung".
    raw[0x17] = 1;
    // A zero byte ends the string and a second one ends the list. The explicit length 8 keeps the
    // first zero, at which a plain literal would be cut.
    raw += std::string("Samsung\0", 8) + '\0';
    d.write("sys/firmware/dmi/entries/17-0/raw", raw);
    HardwareProfileService service(d.path());
    const auto& digest = service.hardwareProfilerData();
    EXPECT_EQ(digest["SPNVMeDataType"][0]["_items"][0]["device_model"], "Samsung SSD 980 PRO 1TB");
    const auto details = service.profilerDetails();
    EXPECT_EQ(details.modelNumber, "21AH00A1US");
    EXPECT_EQ(details.memoryType, "LPDDR5");
    EXPECT_EQ(details.memorySpeed, "6400 MT/s");
    EXPECT_EQ(details.memoryManufacturer, "Samsung");
    EXPECT_EQ(details.memorySlots, "已用 1 / 共 1");

    TempDir vm;
    writeBareVm(vm);
    const auto none = HardwareProfileService(vm.path()).profilerDetails();
    // Without memory entries the texts are empty, and no count such as "0 of 0" is shown.
    EXPECT_EQ(none.memoryType, "");
    EXPECT_EQ(none.memorySlots, "");
}

TEST(HardwareProfile, DisplayFacts) {
    // A built-in panel whose current mode reports no rate (0): the highest rate in the mode list,
    // 120, is used instead.
    ScreenFacts builtin;
    builtin.scale = 2.0;
    builtin.frameWidth = 1512;
    builtin.frameHeight = 982;
    builtin.modePixels = std::make_pair<std::int64_t, std::int64_t>(3024, 1964);
    builtin.modeRefresh = 0;
    builtin.allModeRefresh = {60, 120};
    builtin.widthMM = 345;
    builtin.heightMM = 223;
    builtin.builtin = true;
    auto d = HardwareProfileService::displayInfo(0, builtin);
    EXPECT_EQ(d.refreshHz, 120);
    EXPECT_TRUE(d.proMotion);
    // √(345² + 223²) is about 410.8 mm, and divided by 25.4 gives 16.17 inches.
    EXPECT_NEAR(*d.diagonalInches, 16.17, 0.01);
    EXPECT_EQ(d.resolutionText(), "3024 × 1964");
    EXPECT_EQ(d.scaledText(), "1512 × 982 @ 2.0x");

    ScreenFacts external;
    external.modeRefresh = 59.94;
    // The highest listed rate wins even though the current mode has one of its own: 60.6 rounds to
    // 61, and it is enough for the fast display flag.
    external.allModeRefresh = {59.94, 60.6};
    external.frameWidth = 1920;
    external.frameHeight = 1080;
    d = HardwareProfileService::displayInfo(1, external);
    EXPECT_EQ(d.refreshHz, 61);
    EXPECT_TRUE(d.proMotion);
    // No physical size was given, so the diagonal is absent, not 0.
    EXPECT_FALSE(d.diagonalInches);
    // The index counts from 0, the shown number from 1.
    EXPECT_EQ(d.name, "显示器 2");

    ScreenFacts unknown;
    // A screen that was not identified: its mode list is ignored, so the 144 has no effect and the
    // rate is 60. The pixel width comes from the frame, 1000 × 1.5 = 1500.
    unknown.identified = false;
    unknown.scale = 1.5;
    unknown.frameWidth = 1000;
    unknown.frameHeight = 500;
    unknown.allModeRefresh = {144};
    d = HardwareProfileService::displayInfo(2, unknown);
    EXPECT_EQ(d.refreshHz, 60);
    EXPECT_FALSE(d.proMotion);
    EXPECT_EQ(d.pixelWidth, 1500);
    EXPECT_TRUE(HardwareProfileService().displays().empty()); // no GUI application in this binary
}

TEST(HardwareProfile, StaticProfileRulesAndCaches) {
    using H = HardwareProfileService;
    struct Case {
        const char* id;
        const char* name;
    };
    // Apple identifiers turn into family names, "iMacPro1,1" goes to "Mac Pro" and not "iMac", an
    // empty id becomes "Mac", and other makers' ids are passed through.
    for (const auto& c : {Case{"MacBookAir10,1", "MacBook Air"}, Case{"Mac14,2", "Mac"}, Case{"iMac20,1", "iMac"},
                          Case{"iMacPro1,1", "Mac Pro"}, Case{"", "Mac"}, Case{"20XW0055US", "20XW0055US"}})
        EXPECT_EQ(H::friendlyModel(c.id), c.name) << c.id;
    EXPECT_EQ(H::memoryText(17'179'869'184), "16 GB");
    EXPECT_EQ(H::memoryText(9'126'805'504), "9 GB"); // 8.5 GiB rounds up

    // big.LITTLE by cpu capacity: CPUs 0,1 small, 2,3 big.
    TempDir d;
    d.write("proc/cpuinfo", "processor\t: 0\nHardware\t: Rockchip RK3588\n");
    d.write("sys/devices/system/cpu/online", "0-3\n");
    for (int i = 0; i < 4; ++i)
        d.write("sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpu_capacity", i < 2 ? "414\n" : "1024\n");
    // The length 15 takes in the zero byte and the newline after the 13 letters. Both must be gone
    // from the marketing name below.
    d.write("sys/firmware/devicetree/base/model", std::string("Radxa ROCK 5B\0\n", 15));
    // sysfs writes this size in hex without a prefix: 0x8000000 bytes is 128 MiB, and the 64
    // blocks below make 8 GiB. Read as decimal it would give a far smaller total.
    d.write("sys/devices/system/memory/block_size_bytes", "8000000\n");
    for (int i = 0; i < 64; ++i) d.write("sys/devices/system/memory/memory" + std::to_string(i) + "/online", "1\n");
    H service(d.path());
    const auto p = service.staticProfile();
    EXPECT_EQ(p.marketingName, "Radxa ROCK 5B");
    EXPECT_EQ(p.chip, "Rockchip RK3588");
    EXPECT_EQ(p.memoryDescription, "8 GB");
    EXPECT_EQ(p.totalCores, 4);
    EXPECT_EQ(p.performanceCores, 2);
    EXPECT_EQ(p.efficiencyCores, 2);
    EXPECT_EQ(p.modelNumber, "");
    // One entry per CPU in order of its number, true for the fast cluster.
    EXPECT_EQ(service.cpuClusterTypes(), (std::vector<bool>{false, false, true, true}));
    // Served from the cache afterwards.
    d.write("proc/cpuinfo", "model name\t: Changed\n");
    d.write("sys/devices/system/cpu/cpu0/cpu_capacity", "1024\n");
    // The same instance keeps its first answer although the files have changed. A test that wants
    // to see new files has to build a new service.
    EXPECT_EQ(service.staticProfile().chip, "Rockchip RK3588");
    EXPECT_EQ(service.cpuClusterTypes(), (std::vector<bool>{false, false, true, true}));
}

// Prints what this machine's hardware readers find.
TEST(RealMachine, ProbePrintsTheProfile) {
    // With no root given the service reads the running system, so the output differs from machine
    // to machine.
    HardwareProfileService service;
    const auto p = service.staticProfile();
    std::printf("model '%s' id '%s' chip '%s' memory '%s' cores %lld (P %lld E %lld) os '%s'\n", p.marketingName.c_str(),
                p.modelIdentifier.c_str(), p.chip.c_str(), p.memoryDescription.c_str(), (long long)p.totalCores,
                (long long)p.performanceCores, (long long)p.efficiencyCores, p.operatingSystem.c_str());
    const auto g = service.gpu();
    // Absent hardware is printed and is no failure, since a build machine may well lack a GPU, a
    // battery or sensors.
    std::printf("gpu '%s' utilisation %s\n", g.name.c_str(), g.utilizationPercent ? "yes" : "absent");
    std::printf("battery %s, nvme smart %s\n", service.battery() ? "present" : "absent",
                service.nvmeSMART() ? "read" : "unavailable");
    for (const auto& v : service.storageHealth())
        std::printf("volume %s '%s' %s %lld/%lld %s\n", v.id.c_str(), v.name.c_str(), v.model.c_str(),
                    (long long)v.space.available, (long long)v.space.total, v.smartStatus().c_str());
    const auto details = service.profilerDetails();
    std::printf("model number '%s' memory '%s' '%s' '%s' '%s'\n", details.modelNumber.c_str(), details.memoryType.c_str(),
                details.memorySpeed.c_str(), details.memoryManufacturer.c_str(), details.memorySlots.c_str());
    SensorReader sensors;
    for (const auto& t : sensors.temperatures())
        std::printf("sensor %s %.1f %s\n", t.id.c_str(), t.celsius, std::string(rawValue(t.category)).c_str());
    // The checks stay with what a running Linux system is bound to have: at least one core, a
    // system name and some memory.
    EXPECT_GE(p.totalCores, 1);
    EXPECT_FALSE(p.operatingSystem.empty());
    EXPECT_NE(p.memoryDescription, "0 GB");
}
