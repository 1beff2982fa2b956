#pragma once
// Temperature and fan sensors of /sys/class/hwmon below an injectable root. The chips and
// their attribute files are discovered once (canonical paths, de-duplicated); later reads
// poll only the cached files. Thread-safe.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct HwmonTemperature {
    std::string chip;  // the chip's driver name ("coretemp", "k10temp", "amdgpu", "nvme", ...)
    std::string label; // tempN_label, empty when the chip has none
    std::string id;    // "<chip>/<hwmonN>/tempN", stable for the life of the boot
    double celsius = 0;
};

struct HwmonFan {
    std::string chip;
    std::string label;
    int index = 0; // position among all discovered fans, from 0
    std::optional<double> rpm, target, minimum, maximum;
};

class Hwmon {
public:
    explicit Hwmon(std::filesystem::path root = "/");

    // Current readings of every discovered sensor with a readable value, in discovery order.
    std::vector<HwmonTemperature> temperatures();
    std::vector<HwmonFan> fans();

private:
    struct TempSource {
        std::string chip, label, id;
        std::filesystem::path input;
    };
    struct FanSource {
        std::string chip, label;
        std::filesystem::path input, target, minimum, maximum;
    };
    void discover();

    std::filesystem::path root_;
    std::mutex mutex_;
    bool discovered_ = false;
    std::vector<TempSource> temps_;
    std::vector<FanSource> fans_;
};

} // namespace ovra
