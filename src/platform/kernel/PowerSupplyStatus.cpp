#include "platform/kernel/PowerSupplyStatus.h"

#include "platform/kernel/SysFiles.h"

#include <string>
#include <unistd.h>

namespace ovra {

using namespace sysfiles;

namespace {
constexpr const char* kExternalFiles[] = {"online"};
constexpr const char* kBatteryFiles[] = {"status", "capacity", "energy_now", "energy_full", "charge_now", "charge_full"};
enum BatteryFile { status, capacity, energyNow, energyFull, chargeNow, chargeFull };
} // namespace

PowerSupplyStatus::PowerSupplyStatus(std::filesystem::path root, std::function<Clock::time_point()> clock)
    : root_(std::move(root)), listing_(relistPeriod, std::move(clock)) {}

std::optional<std::string_view> PowerSupplyStatus::Attribute::read(bool& gone) {
    if (!listed) return std::nullopt;
    auto text = file.read();
    if (!text) gone = true;
    return text;
}

void PowerSupplyStatus::list() {
    supplies_.clear();
    const auto base = under(root_, "/sys/class/power_supply");
    bool battery = false;
    for (const auto& name : listNames(base)) {
        const auto d = base / name;
        Supply s;
        s.info.type = readLine(d / "type").value_or("");
        if (s.info.type.empty()) continue; // not a power supply
        s.info.name = name;
        s.info.scope = readLine(d / "scope").value_or("");
        auto attach = [&](const auto& files) {
            for (const char* file : files) {
                // Readable by this user: an attribute the driver leaves out, or keeps to root,
                // is not asked each time only to fail.
                const auto path = d / file;
                const bool listed = ::access(path.c_str(), R_OK) == 0;
                s.attributes.push_back({KeptFile(path, smallFileCap), listed});
            }
        };
        if (s.info.isExternalSource()) {
            s.role = Role::external;
            attach(kExternalFiles);
        } else if (s.info.isSystemBattery() && !battery) {
            battery = true; // the first battery speaks for the machine
            s.role = Role::battery;
            attach(kBatteryFiles);
        }
        supplies_.push_back(std::move(s));
    }
}

std::vector<PowerSupplyInfo> PowerSupplyStatus::poll(bool& gone) {
    std::vector<PowerSupplyInfo> out;
    out.reserve(supplies_.size());
    for (auto& s : supplies_) {
        PowerSupplyInfo p = s.info;
        auto& a = s.attributes;
        if (s.role == Role::external) {
            if (auto v = firstIntOf(a[0].read(gone))) p.online = *v != 0;
        } else if (s.role == Role::battery) {
            if (auto text = a[status].read(gone)) p.status = std::string(firstLineOf(*text));
            // Only as far down the fallbacks as the charge needs.
            p.capacity = firstIntOf(a[capacity].read(gone));
            if (!p.capacity) {
                p.energyNow = firstIntOf(a[energyNow].read(gone));
                p.energyFull = firstIntOf(a[energyFull].read(gone));
                if (!p.energyNow || !p.energyFull) {
                    p.chargeNow = firstIntOf(a[chargeNow].read(gone));
                    p.chargeFull = firstIntOf(a[chargeFull].read(gone));
                }
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<PowerSupplyInfo> PowerSupplyStatus::read() {
    if (listing_.takeIfDue()) list();
    bool gone = false;
    auto out = poll(gone);
    if (gone) {
        // A supply unplugged since the listing: list again now rather than show it for up to
        // the whole period. Whatever fails after that is simply unreadable.
        list();
        listing_.taken();
        gone = false;
        out = poll(gone);
    }
    return out;
}

} // namespace ovra
