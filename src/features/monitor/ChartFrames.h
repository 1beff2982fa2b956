#pragma once
#include <QObject>
#include <QTimer>

#include <vector>

namespace ovra {

class MonitorChart;

// The frames of the history charts' morphs: one coarse timer for every chart that morphs, so
// the charts of a page move in one wake-up and one repaint of their regions. Runs only while a
// chart morphs on screen. GUI thread only.
class ChartFrames : public QObject {
    Q_OBJECT
public:
    static constexpr int intervalMs = 50; // 20 frames a second: 19 steps of the 0.95 s morph
    static ChartFrames& instance();
    void add(MonitorChart* chart);
    void remove(MonitorChart* chart);
    bool has(const MonitorChart* chart) const;
    bool running() const { return timer_.isActive(); }
    // One frame for every chart (the timer's; tests call it with a pinned clock).
    void tick();

private:
    ChartFrames();
    std::vector<MonitorChart*> charts_;
    QTimer timer_;
};

} // namespace ovra
