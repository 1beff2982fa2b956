#pragma once
// Power sources from /sys/class/power_supply below an injectable root. Raw sysfs units:
// µV, µA, µW, µWh, µAh, tenths of °C. A missing attribute stays absent.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

struct PowerSupplyInfo {
    std::string name;   // "BAT0", "AC", "ucsi-source-psy-..."
    std::string type;   // "Battery", "Mains", "USB", ...
    std::string scope;  // "Device" for peripherals' batteries (mice, headsets)
    std::string status; // "Charging", "Discharging", "Full", "Not charging", ...
    std::optional<bool> online;
    std::optional<std::int64_t> capacity;                                // percent
    std::optional<std::int64_t> energyNow, energyFull, energyFullDesign; // µWh
    std::optional<std::int64_t> chargeNow, chargeFull, chargeFullDesign; // µAh
    std::optional<std::int64_t> voltageNow, voltageMinDesign;            // µV
    std::optional<std::int64_t> currentNow, powerNow;                    // µA, µW
    std::optional<std::int64_t> temp;                                    // tenths of °C
    std::optional<std::int64_t> cycleCount;
    std::string serialNumber;

    bool isSystemBattery() const { return type == "Battery" && scope != "Device"; }
    bool isExternalSource() const { return type == "Mains" || type == "USB" || type == "USB_C" || type == "USB_PD"; }
};

class PowerSupplies {
public:
    explicit PowerSupplies(std::filesystem::path root = "/");
    // Every power supply in name order; empty without any. Thread-safe.
    std::vector<PowerSupplyInfo> read() const;

private:
    std::filesystem::path root_;
};

} // namespace ovra
