#pragma once
// The drop-down panel of one tray metric, 320 points wide; its large temperature figures roll in
// the panel's motion state (see TrayPanel). The processor and memory panels list the busiest
// processes: while shown, they hold the monitor's process watch. GUI thread only.
#include "features/menubar/PanelData.h"
#include "features/menubar/TrayPanel.h"
#include "infrastructure/monitoring/MetricsLease.h"

#include <functional>

class QVBoxLayout;

namespace ovra {

class MenuMetricPanel : public TrayPanel {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent = nullptr);
    // Named apart from QWidget::metric(PaintDeviceMetric), which a plain metric() would hide.
    MenuMetric shownMetric() const { return metric_; }
    // Whether the panel of `metric` lists the busiest processes.
    static bool listsProcesses(MenuMetric metric);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content(const SystemSnapshot& s) override;
    std::vector<int> shape(const SystemSnapshot& s) const override;
    std::optional<MenuMetric> subject() const override { return metric_; }
    // Each builds the rows of its metric for the shape of `s`.
    void cpuRows(QVBoxLayout* col, const SystemSnapshot& s);
    void memoryRows(QVBoxLayout* col, const SystemSnapshot& s);
    void networkRows(QVBoxLayout* col);
    void temperatureRows(QVBoxLayout* col, const SystemSnapshot& s);
    void gpuRows(QVBoxLayout* col, const SystemSnapshot& s);
    void diskRows(QVBoxLayout* col);
    QWidget* tempHero(const QString& label, std::function<double(const SystemSnapshot&)> celsius);
    QWidget* chip(const QString& label, std::function<QString(const SystemSnapshot&)> value);
    template <class T>
    void addRows(QVBoxLayout* col, std::function<std::vector<T>()> items,
                 QWidget* (*row)(const T&, std::function<void(const T&)>*));

    MenuMetric metric_;
    MetricsLease processWatch_; // while shown, when it lists processes
};

} // namespace ovra
