#pragma once
// Turns alert rules into notifications: a rule fires once its breach has lasted its duration,
// then waits 300 seconds after each firing. Not thread-safe; its owner calls it on the GUI thread.
#include "infrastructure/monitoring/AlertRule.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class AlertEvaluator {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Notify = std::function<void(const std::string& title, const std::string& body, const std::string& identifier)>;
    using ValueOf = std::function<std::optional<double>(AlertMetric)>;

    static constexpr double cooldown = 300;

    explicit AlertEvaluator(Notify notify);

    // `value` is called once per enabled rule, in rule order, and never for a disabled one.
    void evaluate(const std::vector<AlertRule>& rules, TimePoint now, const ValueOf& value);

private:
    void fire(const AlertRule& rule, double value);

    std::map<std::string, TimePoint> breachStart_;
    std::map<std::string, TimePoint> lastFired_;
    Notify notify_;
};

} // namespace ovra
