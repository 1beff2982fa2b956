#include "features/monitor/ChartFrames.h"

#include "design/motion/OFrameClock.h"
#include "features/monitor/MonitorChart.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

ChartFrames::ChartFrames() {
    timer_.setSingleShot(true);
    // Not early: a timer that fired before the frame it was set for (by more than the slack)
    // would wake again for it.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &ChartFrames::tick);
}

ChartFrames& ChartFrames::instance() {
    static ChartFrames* frames = new ChartFrames; // lives as long as the GUI thread's widgets
    return *frames;
}

void ChartFrames::add(MonitorChart* chart) {
    if (!has(chart)) charts_.push_back(chart);
    schedule();
}

void ChartFrames::remove(MonitorChart* chart) {
    std::erase(charts_, chart);
    schedule();
}

bool ChartFrames::has(const MonitorChart* chart) const {
    return std::find(charts_.begin(), charts_.end(), chart) != charts_.end();
}

void ChartFrames::tick() {
    // A chart whose morph ended (or went out of sight) leaves; the last one stops the timer.
    std::erase_if(charts_, [](MonitorChart* chart) { return !chart->frame(); });
    schedule();
}

void ChartFrames::schedule() {
    if (charts_.empty()) {
        timer_.stop();
    } else {
        double due = std::numeric_limits<double>::infinity();
        for (const MonitorChart* chart : charts_) due = std::min(due, chart->nextFrameAt());
        // To the nearest millisecond: a frame due within the slack is painted.
        const double wait = std::clamp((due - OFrameClock::now()) * 1000, 0.0, 1000.0);
        timer_.start(static_cast<int>(std::lround(wait)));
    }
    emit scheduled();
}

} // namespace ovra
