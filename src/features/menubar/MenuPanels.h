#pragma once
// The drop-down panels of the tray: one per metric (MenuMetricPanel, 320 points wide) and the
// overview of the combined item (MenuBarView, 300 points wide). Each rebuilds its body from
// the app model whenever the model publishes; neither keeps state or a timer. GUI thread only.
#include "features/menubar/PanelData.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace ovra {

class AppModel;

struct PanelActions {
    std::function<void()> openMonitor{}; // select the monitor page and bring the window forward
    std::function<void()> quit{};
};

class MenuMetricPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent = nullptr);
    MenuMetric metric() const { return metric_; }
    // Rebuilds the body from the model's current values.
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

    AppModel& model_;
    MenuMetric metric_;
    PanelActions actions_;
    QVBoxLayout* column_ = nullptr;
    QWidget* chip_ = nullptr;
    QWidget* body_ = nullptr;
};

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    MenuBarView(AppModel& model, PanelActions actions, QWidget* parent = nullptr);
    void refresh();
    QWidget* body() const { return body_; }

private:
    AppModel& model_;
    PanelActions actions_;
    QVBoxLayout* column_ = nullptr;
    QWidget* chip_ = nullptr;
    QWidget* body_ = nullptr;
};

// One overview card, painted from its data.
class OverviewCardView : public QWidget {
    Q_OBJECT
public:
    explicit OverviewCardView(PanelData::OverviewCard card, QWidget* parent = nullptr);
    const PanelData::OverviewCard& card() const { return card_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PanelData::OverviewCard card_;
};

} // namespace ovra
