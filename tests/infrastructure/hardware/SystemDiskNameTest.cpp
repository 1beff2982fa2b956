#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/hardware/SystemDiskName.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

// The benchmarked disk's name as the volumes are read: before the first reading, with only the
// kind of the internal disk known, and once its model is read. The kinds give the same name as
// no reading at all, so the page does not switch between "内置硬盘" and "系统磁盘".
TEST(SystemDiskName, ModelOnceKnownElseTheSystemDiskKey) {
    const auto volume = [](std::string name, std::string model, bool internal) {
        StorageHealth v;
        v.id = "/" + name;
        v.name = std::move(name);
        v.model = std::move(model);
        v.isInternal = internal;
        return v;
    };
    const auto usb = volume("Stick", "SanDisk Ultra", false);
    struct Case {
        const char* what;
        std::vector<StorageHealth> volumes;
        const char* name;
    };
    const Case cases[] = {
        {"not read yet", {}, "系统磁盘"},
        {"only an external drive", {usb}, "系统磁盘"},
        {"spinning disk, no model", {volume("Root", "内置硬盘", true)}, "系统磁盘"},
        {"solid state, no model", {usb, volume("Root", "内置固态硬盘", true)}, "系统磁盘"},
        {"unknown kind", {volume("Root", "内置磁盘", true)}, "系统磁盘"},
        {"model read", {usb, volume("Root", "Samsung SSD 980 PRO", true)}, "Samsung SSD 980 PRO"},
        {"first internal volume counts", {volume("Root", "内置硬盘", true), volume("Data", "WDC WD10EZEX", true)}, "系统磁盘"},
        {"volume without any model", {volume("Root", "", true)}, "Root"},
    };
    for (const auto& c : cases) EXPECT_EQ(SystemDiskName::of(c.volumes), c.name) << c.what;
    // The reader's kinds of disk are the keys the rule knows.
    for (const auto& kind :
         {HardwareProfileService::internalDiskModel(BlockDisk{.name = "sda", .rotational = true}, std::nullopt),
          HardwareProfileService::internalDiskModel(BlockDisk{.name = "nvme0n1", .bus = DiskBus::nvme}, std::nullopt),
          HardwareProfileService::internalDiskModel(std::nullopt, std::nullopt)})
        EXPECT_TRUE(SystemDiskName::isKey(kind)) << kind;
}

} // namespace
} // namespace ovra
