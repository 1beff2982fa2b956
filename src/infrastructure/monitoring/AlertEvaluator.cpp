/*
 * Tracks, per rule id, when the current breach began and when the rule last fired, and turns
 * lasting breaches into notifications. An evaluate call reads the metric, updates the breach
 * start, checks the duration, then the cooldown, and hands localized text to the callback.
 */
#include "infrastructure/monitoring/AlertEvaluator.h"

#include "design/locale/Localization.h"

#include <cmath>

namespace ovra {

namespace {

double secondsBetween(AlertEvaluator::TimePoint from, AlertEvaluator::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

} // namespace

AlertEvaluator::AlertEvaluator(Notify notify) : notify_(std::move(notify)) {}

void AlertEvaluator::evaluate(const std::vector<AlertRule>& rules, TimePoint now, const ValueOf& value) {
    for (const auto& rule : rules) {
        if (!rule.enabled) {
            // A breach seen before the rule was switched off is stale once it is switched on again.
            breachStart_.erase(rule.id);
            continue;
        }
        const std::optional<double> v = value ? value(rule.metric) : std::nullopt;
        // A missing or NaN value counts as no breach, so it also restarts the duration. A value
        // equal to the threshold breaches in both directions.
        const bool breached =
            v && !std::isnan(*v) && (rule.comparison == AlertComparison::above ? *v >= rule.threshold : *v <= rule.threshold);
        if (!breached) {
            breachStart_.erase(rule.id);
            continue;
        }
        // try_emplace keeps the first time of a running breach: with a duration of 20, one first
        // seen at 100 s can fire from 120 s on.
        const TimePoint start = breachStart_.try_emplace(rule.id, now).first->second;
        if (secondsBetween(start, now) < static_cast<double>(rule.durationSeconds)) continue;
        if (auto last = lastFired_.find(rule.id); last != lastFired_.end() && secondsBetween(last->second, now) < cooldown)
            continue;
        // The end of a breach does not clear this time, so the cooldown also spans separate
        // breaches. The breach start stays too, so a lasting breach fires again after the
        // cooldown.
        lastFired_[rule.id] = now;
        fire(rule, *v);
    }
}

void AlertEvaluator::fire(const AlertRule& rule, double value) {
    const std::string body = oLocF(
        "%@ %@（阈值 %@）", {oLoc(std::string(title(rule.metric))), alertValueText(rule.metric, value), rule.thresholdText()});
    if (notify_) notify_(oLoc("Ovra 监控告警"), body, "ovra.alert." + rule.id);
}

} // namespace ovra
