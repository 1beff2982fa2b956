/*
 * Reads each supply's sysfs folder into a PowerSupplyInfo, afresh on each call. The type file
 * decides whether an entry counts; text attributes that cannot be read become empty strings, while
 * numeric ones stay absent, so a missing figure can be told from a real 0.
 */
#include "platform/kernel/PowerSupplies.h"

#include "platform/kernel/SysFiles.h"

#include <utility>

namespace ovra {

using namespace sysfiles;

PowerSupplies::PowerSupplies(std::filesystem::path root) : root_(std::move(root)) {}

namespace {
// The integer attributes, each under its sysfs file name.
constexpr std::pair<std::optional<std::int64_t> PowerSupplyInfo::*, const char*> kIntegers[] = {
    {&PowerSupplyInfo::capacity, "capacity"},
    {&PowerSupplyInfo::energyNow, "energy_now"},
    {&PowerSupplyInfo::energyFull, "energy_full"},
    {&PowerSupplyInfo::energyFullDesign, "energy_full_design"},
    {&PowerSupplyInfo::chargeNow, "charge_now"},
    {&PowerSupplyInfo::chargeFull, "charge_full"},
    {&PowerSupplyInfo::chargeFullDesign, "charge_full_design"},
    {&PowerSupplyInfo::voltageNow, "voltage_now"},
    {&PowerSupplyInfo::voltageMinDesign, "voltage_min_design"},
    {&PowerSupplyInfo::currentNow, "current_now"},
    {&PowerSupplyInfo::powerNow, "power_now"},
    {&PowerSupplyInfo::temp, "temp"},
    {&PowerSupplyInfo::cycleCount, "cycle_count"},
};
} // namespace

std::vector<PowerSupplyInfo> PowerSupplies::read() const {
    std::vector<PowerSupplyInfo> out;
    const auto base = under(root_, "/sys/class/power_supply");
    for (const auto& name : listNames(base)) {
        const auto d = base / name;
        PowerSupplyInfo p;
        p.type = readLine(d / "type").value_or("");
        if (p.type.empty()) continue; // not a power supply: nothing else to read
        p.name = name;
        p.scope = readLine(d / "scope").value_or("");
        p.status = readLine(d / "status").value_or("");
        // online has three states: absent without a readable number, false for 0, true for other
        // values.
        if (auto v = readInt(d / "online")) p.online = *v != 0;
        // Each pair holds a pointer to member, so p.*member assigns the field that belongs to the
        // file; a further integer attribute needs just its field and a table row.
        for (const auto& [member, file] : kIntegers) p.*member = readInt(d / file);
        p.serialNumber = readLine(d / "serial_number").value_or("");
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace ovra
