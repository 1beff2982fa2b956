/*
 * Writes kernel text files below a temporary directory, so that a reader pointed there parses
 * known numbers instead of the host's. statLine and netRow format single rows, the small write
 * functions join rows into one file, and writeLaptop, writeLaptopStorage and writeBareVm assemble
 * machines from them. Values are chosen to agree with each other across files, such as core rows
 * that add up to the total row, so a change to one number may need a change to its partners.
 */
#pragma once
// /proc and /sys trees of two machines for the monitoring readers: a laptop (hybrid CPU,
// two hwmon chips, a battery on mains, an amdgpu, an NVMe disk) and a bare virtual machine
// (none of those).
#include "testkit/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace ovra::test {

// Tick counts in the column order of /proc/stat, so a braced list such as {1000, 0, 1000, 8000}
// reads like the row it becomes.
struct CpuLine {
    std::uint64_t user, nice, system, idle;
};

// The six zeros stand for the columns after idle, giving ten in all. {1000, 0, 1000, 8000} makes
// 10000 ticks, 2000 of them busy: 20 % since boot.
inline std::string statLine(const std::string& name, CpuLine c) {
    return name + " " + std::to_string(c.user) + " " + std::to_string(c.nice) + " " + std::to_string(c.system) + " " +
           std::to_string(c.idle) + " 0 0 0 0 0 0\n";
}

// Writes /proc/stat with the total and `cores` identical per-core lines.
inline void writeCpuStat(const TempDir& d, CpuLine total, int cores, CpuLine perCore) {
    // Nothing checks the total against the cores; the callers keep them equal, as in 4 × 250 =
    // 1000 user ticks for the laptop.
    std::string text = statLine("cpu", total);
    for (int i = 0; i < cores; ++i) text += statLine("cpu" + std::to_string(i), perCore);
    text += "intr 0\nctxt 0\n";
    d.write("proc/stat", text);
}

inline void writeNetDev(const TempDir& d, const std::string& rows) {
    // The two header lines belong to the format, and the interface rows start on the third.
    d.write(
        "proc/net/dev",
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n" +
            rows);
}

// Each direction has eight columns with bytes first, so rx is the first number after the name and
// tx the ninth.
inline std::string netRow(const std::string& name, std::uint64_t rx, std::uint64_t tx) {
    return name + ": " + std::to_string(rx) + " 0 0 0 0 0 0 0 " + std::to_string(tx) + " 0 0 0 0 0 0 0\n";
}

// Sectors here are 512 bytes, so 1000 sectors read are 512000 bytes. The partition row carries
// 999999 in both places, which makes a reader that adds partitions to their disk miss the expected
// sum by far.
inline void writeDiskStats(const TempDir& d, std::uint64_t sectorsRead, std::uint64_t sectorsWritten) {
    d.write("proc/diskstats", "259 0 nvme0n1 1 0 " + std::to_string(sectorsRead) + " 0 1 0 " + std::to_string(sectorsWritten) +
                                  " 0 0 0 0\n259 1 nvme0n1p1 1 0 999999 0 1 0 999999 0 0 0 0\n");
}

inline void writeCommonProc(const TempDir& d) {
    d.write("proc/meminfo", "MemTotal:       16000000 kB\nMemFree:         2000000 kB\nMemAvailable:    9000000 kB\n"
                            "Buffers:          100000 kB\nCached:          4000000 kB\nSwapCached:            0 kB\n"
                            "Active:          5000000 kB\nAnonPages:       3000000 kB\nShmem:            500000 kB\n"
                            "SReclaimable:     300000 kB\nSUnreclaim:       200000 kB\nKernelStack:       20000 kB\n"
                            "PageTables:        50000 kB\nSwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n"
                            "Zswap:             10000 kB\n");
    // The swap counters are in pages, while the meminfo values above are in kB.
    d.write("proc/vmstat", "pgpgin 1000\npgpgout 2000\npswpin 30\npswpout 50\n");
    d.write("proc/loadavg", "1.50 1.00 0.50 2/300 999\n");
    // 90061 seconds are one day, one hour, one minute and one second, so each unit of a formatted
    // uptime shows.
    d.write("proc/uptime", "90061.20 100.00\n");
}

