#pragma once
// The drop-down panel of one tray metric, 320 points wide; its large temperature figures roll in
// the panel's motion state (see TrayPanel). GUI thread only.
#include "features/menubar/PanelData.h"
#include "features/menubar/TrayPanel.h"

class QVBoxLayout;

namespace ovra {

class MenuMetricPanel : public TrayPanel {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent = nullptr);
    // Named apart from QWidget::metric(PaintDeviceMetric), which a plain metric() would hide.
    MenuMetric shownMetric() const { return metric_; }

private:
    QWidget* content(const SystemSnapshot& s) override;
    void cpuRows(QVBoxLayout* col, const SystemSnapshot& s);
    void memoryRows(QVBoxLayout* col, const SystemSnapshot& s);
    void networkRows(QVBoxLayout* col, const SystemSnapshot& s);
    void temperatureRows(QVBoxLayout* col, const SystemSnapshot& s);
    void gpuRows(QVBoxLayout* col, const SystemSnapshot& s);
    void diskRows(QVBoxLayout* col, const SystemSnapshot& s);
    QWidget* tempHero(const QString& label, double celsius);

    MenuMetric metric_;
};

} // namespace ovra
