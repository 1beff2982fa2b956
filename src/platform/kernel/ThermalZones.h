#pragma once
// The machine's thermal state from the thermal zones of /sys/class/thermal below an injectable
// root: each zone's temperature against its passive, hot and critical trip points. The zones
// and their trip points are remembered between readings and listed again only every
// relistPeriod; in between, a reading takes each zone's temperature through a descriptor kept
// open. Not thread-safe: its owner reads it from one thread at a time.
#include "platform/kernel/KeptFile.h"
#include "platform/kernel/Relisting.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace ovra {

class ThermalZones {
public:
    using Clock = std::chrono::steady_clock;
    // Trip points are set by the firmware or the driver when a zone registers and stay as they
    // are; zones come and go only with their drivers. Listing them takes two files per trip
    // point, over a hundred on a laptop, which a reading each second should not pay for.
    static constexpr std::chrono::seconds relistPeriod{30};

    // `clock` empty: the steady clock.
    explicit ThermalZones(std::filesystem::path root = "/", std::function<Clock::time_point()> clock = {});

    // 0 normal, 1 at a passive trip point, 2 at a hot one, 3 at a critical one: the highest of
    // the zones. None when no zone with a readable temperature has a passive, hot or critical
    // trip point to judge by.
    std::optional<int> state();

private:
    struct Trip {
        int level = 0; // 1 passive, 2 hot, 3 critical
        std::int64_t temp = 0;
    };
    struct Zone {
        KeptFile temp;
        std::vector<Trip> trips; // never empty: a zone without a usable trip point cannot judge
    };
    void list();

    std::filesystem::path root_;
    Relisting listing_;
    std::vector<Zone> zones_;
};

} // namespace ovra
