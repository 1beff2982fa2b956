// The alert rules card of the settings page: one row per rule the app model holds, with a
// threshold menu and an on/off switch. Each change goes into the model's list (which the
// monitor tick reads) and the whole list is saved within the same action.
#include "common/Format.h"
#include "design/controls/OCard.h"
#include "design/controls/ODivider.h"
#include "design/controls/OLabel.h"
#include "design/controls/OSwitch.h"
#include "design/locale/Localization.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OFont.h"
#include "features/model/AppModel.h"
#include "features/settings/SettingsPage.h"
#include "features/settings/SettingsWidgets.h"

#include <QBoxLayout>
#include <QPointer>

#include <cmath>

namespace ovra {

namespace {

using settingsText::q;

// The row title of a metric: a literal key per metric, so every one is looked up as written.
QString metricTitle(AlertMetric metric) {
    switch (metric) {
    case AlertMetric::cpu: return q(oLoc("处理器占用"));
    case AlertMetric::memory: return q(oLoc("内存占用"));
    case AlertMetric::disk: return q(oLoc("磁盘占用"));
    case AlertMetric::gpu: return q(oLoc("GPU 占用"));
    case AlertMetric::battery: return q(oLoc("电池电量"));
    case AlertMetric::cpuTemp: return q(oLoc("处理器温度"));
    }
    return {};
}

QString detailLine(const AlertRule& rule) {
    if (rule.durationSeconds > 0) return q(oLocF("%@ 持续 %d 秒", rule.thresholdText(), rule.durationSeconds));
    return q(rule.thresholdText());
}

// One rule's row; its controls write to the rule with the row's identifier.
struct AlertRow {
    std::string id;
    OLabel* detail = nullptr;
    SettingsPicker* picker = nullptr;
    OSwitch* toggle = nullptr;
};

class AlertsCard : public OCard {
public:
    explicit AlertsCard(AppModel* app) : OCard({.padding = 16, .elevated = true}), app_(app) {
        setObjectName(QStringLiteral("alertsCard"));
        rebuild();
        if (app_) QObject::connect(app_, &AppModel::alertRulesChanged, this, [this] { sync(); });
    }

private:
    const std::vector<AlertRule>& rules() const {
        static const std::vector<AlertRule> none;
        return app_ ? app_->alertRules() : none;
    }

    // Changes the rule with `id` in the model's list and saves the whole list.
    void change(const std::string& id, const std::function<void(AlertRule&)>& edit) {
        if (!app_) return;
        auto list = app_->alertRules();
        bool found = false;
        for (auto& rule : list) {
            if (rule.id != id) continue;
            edit(rule);
            found = true;
        }
        if (!found) return;
        app_->setAlertRules(std::move(list));
        app_->saveAlertRules();
    }

    void rebuild() {
        if (QWidget* old = content()) old->hide();
        rows_.clear();
        auto* body = stackWidget(Qt::Vertical, 8);
        auto* column = static_cast<QBoxLayout*>(body->layout());
        addRowContent(*body, rowContent("bell.badge", {OColor::warning, OColor::accentPink}, q(oLoc("阈值告警")),
                                        q(oLoc("指标持续越过阈值时发系统通知")), nullptr));
        column->addWidget(new ODivider({.padding = 2, .color = OColor::border}));
        for (const AlertRule& rule : rules()) column->addWidget(makeRow(rule));
        setContent(body);
        roomForRowTile(*this);
        sync();
    }

