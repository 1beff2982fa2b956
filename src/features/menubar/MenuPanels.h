#pragma once
// The drop-down panels of the tray: one per metric (MenuMetricPanel, 320 points wide) and the
// overview of the combined item (MenuBarView, 300 points wide). Each rebuilds its body from
// the app model whenever the model publishes; what moves between two rebuilds (the overview's
// bar fills, the large temperature figures) is kept in the panel's motion state and animated
// only while the panel is shown. GUI thread only.
#include "features/menubar/PanelData.h"

#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace ovra {

class AppModel;
class OTicker;
class PanelMotion;

struct PanelActions {
    std::function<void()> openMonitor{}; // select the monitor page and bring the window forward
    std::function<void()> quit{};
};

class MenuMetricPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;
    MenuMetricPanel(AppModel& model, MenuMetric metric, PanelActions actions, QWidget* parent = nullptr);
    ~MenuMetricPanel() override;
    MenuMetric metric() const { return metric_; }
    const PanelMotion& motion() const { return *motion_; }
    OTicker* ticker() const { return ticker_; }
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
    QWidget* tempHero(const QString& label, double celsius);

    AppModel& model_;
    MenuMetric metric_;
    PanelActions actions_;
    std::unique_ptr<PanelMotion> motion_;
    OTicker* ticker_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* chip_ = nullptr;
    QWidget* body_ = nullptr;
};

class MenuBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    MenuBarView(AppModel& model, PanelActions actions, QWidget* parent = nullptr);
    ~MenuBarView() override;
    void refresh();
    QWidget* body() const { return body_; }
    const PanelMotion& motion() const { return *motion_; }
    OTicker* ticker() const { return ticker_; }

private:
    AppModel& model_;
    PanelActions actions_;
    std::unique_ptr<PanelMotion> motion_;
    OTicker* ticker_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* chip_ = nullptr;
    QWidget* body_ = nullptr;
};

// One overview card, painted from its data.
class OverviewCardView : public QWidget {
    Q_OBJECT
public:
    // `motion` (may be none) moves the bar fills; its keys are barKey().
    explicit OverviewCardView(PanelData::OverviewCard card, const PanelMotion* motion = nullptr, QWidget* parent = nullptr);
    const PanelData::OverviewCard& card() const { return card_; }
    static std::string barKey(const PanelData::OverviewCard& card, const PanelData::OverviewRow& row);
    // The fraction row `row`'s bar shows now.
    double shownFraction(std::size_t row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PanelData::OverviewCard card_;
    const PanelMotion* motion_;
};

} // namespace ovra
