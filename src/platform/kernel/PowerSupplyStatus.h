#pragma once
// The few figures of the power supplies that change from second to second, for a live reading
// of the machine: which external sources are online, and the status and charge of the first
// system battery. The supplies and their type and scope are remembered and listed again every
// relistPeriod, or at once when a remembered supply's files fail (it was unplugged); in
// between, a reading takes only the attributes it needs through descriptors kept open. Many
// battery attributes are answered by the embedded controller, some taking milliseconds, so
// the others (voltage, current, designs, cycles, serial number) are left to
// PowerSupplies::read(). Not thread-safe: its owner reads it from one thread at a time.
#include "platform/kernel/KeptFile.h"
#include "platform/kernel/PowerSupplies.h"
#include "platform/kernel/Relisting.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace ovra {

class PowerSupplyStatus {
public:
    using Clock = std::chrono::steady_clock;
    // Supplies appear and go with docks, chargers and USB-C partners; a new one shows within
    // this time. One that goes shows at once: its kept files fail.
    static constexpr std::chrono::seconds relistPeriod{30};

    // `clock` empty: the steady clock.
    explicit PowerSupplyStatus(std::filesystem::path root = "/", std::function<Clock::time_point()> clock = {});

    // Every power supply in name order, as PowerSupplies::read() lists them, with the name,
    // type and scope of each, `online` of each external source, and for the first system
    // battery its status and charge: capacity, else energy_now and energy_full, else
    // charge_now and charge_full. Every other attribute stays absent.
    std::vector<PowerSupplyInfo> read();

private:
    // A kept attribute file, read only when it was readable at the listing.
    struct Attribute {
        KeptFile file;
        bool listed = false;
        // The text, or none when the file was not listed; a listed file that fails sets `gone`.
        std::optional<std::string_view> read(bool& gone);
    };
    enum class Role { other, external, battery };
    struct Supply {
        PowerSupplyInfo info; // name, type and scope
        Role role = Role::other;
        // An external source: online. The first system battery: status, capacity, energy_now,
        // energy_full, charge_now, charge_full. Nothing for the others.
        std::vector<Attribute> attributes;
    };
    void list();
    // The supplies' figures; `gone` tells that a remembered supply's files failed.
    std::vector<PowerSupplyInfo> poll(bool& gone);

    std::filesystem::path root_;
    Relisting listing_;
    std::vector<Supply> supplies_;
};

} // namespace ovra