inline void writeLaptop(const TempDir& d) {
    writeCommonProc(d);
    writeCpuStat(d, {1000, 0, 1000, 8000}, 4, {250, 0, 250, 2000});
    writeNetDev(d, netRow("lo", 500, 500) + netRow("wlan0", 10000, 5000));
    writeDiskStats(d, 1000, 2000);
    // In sysfs a disk with hardware behind it has a device entry, which loop devices lack.
    d.mkdir("sys/block/nvme0n1/device");
    d.write("proc/pressure/memory", "some avg10=15.00 avg60=1 avg300=0 total=1\nfull avg10=1.00 avg60=0 avg300=0 total=0\n");
    d.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: 12th Gen Intel(R) Core(TM) i7-1260P\n\nprocessor\t: 1\n");
    // The lists are inclusive ranges: CPUs 0 and 1 are the performance cores, 2 and 3 the
    // efficiency cores. The loop below splits at i < 2 to match.
    d.write("sys/devices/cpu_core/cpus", "0-1\n");
    d.write("sys/devices/cpu_atom/cpus", "2-3\n");
    d.write("sys/devices/system/cpu/online", "0-3\n");
    for (int i = 0; i < 4; ++i) {
        const std::string cpu = "sys/devices/system/cpu/cpu" + std::to_string(i) + "/cpufreq/";
        d.write(cpu + "scaling_cur_freq", i < 2 ? "3000000\n" : "1000000\n");
        // Each line is a frequency in kHz and the time spent at it. Equal times make the mean a
        // plain average: 6400000 / 3, about 2.13 GHz, for the first two CPUs and 0.7 GHz for the
        // others.
        d.write(cpu + "stats/time_in_state", i < 2 ? "400000 100\n2000000 100\n4000000 100\n" : "400000 100\n1000000 100\n");
    }
    d.write("sys/class/dmi/id/sys_vendor", "LENOVO\n");
    d.write("sys/class/dmi/id/product_name", "21AH00A1US\n");
    d.write("sys/class/dmi/id/product_version", "ThinkPad X1 Carbon Gen 10\n");
    d.write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
    // hwmon: CPU package and cores, the GPU, the NVMe disk, the ACPI zone, and a fan.
    d.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
    // hwmon temperatures are in thousandths of a degree: 60000 is 60 °C.
    d.write("sys/class/hwmon/hwmon0/temp1_input", "60000\n");
    d.write("sys/class/hwmon/hwmon0/temp1_label", "Package id 0\n");
    d.write("sys/class/hwmon/hwmon0/temp2_input", "50000\n");
    d.write("sys/class/hwmon/hwmon0/temp2_label", "Core 0\n");
    d.write("sys/class/hwmon/hwmon1/name", "thinkpad\n");
    d.write("sys/class/hwmon/hwmon1/fan1_input", "2600\n");
    d.write("sys/class/hwmon/hwmon1/fan1_min", "1200\n");
    d.write("sys/class/hwmon/hwmon1/fan1_max", "6000\n");
    // This reading has no label file, unlike the other temperatures here.
    d.write("sys/class/hwmon/hwmon1/temp1_input", "41000\n");
    d.write("sys/class/hwmon/hwmon2/name", "amdgpu\n");
    d.write("sys/class/hwmon/hwmon2/temp1_input", "48000\n");
    d.write("sys/class/hwmon/hwmon2/temp1_label", "edge\n");
    d.write("sys/class/hwmon/hwmon3/name", "nvme\n");
    d.write("sys/class/hwmon/hwmon3/temp1_input", "38850\n");
    d.write("sys/class/hwmon/hwmon3/temp1_label", "Composite\n");
    d.write("sys/class/thermal/thermal_zone0/temp", "60000\n");
    d.write("sys/class/thermal/thermal_zone0/trip_point_0_type", "critical\n");
    d.write("sys/class/thermal/thermal_zone0/trip_point_0_temp", "105000\n");
    // Power: mains online, battery charging at 57 %.
    d.write("sys/class/power_supply/AC/type", "Mains\n");
    d.write("sys/class/power_supply/AC/online", "1\n");
    d.write("sys/class/power_supply/BAT0/type", "Battery\n");
    d.write("sys/class/power_supply/BAT0/status", "Charging\n");
    d.write("sys/class/power_supply/BAT0/capacity", "57\n");
    // Energies are in µWh. 51.3 of 57 Wh leaves 90 % of the design capacity, and 29.241 of 51.3 Wh
    // is the 57 % given in capacity.
    d.write("sys/class/power_supply/BAT0/energy_full_design", "57000000\n");
    d.write("sys/class/power_supply/BAT0/energy_full", "51300000\n");
    d.write("sys/class/power_supply/BAT0/energy_now", "29241000\n");
    d.write("sys/class/power_supply/BAT0/voltage_min_design", "15400000\n");
    d.write("sys/class/power_supply/BAT0/voltage_now", "16500000\n");
    // In µW: at 12 W the missing 22.059 Wh take about 1.84 hours to charge.
    d.write("sys/class/power_supply/BAT0/power_now", "12000000\n");
    d.write("sys/class/power_supply/BAT0/cycle_count", "212\n");
    d.write("sys/class/power_supply/BAT0/serial_number", "  1234\n");
    // GPU
    d.write("sys/class/drm/card0/device/uevent", "DRIVER=amdgpu\nPCI_SLOT_NAME=0000:03:00.0\n");
    // Vendor and device ids match the 1002 and 1681 entries of the pci.ids file that
    // writeLaptopStorage writes.
    d.write("sys/class/drm/card0/device/vendor", "0x1002\n");
    d.write("sys/class/drm/card0/device/device", "0x1681\n");
    d.write("sys/class/drm/card0/device/gpu_busy_percent", "40\n");
    d.write("sys/class/drm/card0/device/mem_info_vram_used", "536870912\n");
    d.write("sys/class/drm/card0/device/mem_info_vram_total", "2147483648\n");
    // A connector folder also starts with "card", so the prefix alone does not identify a GPU.
    d.mkdir("sys/class/drm/card0-eDP-1");
}

