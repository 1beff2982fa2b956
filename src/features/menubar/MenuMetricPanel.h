#pragma once
// The drop-down panel of one tray metric, 320 points wide. Whenever the app model publishes, its
// body takes the new values in place, or is rebuilt when its shape changed (see PanelBody); the
// large temperature figures roll in the panel's motion state, animated only while it is shown.
// GUI thread only.
#include "features/menubar/PanelActions.h"
#include "features/menubar/PanelData.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace ovra {

class AppModel;
class OLabel;
class OTicker;
class PanelMotion;

class MenuMetricPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent = nullptr);
    ~MenuMetricPanel() override;
    MenuMetric metric() const { return metric_; }
    const PanelMotion& motion() const { return *motion_; }
    OTicker* ticker() const { return ticker_; }
    // Shows the model's current values.
    void refresh();
    QWidget* body() const { return body_; }

private:
    QWidget* content(const SystemSnapshot& s);
    QWidget* cpuContent(const SystemSnapshot& s);
    QWidget* memoryContent(const SystemSnapshot& s);
    QWidget* networkContent(const SystemSnapshot& s);
    QWidget* temperatureContent(const SystemSnapshot& s);
    QWidget* gpuContent(const SystemSnapshot& s);
    QWidget* diskContent(const SystemSnapshot& s);
    QWidget* tempHero(const QString& label, double celsius);

    AppModel& model_;
    MenuMetric metric_;
    PanelActions actions_;
    std::unique_ptr<PanelMotion> motion_;
    OTicker* ticker_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    OLabel* chip_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace ovra
