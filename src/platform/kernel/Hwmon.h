#pragma once
// Temperature and fan sensors of /sys/class/hwmon below an injectable root. The chips and
// their attribute files are discovered (canonical paths, de-duplicated) on first use and again
// every rediscoverPeriod; in between, readings take the discovered input files through
// descriptors kept open. Thread-safe: one reading at a time.
#include "platform/kernel/KeptFile.h"
#include "platform/kernel/Relisting.h"

#include <chrono>
#include <filesystem>
#include <functional>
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
    using Clock = std::chrono::steady_clock;
    // Chips register with their drivers: an adapter, a GPU driver loaded late or a drive that
    // is plugged in shows within this time. Discovery lists every chip's folder and reads its
    // labels, which a reading each second should not pay for.
    static constexpr std::chrono::seconds rediscoverPeriod{30};

    // `clock` empty: the steady clock.
    explicit Hwmon(std::filesystem::path root = "/", std::function<Clock::time_point()> clock = {});

    // Current readings of every discovered sensor with a readable value, in discovery order.
    std::vector<HwmonTemperature> temperatures();
    std::vector<HwmonFan> fans();
    // The speed of the first discovered fan, as fans() gives it, reading that fan's input alone.
    std::optional<double> firstFanRPM();

private:
    struct TempSource {
        std::string chip, label, id;
        KeptFile input;
    };
    struct FanSource {
        std::string chip, label;
        KeptFile input;
        std::optional<KeptFile> target, minimum, maximum;
    };
    // Discovers again when the period has passed; under mutex_.
    void refresh();
    void discover();

    std::filesystem::path root_;
    std::mutex mutex_;
    // The sources and their kept files; under mutex_.
    Relisting listing_;
    std::vector<TempSource> temps_;
    std::vector<FanSource> fans_;
};

} // namespace ovra
