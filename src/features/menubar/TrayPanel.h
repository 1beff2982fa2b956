#pragma once
// What every tray drop-down panel shares: a head with its mark, title and status chip, a body
// that follows the app model, and what stands below the body (the actions footer). Whenever the
// model publishes, the body takes the new values in place, or is rebuilt when its shape changed
// (see PanelBody); figures and bars move in the panel's motion state, animated only while it is
// shown. GUI thread only.
#include "features/menubar/PanelActions.h"

#include <QWidget>

#include <initializer_list>
#include <memory>

class QVBoxLayout;

namespace ovra {

class AppModel;
class OLabel;
class OTicker;
class PanelMotion;
struct SystemSnapshot;

class TrayPanel : public QWidget {
    Q_OBJECT
public:
    ~TrayPanel() override;
    const PanelMotion& motion() const { return *motion_; }
    OTicker* ticker() const { return ticker_; }
    QWidget* body() const { return body_; }
    // Shows the model's current values.
    void refresh();

protected:
    TrayPanel(AppModel& model, PanelActions actions, int width, QWidget* parent);
    // Lays the panel out with `spacing` between its rows: the head of `mark` and `title`, then
    // the body (a spinner `spinnerPadding` high until the first values), then `below`; shows the
    // model's values and follows them from then on.
    void open(QWidget* mark, const QString& title, int spacing, int spinnerPadding, std::initializer_list<QWidget*> below);
    // A fresh body from `snapshot`.
    virtual QWidget* content(const SystemSnapshot& snapshot) = 0;

    AppModel& model_;
    PanelActions actions_;
    std::unique_ptr<PanelMotion> motion_;

private:
    OTicker* ticker_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    OLabel* chip_ = nullptr;
    QWidget* body_ = nullptr;
    int spinnerPadding_ = 0;
};

} // namespace ovra
