#pragma once
// What every tray drop-down panel shares: a head with its mark, title and the chip that names
// the panel's subject, a body that follows the app model, and what stands below the body (the
// actions footer). The body is built once for a shape (its sections and the number of its rows)
// and keeps its widgets: whenever the model publishes, each value widget takes its new value
// through the setter it registered as it was built; a change of shape builds the body anew.
// Figures and bars move in the panel's motion state, animated only while it is shown. GUI
// thread only.
#include "features/menubar/PanelActions.h"

#include <QWidget>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace ovra {

class AppModel;
enum class MenuMetric;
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
    // A body of the shape of `snapshot`, whose value widgets register their setters with
    // onTick(); they take their first values when content() returns.
    virtual QWidget* content(const SystemSnapshot& snapshot) = 0;
    // What decides the body's widgets for `snapshot` (sections shown, numbers of rows): equal
    // shapes keep the body.
    virtual std::vector<int> shape(const SystemSnapshot& snapshot) const = 0;
    // The panel's metric; none: the overview.
    virtual std::optional<MenuMetric> subject() const = 0;
    // How a widget of the body being built takes the values of each publication.
    using Setter = std::function<void(const SystemSnapshot&)>;
    void onTick(Setter set) { setters_.push_back(std::move(set)); }
    // `w`, whose values `set(w, snapshot)` gives it on each publication.
    template <class W, class F>
    W* bound(W* w, F set) {
        onTick([w, set](const SystemSnapshot& s) { set(w, s); });
        return w;
    }

    AppModel& model_;
    PanelActions actions_;
    std::unique_ptr<PanelMotion> motion_;

private:
    OTicker* ticker_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    OLabel* chip_ = nullptr;
    QWidget* body_ = nullptr;
    int spinnerPadding_ = 0;
    std::vector<Setter> setters_;
    std::optional<std::vector<int>> shape_; // of the body shown; none: the spinner
    // Shows `next` in place of the body.
    void replaceBody(QWidget* next);
};

} // namespace ovra
