#include "features/monitor/ChartFrames.h"

#include "features/monitor/MonitorChart.h"

#include <algorithm>

namespace ovra {

ChartFrames::ChartFrames() {
    timer_.setTimerType(Qt::CoarseTimer);
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &ChartFrames::tick);
}

ChartFrames& ChartFrames::instance() {
    static ChartFrames* frames = new ChartFrames; // lives as long as the GUI thread's widgets
    return *frames;
}

void ChartFrames::add(MonitorChart* chart) {
    if (!has(chart)) charts_.push_back(chart);
    if (!timer_.isActive()) timer_.start();
}

void ChartFrames::remove(MonitorChart* chart) {
    std::erase(charts_, chart);
    if (charts_.empty()) timer_.stop();
}

bool ChartFrames::has(const MonitorChart* chart) const {
    return std::find(charts_.begin(), charts_.end(), chart) != charts_.end();
}

void ChartFrames::tick() {
    // A chart whose morph ended (or went out of sight) leaves; the last one stops the timer.
    std::erase_if(charts_, [](MonitorChart* chart) { return !chart->frame(); });
    if (charts_.empty()) timer_.stop();
}

} // namespace ovra
