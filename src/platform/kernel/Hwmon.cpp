/*
 * Reports temperatures and fan speeds from the hwmon folders of sysfs. Finding the sensors is kept
 * apart from reading them: discover() builds the two sensor lists, and the public methods read
 * values through the files those lists hold. Each public method takes the mutex and calls
 * refresh() before it touches the lists, since a refresh may replace them.
 */
#include "platform/kernel/Hwmon.h"

#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

#include <set>

namespace ovra {

using namespace sysfiles;

namespace {
std::optional<double> value(KeptFile& file) {
    const auto v = firstIntOf(file.read());
    if (!v) return std::nullopt; // unsupported or the sensor is asleep
    return static_cast<double>(*v);
}
} // namespace

Hwmon::Hwmon(std::filesystem::path root, std::function<Clock::time_point()> clock)
    : root_(std::move(root)), listing_(rediscoverPeriod, std::move(clock)) {}

// Call with the mutex held: a due listing clears and refills both sensor lists.
void Hwmon::refresh() {
    if (listing_.takeIfDue()) discover();
}

void Hwmon::discover() {
    temps_.clear();
    fans_.clear();
    const auto base = under(root_, "/sys/class/hwmon");
    std::set<std::filesystem::path> seen;
    for (const auto& name : listNames(base)) {
        std::error_code ec;
        auto dir = std::filesystem::canonical(base / name, ec);
        // Entries are compared by their resolved folder, so two names that lead to the same one
        // are listed once.
        if (ec || !seen.insert(dir).second) continue;
        const std::string chip = readLine(dir / "name").value_or(name);
        const auto files = listNames(dir);
        const std::set<std::string> fileSet(files.begin(), files.end());
        for (const auto& f : files) {
            const bool temp = startsWith(f, "temp"), fan = startsWith(f, "fan");
            if (!(temp || fan) || !endsWith(f, "_input")) continue;
            // Cuts the six characters of "_input": "temp1_input" leaves "temp1", to which the
            // sibling suffixes are added.
            const std::string stem = f.substr(0, f.size() - 6);
            // A sibling file is set up only when the listing has it, so a fan without a target is
            // not tried at every reading.
            auto opt = [&](const char* suffix) -> std::optional<KeptFile> {
                const std::string n = stem + suffix;
                if (!fileSet.count(n)) return std::nullopt;
                return KeptFile(dir / n, smallFileCap);
            };
            const std::string labelFile = stem + "_label";
            std::string label = sanitizeUtf8(fileSet.count(labelFile) ? readLine(dir / labelFile).value_or("") : "");
            // The entry name within the id keeps two chips of the same name apart, as in
            // "nvme/hwmon1/temp1" and "nvme/hwmon2/temp1".
            if (temp)
                temps_.push_back({chip, std::move(label), chip + "/" + name + "/" + stem, KeptFile(dir / f, smallFileCap)});
            else
                fans_.push_back(
                    {chip, std::move(label), KeptFile(dir / f, smallFileCap), opt("_target"), opt("_min"), opt("_max")});
        }
    }
}

std::vector<HwmonTemperature> Hwmon::temperatures() {
    std::lock_guard lock(mutex_);
    refresh();
    std::vector<HwmonTemperature> out;
    for (auto& s : temps_) {
        const auto milli = value(s.input);
        // A silent sensor is left out of this result only; it stays in the list for the next call.
        // Values are in thousandths of a degree, so 45500 becomes 45.5.
        if (!milli) continue;
        out.push_back({s.chip, s.label, s.id, *milli / 1000.0});
    }
    return out;
}

std::vector<HwmonFan> Hwmon::fans() {
    std::lock_guard lock(mutex_);
    refresh();
    const auto optional = [](std::optional<KeptFile>& file) { return file ? value(*file) : std::nullopt; };
    std::vector<HwmonFan> out;
    int index = 0;
    for (auto& s : fans_) {
        HwmonFan f;
        f.chip = s.chip;
        f.label = s.label;
        // Counted over all the fans listed, including those whose speed cannot be read, so a fan
        // keeps its index until the next discovery.
        f.index = index++;
        f.rpm = value(s.input);
        f.target = optional(s.target);
        f.minimum = optional(s.minimum);
        f.maximum = optional(s.maximum);
        out.push_back(std::move(f));
    }
    return out;
}

std::optional<double> Hwmon::firstFanRPM() {
    std::lock_guard lock(mutex_);
    refresh();
    if (fans_.empty()) return std::nullopt;
    // When the first fan gives no reading the result is empty; the others are not tried.
    return value(fans_.front().input);
}

} // namespace ovra
