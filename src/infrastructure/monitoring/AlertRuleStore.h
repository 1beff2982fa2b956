#pragma once
// The user's alert rules, a JSON array under the settings key "ovra.alertRules".
// Keeps nothing in memory; called on the GUI thread.
#include "infrastructure/monitoring/AlertRule.h"

#include <memory>
#include <vector>

namespace ovra {

class Defaults;

class AlertRuleStore {
public:
    static constexpr const char* key = "ovra.alertRules";

    explicit AlertRuleStore(std::shared_ptr<Defaults> defaults);

    // The stored rules in stored order, bad records skipped; the defaults when nothing usable
    // is stored. Never empty.
    std::vector<AlertRule> load() const;
    // Replaces the stored list. A stored value that could not be read in full is first kept
    // aside under "ovra.alertRules.corrupt-<seconds>".
    void save(const std::vector<AlertRule>& rules);

private:
    std::shared_ptr<Defaults> defaults_;
};

} // namespace ovra
