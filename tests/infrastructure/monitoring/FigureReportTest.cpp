// Ovra's figures against what the standard tools print for the same kernel files, on fixture
// trees: free -b (total, available, used, swap used), vmstat -s (pages swapped in and out), ip -s
// link (RX and TX bytes), /sys/class/hwmon (temp*_input) and lsblk (ROTA). The references are
// computed here by the tools' own rules straight from the fixture text, not through Ovra's
// readers. Tolerances: byte and page counts exact; temperatures within 0.001 °C (the kernel's
// millidegree); a figure the tree lacks must read as unknown, never as a number.
#include "MachineFixture.h"
#include "infrastructure/monitoring/FigureReport.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>

using namespace ovra;
using namespace ovra::test;

namespace {

constexpr double kBytesTolerance = 0;
constexpr double kCelsiusTolerance = 0.001;

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "Key: value kB" lines as free(1) reads them, in bytes.
std::map<std::string, double> meminfoBytes(const TempDir& d) {
    std::map<std::string, double> out;
    std::istringstream in(slurp(d / "proc/meminfo"));
    std::string key, unit;
    double value = 0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        unit.clear();
        if (!(l >> key >> value)) continue;
        l >> unit;
        key.pop_back(); // the colon
        out[key] = unit == "kB" ? value * 1024 : value;
    }
    return out;
}

std::map<std::string, double> vmstat(const TempDir& d) {
    std::map<std::string, double> out;
    std::istringstream in(slurp(d / "proc/vmstat"));
    std::string key;
    double value = 0;
    while (in >> key >> value) out[key] = value;
    return out;
}

// ip -s link: the first and ninth counters after "name:" in /proc/net/dev.
std::map<std::string, std::pair<double, double>> netBytes(const TempDir& d) {
    std::map<std::string, std::pair<double, double>> out;
    std::istringstream in(slurp(d / "proc/net/dev"));
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos || line.find('|') != std::string::npos) continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        std::istringstream l(line.substr(colon + 1));
        double v[9] = {};
        for (double& x : v) l >> x;
        out[name] = {v[0], v[8]};
    }
    return out;
}

struct Figures {
    std::map<std::string, FigureLine> byKey; // "section/name"
    const FigureLine& at(const std::string& key) const {
        static const FigureLine none{};
        const auto it = byKey.find(key);
        EXPECT_NE(it, byKey.end()) << key;
        return it == byKey.end() ? none : it->second;
    }
};

Figures figuresOf(const TempDir& d) {
    Figures f;
    for (auto& line : figureReport({.root = d.path(), .pageSize = 4096})) f.byKey[line.section + "/" + line.name] = line;
    return f;
}

void expectNear(const FigureLine& line, double reference, double tolerance, const std::string& what) {
    ASSERT_TRUE(line.value) << what << " reads as unknown";
    EXPECT_NEAR(*line.value, reference, tolerance) << what;
}

} // namespace

TEST(FigureReport, MatchesTheStandardToolsOnALaptopTree) {
    TempDir d;
    writeLaptop(d);
    writeLaptopStorage(d);
    d.write("sys/block/sdb/queue/rotational", "1\n");
    d.write("sys/block/nvme0n1/queue/rotational", "0\n");
    const auto f = figuresOf(d);

    // free -b
    const auto mem = meminfoBytes(d);
    expectNear(f.at("memory/total"), mem.at("MemTotal"), kBytesTolerance, "free total");
    expectNear(f.at("memory/available"), mem.at("MemAvailable"), kBytesTolerance, "free available");
    expectNear(f.at("memory/used"), mem.at("MemTotal") - mem.at("MemAvailable"), kBytesTolerance, "free used");
    expectNear(f.at("memory/swap.total"), mem.at("SwapTotal"), kBytesTolerance, "free swap total");
    expectNear(f.at("memory/swap.used"), mem.at("SwapTotal") - mem.at("SwapFree"), kBytesTolerance, "free swap used");
    // "Available" is not what is left after the counted kinds: the fixture's MemFree differs.
    EXPECT_NE(*f.at("memory/available").value, mem.at("MemFree"));

    // vmstat -s: pages swapped in and out, never the block I/O of pgpgin/pgpgout.
    const auto vm = vmstat(d);
    expectNear(f.at("paging/pswpin"), vm.at("pswpin"), kBytesTolerance, "pages swapped in");
    expectNear(f.at("paging/pswpout"), vm.at("pswpout"), kBytesTolerance, "pages swapped out");
    EXPECT_NE(*f.at("paging/pswpout").value, vm.at("pgpgout"));

    // ip -s link
    for (const auto& [name, rxtx] : netBytes(d)) {
        expectNear(f.at("network/" + name + ".rx"), rxtx.first, kBytesTolerance, name + " RX bytes");
        expectNear(f.at("network/" + name + ".tx"), rxtx.second, kBytesTolerance, name + " TX bytes");
    }

    // /sys/class/hwmon: every temp*_input in millidegrees.
    const std::pair<const char*, const char*> temps[] = {{"coretemp Package id 0", "sys/class/hwmon/hwmon0/temp1_input"},
                                                         {"coretemp Core 0", "sys/class/hwmon/hwmon0/temp2_input"},
                                                         {"amdgpu edge", "sys/class/hwmon/hwmon2/temp1_input"},
                                                         {"nvme Composite", "sys/class/hwmon/hwmon3/temp1_input"}};
    for (const auto& [name, file] : temps)
        expectNear(f.at(std::string("hwmon/") + name), std::stod(slurp(d / file)) / 1000.0, kCelsiusTolerance, name);

    // lsblk -d: ROTA, and the name the hardware page gives the disk follows it.
    expectNear(f.at("disk/sdb.rotational"), 1, 0, "sdb ROTA");
    expectNear(f.at("disk/nvme0n1.rotational"), 0, 0, "nvme0n1 ROTA");
    EXPECT_EQ(f.at("disk/sdb.rotational").text, "sata");
    EXPECT_EQ(f.at("disk/sdb.model").text, "内置硬盘");
    EXPECT_EQ(f.at("disk/nvme0n1.model").text, "内置固态硬盘");
    EXPECT_EQ(f.at("disk/sda.rotational").text, "usb");
}

TEST(FigureReport, WhatTheTreeLacksReadsAsUnknown) {
    TempDir d;
    writeBareVm(d);
    // An old kernel: no MemAvailable, no swap page counts, no pressure information.
    d.write("proc/meminfo", "MemTotal:        2000000 kB\nMemFree:          500000 kB\n");
    d.write("proc/vmstat", "pgpgin 10\npgpgout 20\n");
    const auto f = figuresOf(d);
    EXPECT_FALSE(f.at("memory/available").value);
    EXPECT_FALSE(f.at("paging/pswpin").value);
    EXPECT_FALSE(f.at("paging/pswpout").value);
    EXPECT_FALSE(f.at("memory/pressure").value);
    EXPECT_EQ(f.at("memory/pressure").text, "未知");
    const auto text = formatFigureReport(figureReport({.root = d.path(), .pageSize = 4096}));
    EXPECT_NE(text.find("memory\tavailable\t—"), std::string::npos) << text;
}
