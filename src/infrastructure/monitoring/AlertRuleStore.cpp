/*
 * Loads and saves the alert rules as one JSON array in the settings, decoding record by record so
 * that one bad record does not cost the others. Loading falls back to the defaults when no rule
 * survives. Saving decodes the old value once more to learn whether overwriting it would lose
 * something, and copies it aside first if so.
 */
#include "infrastructure/monitoring/AlertRuleStore.h"

#include "common/OvraLog.h"
#include "platform/settings/Defaults.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace ovra {

namespace {

struct Decoded {
    std::vector<AlertRule> rules;
    bool complete = false; // every record was read
};

// Text that is not a JSON array leaves complete false with no rules; a bad record clears complete
// but keeps the good ones.
Decoded decode(const QByteArray& bytes) {
    Decoded out;
    // The final false turns parse exceptions off, so malformed text comes back as a discarded
    // value.
    const auto json = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        OvraLog::app().error("告警规则无法读取 [%{public}s]", {AlertRuleStore::key});
        return out;
    }
    out.complete = true;
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (auto rule = AlertRule::fromJson(json[i])) {
            out.rules.push_back(std::move(*rule));
        } else {
            out.complete = false;
            OvraLog::app().error("跳过无效的告警规则 [%{public}s]: %{public}s",
                                 {AlertRuleStore::key, formatInt(static_cast<std::int64_t>(i))});
        }
    }
    return out;
}

} // namespace

AlertRuleStore::AlertRuleStore(std::shared_ptr<Defaults> defaults) : defaults_(std::move(defaults)) {}

std::vector<AlertRule> AlertRuleStore::load() const {
    const auto bytes = defaults_->data(QString::fromLatin1(key));
    if (!bytes) return AlertRule::defaults();
    Decoded decoded = decode(*bytes);
    // A stored empty array ends up here too, so saving an empty list brings the defaults back on
    // the next load.
    if (decoded.rules.empty()) return AlertRule::defaults();
    return std::move(decoded.rules);
}

void AlertRuleStore::save(const std::vector<AlertRule>& rules) {
    const QString k = QString::fromLatin1(key);
    // Must run before the new list is written under the same key. An empty old value holds nothing
    // to keep.
    if (const auto old = defaults_->data(k); old && !old->isEmpty() && !decode(*old).complete) {
        const QString aside = k + QStringLiteral(".corrupt-") + QString::number(QDateTime::currentSecsSinceEpoch());
        defaults_->setData(aside, *old);
    }
    nlohmann::json array = nlohmann::json::array();
    for (const auto& rule : rules) {
        // Stored as 0 it would come back as a rule that fires at once; it is left out.
        if (!rule.hasFiniteThreshold()) {
            OvraLog::app().error("告警规则的阈值不是有限数值，未保存 [%{public}s]", {rule.id});
            continue;
        }
        array.push_back(rule.toJson());
    }
    // The replace handler substitutes invalid UTF-8, for example in an id, where the default
    // handler would throw and the save would be lost.
    const std::string text = array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    defaults_->setData(k, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

} // namespace ovra