    QWidget* makeRow(const AlertRule& rule) {
        AlertRow row{.id = rule.id};
        auto* line = stackWidget(Qt::Horizontal, 12);
        line->setObjectName(QStringLiteral("alertRow-") + q(std::string(rawValue(rule.metric))));
        auto* box = static_cast<QBoxLayout*>(line->layout());
        box->setContentsMargins(0, 2, 0, 2);
        auto* text = stackWidget(Qt::Vertical, 1);
        auto* title = new OLabel(metricTitle(rule.metric), OFont::bodyEmphasis.font(), OColor::textPrimary);
        title->setObjectName(QStringLiteral("alertTitle"));
        row.detail = new OLabel(QString(), OFont::caption.font(), OColor::textSecondary);
        row.detail->setObjectName(QStringLiteral("alertDetail"));
        text->layout()->addWidget(title);
        text->layout()->addWidget(row.detail);
        box->addWidget(text, 1);

        row.picker = new SettingsPicker;
        row.picker->setObjectName(QStringLiteral("alertThreshold"));
        row.picker->setFixedWidth(92);
        row.picker->setAccessibleName(metricTitle(rule.metric));
        for (const double option : SettingsPage::thresholdOptions(rule.metric))
            row.picker->addItem(SettingsPage::thresholdOptionText(rule.metric, option), option);
        box->addWidget(row.picker, 0, Qt::AlignVCenter);

        row.toggle = new OSwitch;
        row.toggle->setObjectName(QStringLiteral("alertSwitch"));
        row.toggle->setAccessibleName(metricTitle(rule.metric));
        box->addWidget(row.toggle, 0, Qt::AlignVCenter);

        QPointer<SettingsPicker> picker = row.picker;
        QObject::connect(row.picker, &QComboBox::activated, this, [this, picker, id = rule.id](int index) {
            if (!picker || index < 0) return;
            const double value = picker->itemData(index).toDouble();
            change(id, [value](AlertRule& r) { r.threshold = value; });
        });
        QObject::connect(row.toggle, &QAbstractButton::clicked, this,
                         [this, id = rule.id](bool on) { change(id, [on](AlertRule& r) { r.enabled = on; }); });
        rows_.push_back(row);
        return line;
    }

    // Brings the rows in line with the model: in place while the same rules are listed, else
    // drawn again.
    void sync() {
        const auto& list = rules();
        bool same = list.size() == rows_.size();
        for (std::size_t i = 0; same && i < list.size(); ++i) same = list[i].id == rows_[i].id;
        if (!same) {
            rebuild();
            return;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const AlertRule& rule = list[i];
            AlertRow& row = rows_[i];
            row.detail->setText(detailLine(rule));
            int chosen = -1;
            for (int k = 0; k < row.picker->count(); ++k)
                if (row.picker->itemData(k).toDouble() == rule.threshold) chosen = k;
            const QSignalBlocker block(row.picker);
            row.picker->setCurrentIndex(chosen);
            // A limit off the list keeps its value; the closed menu shows it as it shows the others.
            row.picker->setPlaceholderText(chosen < 0 ? q(alertValueText(rule.metric, rule.threshold)) : QString());
            row.toggle->setChecked(rule.enabled);
        }
    }

    AppModel* app_;
    std::vector<AlertRow> rows_;
};

} // namespace

std::vector<double> SettingsPage::thresholdOptions(AlertMetric metric) {
    switch (metric) {
    case AlertMetric::battery: return {0.1, 0.15, 0.2, 0.3};
    case AlertMetric::cpuTemp: return {80, 85, 90, 95, 100};
    case AlertMetric::cpu:
    case AlertMetric::memory:
    case AlertMetric::disk:
    case AlertMetric::gpu: break;
    }
    return {0.7, 0.8, 0.85, 0.9, 0.95};
}

QString SettingsPage::thresholdOptionText(AlertMetric metric, double value) {
    // Truncated towards zero; the small allowance keeps 0.29 × 100 from reading 28.
    const auto whole = [](double v) { return static_cast<std::int64_t>(std::trunc(v + (v < 0 ? -1e-9 : 1e-9))); };
    if (metric == AlertMetric::cpuTemp) return q(formatInt(whole(value)) + "°C");
    return q(formatInt(whole(value * 100)) + "%");
}

QWidget* SettingsPage::buildAlertsCard() { return new AlertsCard(context_.app); }

} // namespace ovra
