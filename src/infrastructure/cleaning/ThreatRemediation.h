#pragma once
// Stops flagged systemd user units before their files are cleaned. Never fails and reports
// nothing; the clean goes ahead whatever systemctl does.
#include "common/ChildProcess.h"
#include "domain/SafetyEngine.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ovra {

class ThreatRemediation {
public:
    using Runner = std::function<ChildResult(const std::vector<std::string>&, const ChildOptions&)>;

    // `safety` decides whether an item may go at all: an item it refuses is not touched.
    explicit ThreatRemediation(std::shared_ptr<const SafetyEngine> safety, Runner runner = runChild);

    // Runs on the calling thread, one tool run after another, in list order.
    void stopUserUnits(const std::vector<std::filesystem::path>& urls) const;

    // A unit file name systemd accepts: "name.service" or "name@instance.service", at most
    // 255 characters of [A-Za-z0-9:_.\-], not starting with "-".
    static bool isValidServiceUnitName(std::string_view name);

private:
    bool run(const std::vector<std::string>& argv) const;

    std::shared_ptr<const SafetyEngine> safety_;
    Runner runner_;
};

} // namespace ovra
