#pragma once
// The smart scan home: the smart-scan session in the session scaffold, with a dashboard of the
// machine's state (health, free space, disk and memory use, undo of the last clean) as its idle
// content. The figures are the live monitor's latest tick, as the tray and the monitor page show
// them. GUI thread only.
#include "design/motion/OMotion.h"
#include "domain/VolumeCapacity.h"
#include "infrastructure/cleaning/CleaningRecord.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ovra {

class AppModel;
class OLabel;
class OMetricCard;
class ORingGauge;
class OvraEnvironment;
class OTicker;
struct PageContext;

class SmartScanDashboard : public QWidget {
    Q_OBJECT
public:
    // `appeared` is the page's "has appeared" flag: the first showing within the page springs
    // the dashboard into view (from 94 % scale, transparent); later showings, and dashboards
    // rebuilt when the session comes back to idle, appear at once. None: a flag of its own.
    SmartScanDashboard(AppModel& app, std::function<void()> start, QWidget* parent = nullptr,
                       std::shared_ptr<bool> appeared = nullptr);

    // Reads the last undoable clean again off the GUI thread, and redraws when the reading
    // arrives (the dashboard shows what it has until then).
    void refresh();
    // Readings that have arrived so far.
    int readings() const { return readings_; }
    // Puts the offered clean back from the Trash; a second call while one runs does nothing.
    void undoLast();

    // How far the entrance has come: 0 before the first showing, 1 once settled (a spring may
    // overshoot on the way).
    double entrance() const;

    int score() const { return score_; }
    bool undoing() const { return undoing_; }
    const std::optional<CleaningRecord>& lastUndoable() const { return lastUndoable_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class EntranceEffect;
    void redraw();
    void buildDeferredContent();
    // Takes the monitor's latest figures: sets the shown texts and fractions in place, or
    // builds the content anew when the score or a colour changes.
    void takeFigures();

    QPointer<AppModel> app_;
    std::shared_ptr<OvraEnvironment> env_;
    std::function<void()> start_;
    std::optional<VolumeCapacity> capacity_;
    std::optional<double> memory_; // used over total
    // The parts of the content that follow the figures.
    OLabel* heroNumber_ = nullptr;
    OLabel* heroUnit_ = nullptr;
    OLabel* volumeTotal_ = nullptr;
    ORingGauge* ring_ = nullptr;
    OMetricCard* diskCard_ = nullptr;
    OMetricCard* memoryCard_ = nullptr;
    std::optional<CleaningRecord> lastUndoable_;
    bool undoing_ = false;
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    int readings_ = 0;
    int score_ = 100;
    QWidget* content_ = nullptr;
    // The content waits for the entrance's first frame (which draws none of it).
    bool contentDeferred_ = false;
    std::shared_ptr<bool> appeared_ = std::make_shared<bool>(false);
    OAnimatedValue appear_{1, OAnimation::spring(0.6, 0.8)};
    EntranceEffect* effect_ = nullptr;
    OTicker* ticker_ = nullptr;
};

QWidget* makeSmartScanPage(const PageContext& context);

} // namespace ovra
