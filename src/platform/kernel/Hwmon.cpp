#include "platform/kernel/Hwmon.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <set>

namespace ovra {

using namespace sysfiles;

Hwmon::Hwmon(std::filesystem::path root) : root_(std::move(root)) {}

void Hwmon::discover() {
    discovered_ = true;
    const auto base = under(root_, "/sys/class/hwmon");
    std::set<std::filesystem::path> seen;
    for (const auto& name : listNames(base)) {
        std::error_code ec;
        auto dir = std::filesystem::canonical(base / name, ec);
        if (ec || !seen.insert(dir).second) continue;
        const std::string chip = readLine(dir / "name").value_or(name);
        const auto files = listNames(dir);
        const std::set<std::string> fileSet(files.begin(), files.end());
        for (const auto& f : files) {
            const bool temp = startsWith(f, "temp"), fan = startsWith(f, "fan");
            if (!(temp || fan) || !endsWith(f, "_input")) continue;
            const std::string stem = f.substr(0, f.size() - 6);
            auto opt = [&](const char* suffix) {
                const std::string n = stem + suffix;
                return fileSet.count(n) ? dir / n : std::filesystem::path();
            };
            const auto labelFile = opt("_label");
            std::string label = sanitizeUtf8(labelFile.empty() ? "" : readLine(labelFile).value_or(""));
            if (temp)
                temps_.push_back({chip, std::move(label), chip + "/" + name + "/" + stem, dir / f});
            else
                fans_.push_back({chip, std::move(label), dir / f, opt("_target"), opt("_min"), opt("_max")});
        }
    }
}

std::vector<HwmonTemperature> Hwmon::temperatures() {
    std::vector<TempSource> sources;
    {
        std::lock_guard lock(mutex_);
        if (!discovered_) discover();
        sources = temps_;
    }
    std::vector<HwmonTemperature> out;
    for (const auto& s : sources) {
        auto milli = readInt(s.input);
        if (!milli) continue; // unsupported or the sensor is asleep
        out.push_back({s.chip, s.label, s.id, static_cast<double>(*milli) / 1000.0});
    }
    return out;
}

std::vector<HwmonFan> Hwmon::fans() {
    std::vector<FanSource> sources;
    {
        std::lock_guard lock(mutex_);
        if (!discovered_) discover();
        sources = fans_;
    }
    auto value = [](const std::filesystem::path& p) -> std::optional<double> {
        if (p.empty()) return std::nullopt;
        auto v = readInt(p);
        if (!v) return std::nullopt;
        return static_cast<double>(*v);
    };
    std::vector<HwmonFan> out;
    int index = 0;
    for (const auto& s : sources) {
        HwmonFan f;
        f.chip = s.chip;
        f.label = s.label;
        f.index = index++;
        f.rpm = value(s.input);
        f.target = value(s.target);
        f.minimum = value(s.minimum);
        f.maximum = value(s.maximum);
        out.push_back(std::move(f));
    }
    return out;
}

} // namespace ovra
