/*
 * Reads each entry of /sys/class/power_supply below a given root into one record. Absent text
 * attributes become empty strings, while absent numbers stay unset so that they cannot be confused
 * with a real zero. Nothing is scaled or combined here.
 */
#include "platform/PowerSupplies.h"

#include "platform/SysFiles.h"

namespace ovra {

using namespace sysfiles;

PowerSupplies::PowerSupplies(std::filesystem::path root) : root_(std::move(root)) {}

std::vector<PowerSupplyInfo> PowerSupplies::read() const {
    std::vector<PowerSupplyInfo> out;
    const auto base = under(root_, "/sys/class/power_supply");
    for (const auto& name : listNames(base)) {
        const auto d = base / name;
        PowerSupplyInfo p;
        p.name = name;
        p.type = readLine(d / "type").value_or("");
        p.scope = readLine(d / "scope").value_or("");
        p.status = readLine(d / "status").value_or("");
        // Any nonzero number counts as online, 2 as much as 1; without a readable number the field
        // keeps its default.
        if (auto v = readInt(d / "online")) p.online = *v != 0;
        p.capacity = readInt(d / "capacity");
        p.energyNow = readInt(d / "energy_now");
        p.energyFull = readInt(d / "energy_full");
        p.energyFullDesign = readInt(d / "energy_full_design");
        // Batteries may report charge instead of energy, so both sets are read and either may be
        // absent.
        p.chargeNow = readInt(d / "charge_now");
        p.chargeFull = readInt(d / "charge_full");
        p.chargeFullDesign = readInt(d / "charge_full_design");
        p.voltageNow = readInt(d / "voltage_now");
        p.voltageMinDesign = readInt(d / "voltage_min_design");
        p.currentNow = readInt(d / "current_now");
        p.powerNow = readInt(d / "power_now");
        p.temp = readInt(d / "temp");
        p.cycleCount = readInt(d / "cycle_count");
        p.serialNumber = readLine(d / "serial_number").value_or("");
        // An entry without a type cannot be classified and is dropped.
        if (p.type.empty()) continue;
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace ovra
