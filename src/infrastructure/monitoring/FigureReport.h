#pragma once
// The machine's figures as Ovra reads them, in the units the standard tools print, so that they
// can be laid beside free -b, vmstat -s, ip -s link, /sys/class/hwmon and lsblk: memory and swap
// in bytes, swapped pages, interface byte counters, temperatures in °C and each disk's kind.
// Reads below an injectable root; any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct FigureLine {
    std::string section;         // "memory", "paging", "network", "hwmon", "disk"
    std::string name;            // "available", "pswpout", "eth0.rx", "coretemp Package id 0", "sda.rotational"
    std::optional<double> value; // none: Ovra shows the figure as unknown
    std::string text;            // a text figure (a disk's model and kind), else empty
};

struct FigureReportOptions {
    std::filesystem::path root = "/";
    std::int64_t pageSize = 0; // 0: the system's
};

std::vector<FigureLine> figureReport(const FigureReportOptions& options = {});
// One line per figure: "section  name  value-or-—  text".
std::string formatFigureReport(const std::vector<FigureLine>& lines);

} // namespace ovra