// Block devices: a partition folder inside its disk's folder, reached through /sys/class/block
// and /sys/block links as the kernel lays them out.
inline void writeBlockDevice(const TempDir& d, const std::string& devicePath, const std::string& disk,
                             const std::string& partition, bool removable) {
    namespace fs = std::filesystem;
    const std::string diskDir = "sys/devices/" + devicePath + "/" + disk;
    d.write(diskDir + "/removable", removable ? "1\n" : "0\n");
    // In sysfs a partition has this file and a whole disk does not. The removable flag sits in the
    // disk's folder, one level up from the partition.
    d.write(diskDir + "/" + partition + "/partition", "1\n");
    d.mkdir("sys/class/block");
    d.mkdir("sys/block");
    // Takes the error when a name already exists, for example a real sys/block folder made
    // earlier; that folder then stays and nothing is thrown.
    std::error_code ec;
    fs::create_directory_symlink(d / diskDir, d / ("sys/block/" + disk), ec);
    fs::create_directory_symlink(d / diskDir, d / ("sys/class/block/" + disk), ec);
    fs::create_directory_symlink(d / (diskDir + "/" + partition), d / ("sys/class/block/" + partition), ec);
}

inline void writeLaptopStorage(const TempDir& d) {
    // Besides real disks the table holds pseudo file systems, a second mount of the root device, a
    // read-only loop image, and a mount point whose space is written as \040, as the kernel
    // escapes it.
    d.write("proc/self/mounts", "sysfs /sys sysfs rw 0 0\n"
                                "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
                                "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
                                "tmpfs /tmp tmpfs rw 0 0\n"
                                "/dev/nvme0n1p2 /home/user/bind ext4 rw 0 0\n"
                                "/dev/sda1 /media/user/USB\\040Stick exfat rw 0 0\n"
                                "/dev/sdb1 /mnt/big ext4 rw 0 0\n"
                                "/dev/loop3 /snap/core/1 squashfs ro 0 0\n");
    writeBlockDevice(d, "pci0000:00/0000:00:06.0/nvme/nvme0", "nvme0n1", "nvme0n1p2", false);
    writeBlockDevice(d, "pci0000:00/0000:00:14.0/usb2/2-1/host0/target0/0:0:0:0/block", "sda", "sda1", true);
    writeBlockDevice(d, "pci0000:00/0000:00:17.0/ata1/host1/target1/1:0:0:0/block", "sdb", "sdb1", false);
    d.mkdir("dev/disk/by-label");
    std::error_code ec;
    // Resolves to dev/nvme0n1p2, which is not created here, so the link dangles and its target can
    // be read but not opened.
    std::filesystem::create_symlink("../../nvme0n1p2", d / "dev/disk/by-label/root", ec);
    d.write("sys/class/nvme/nvme0/model", "Samsung SSD 980 PRO 1TB                 \n");
    d.write("sys/class/nvme/nvme0/serial", "S5GXNF0R000000\n");
    d.write("sys/class/nvme/nvme0/firmware_rev", "5B2QGXA7\n");
    d.mkdir("sys/class/nvme/nvme0/nvme0n1");
    // Must follow writeBlockDevice: writing this path first would put a real folder where the
    // sys/block link belongs. A value above zero means the disk accepts discards.
    d.write("sys/block/nvme0n1/queue/discard_max_bytes", "2199023255040\n");
    d.write("usr/share/misc/pci.ids",
            "# comment\n1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t1680  Other\n\t1681  Rembrandt [Radeon 680M]\n"
            "\t\t17aa 22f1  subsystem\n10de  NVIDIA Corporation\n");
}

inline void writeBareVm(const TempDir& d) {
    writeCommonProc(d);
    writeCpuStat(d, {100, 0, 100, 800}, 2, {50, 0, 50, 400});
    writeNetDev(d, netRow("lo", 500, 500) + netRow("ens3", 1000, 1000));
    d.write("proc/diskstats", "252 0 vda 1 0 100 0 1 0 100 0 0 0 0\n");
    d.mkdir("sys/block/vda/device");
    d.write("proc/cpuinfo", "processor\t: 0\nmodel name\t: QEMU Virtual CPU version 2.5+\n");
    d.write("sys/devices/system/cpu/online", "0-1\n");
    // The CPU folders have no cpufreq below them, so this machine offers no frequencies.
    d.mkdir("sys/devices/system/cpu/cpu0");
    d.mkdir("sys/devices/system/cpu/cpu1");
    d.write("sys/class/dmi/id/sys_vendor", "QEMU\n");
    d.write("sys/class/dmi/id/product_name", "Standard PC (Q35 + ICH9, 2009)\n");
    d.write("proc/self/mounts", "/dev/vda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n");
    writeBlockDevice(d, "pci0000:00/0000:00:04.0/virtio1/block", "vda", "vda1", false);
}

} // namespace ovra::test
