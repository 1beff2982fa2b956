#pragma once
// The overview panel of the combined tray item, 300 points wide: one card a metric, whose bar
// fills glide in the panel's motion state (see TrayPanel). GUI thread only.
#include "features/menubar/TrayPanel.h"

namespace ovra {

class MenuBarView : public TrayPanel {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    MenuBarView(AppModel& model, PanelActions actions, QWidget* parent = nullptr);

private:
    QWidget* content(const SystemSnapshot& snapshot) override;
    std::vector<int> shape(const SystemSnapshot& snapshot) const override;
    std::optional<MenuMetric> subject() const override { return std::nullopt; }
};

} // namespace ovra
