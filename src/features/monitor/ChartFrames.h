#pragma once
#include "design/charts/ChartMorph.h"

#include <QObject>
#include <QTimer>

#include <cmath>
#include <vector>

namespace ovra {

class MonitorChart;

// The frames of the history charts' morphs: one timer for every chart that morphs, so the
// charts of a page move in one wake-up and one repaint of their regions. It wakes only when a
// chart's next frame is due (ChartMorph::nextFrame: about every half a device pixel of a
// morph's way, on a grid of `intervalMs` from its start) and runs only while a chart morphs on
// screen. GUI thread only.
class ChartFrames : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultIntervalMs = 50; // at most 20 frames a second: 19 steps of the 0.95 s morph
    static_assert(defaultIntervalMs == ChartMorph::defaultFrameInterval * 1000);
    // Where a frame costs the program about three times the wake-ups it costs on X: a native
    // Wayland window, whose every commit brings two compositor messages (the buffer's release
    // and the frame callback), and each wakes both of the toolkit's Wayland threads and then
    // the GUI thread. At most 5 frames a second keep the page's wake-ups at X's.
    static constexpr int costlyFramesIntervalMs = 200;
    // The frames' interval (ms): that of every chart's morph (ChartMorph::frameInterval); set
    // once at start, before a chart morphs.
    static int intervalMs() { return static_cast<int>(std::lround(ChartMorph::frameInterval() * 1000)); }
    static void setIntervalMs(int ms) { ChartMorph::setFrameInterval(ms / 1000.0); }
    // A frame due this close after the one being painted is painted with it (seconds): the
    // charts of a page begin their morphs a few microseconds apart.
    static constexpr double slack = 0.004;
    static ChartFrames& instance();
    void add(MonitorChart* chart);
    void remove(MonitorChart* chart);
    bool has(const MonitorChart* chart) const;
    bool running() const { return timer_.isActive(); }
    // The wait (ms) the timer was last set for: to the next frame due.
    int nextWakeMs() const { return timer_.interval(); }
    // One frame for every chart whose frame is due (the timer's; tests call it with a pinned
    // clock), then the timer set for the next one due.
    void tick();

signals:
    // The timer was set for the next frame (nextWakeMs from now) or stopped: what else animates
    // on the page may paint with the charts' frames rather than wake on its own.
    void scheduled();

private:
    ChartFrames();
    void schedule();
    std::vector<MonitorChart*> charts_;
    QTimer timer_;
};

} // namespace ovra
