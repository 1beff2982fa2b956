#pragma once
// The overview panel of the combined tray item, 300 points wide. Whenever the app model
// publishes, its cards take the new values in place, or are rebuilt when their shape changed (see
// PanelBody); the cards' bar fills glide in the panel's motion state, animated only while the
// panel is shown. GUI thread only.
#include "features/menubar/PanelActions.h"

#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace ovra {

class AppModel;
class OLabel;
class OTicker;
class PanelMotion;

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
    OLabel* chip_ = nullptr;
    QWidget* body_ = nullptr;
};

} // namespace ovra
