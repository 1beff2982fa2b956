// One new value of the monitor overview's history row as the window repaints it: a minute's
// series moved on by one value, the chart in its card repainted through the toolkit into the
// window's (offscreen) backing store, surface, guides and all. Instructions per iteration are
// the figure to compare (valgrind --tool=callgrind); the time is the shared machine's.
#include "design/motion/OFrameClock.h"
#include "features/monitor/ChartFrames.h"
#include "features/monitor/MonitorCard.h"
#include "features/monitor/MonitorChart.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

// `rows` history rows as the overview lays them out, on one card in `window`.
std::vector<ovra::MonitorChart*> historyRows(QWidget& window, int rows) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    QVBoxLayout* body = nullptr;
    column->addWidget(ovra::plainCard(body, 12));
    std::vector<ovra::MonitorChart*> charts;
    for (int i = 0; i < rows; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        auto* chart = new ovra::MonitorChart({}, {.fill = true, .dot = true, .grid = true});
        chart->setFixedHeight(46);
        row->addSpacing(84);
        row->addWidget(chart, 1);
        row->addSpacing(96);
        body->addLayout(row);
        charts.push_back(chart);
    }
    return charts;
}

// Ten minutes of a wavy series: every window of 60 values differs from the one before.
// Around `level` (a quarter by default: the lines in the charts' lower half, where a CPU's or a
// network's mostly lie).
std::vector<double> wavyHistory(double level = 0.25) {
    std::vector<double> history(600);
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = level + 0.12 * std::sin(static_cast<double>(i) / 7.0) + 0.05 * std::sin(static_cast<double>(i) * 1.3);
    return history;
}

void BM_HistoryRowNewValue(benchmark::State& state) {
    QWidget window;
    auto* chart = historyRows(window, 1).front();
    window.resize(920, 130);
    const std::vector<double> history = wavyHistory();
    window.show();
    QApplication::processEvents();
    size_t at = 0;
    for (auto _ : state) {
        chart->setValues(std::vector<double>(history.begin() + static_cast<std::ptrdiff_t>(at),
                                             history.begin() + static_cast<std::ptrdiff_t>(at + 60)));
        at = (at + 1) % (history.size() - 60);
        chart->repaint();
    }
}
BENCHMARK(BM_HistoryRowNewValue)->Unit(benchmark::kMicrosecond);

// One frame of the overview's four history rows morphing into a minute's series moved on by one
// value: the frames' timer fired (the clock pinned a frame's interval on) and the window
// repainted. Every nineteenth iteration starts the next morph, as a new value each second does.
// The arguments: the series' level in hundredths, and whether the thread sleeps a frame's
// interval between frames (untimed), as the running page does. A frame then starts with the
// processor's caches, address translations and branch history cold (on this virtual machine a
// sleeping thread's core runs others), which is what a frame costs in the live window: about
// 1.8-2.3 times the frame drawn back to back. Spinning instead of sleeping does not bring it back.
void BM_HistoryRowsMorphFrame(benchmark::State& state) {
    QWidget window;
    const std::vector<ovra::MonitorChart*> charts = historyRows(window, 4);
    window.resize(920, 300);
    // The benchmark's argument: the series' level in hundredths.
    const std::vector<double> history = wavyHistory(static_cast<double>(state.range(0)) / 100);
    double now = 1000;
    ovra::OFrameClock::pin(now);
    window.show();
    QApplication::processEvents();
    size_t at = 0;
    int frame = 0;
    const auto next = [&] {
        for (size_t c = 0; c < charts.size(); ++c) {
            const auto from = history.begin() + static_cast<std::ptrdiff_t>((at + 37 * c) % (history.size() - 60));
            charts[c]->setValues(std::vector<double>(from, from + 60));
        }
        at = (at + 1) % (history.size() - 60);
    };
    next();
    for (auto _ : state) {
        now += ovra::ChartFrames::intervalMs() / 1000.0;
        ovra::OFrameClock::pin(now);
        ovra::ChartFrames::instance().tick();
        if (++frame == 19) {
            frame = 0;
            next();
        }
        QApplication::processEvents();
        if (state.range(1)) {
            state.PauseTiming();
            std::this_thread::sleep_for(std::chrono::milliseconds(ovra::ChartFrames::intervalMs()));
            state.ResumeTiming();
        }
    }
    ovra::OFrameClock::pin(std::nullopt);
}
BENCHMARK(BM_HistoryRowsMorphFrame)->Args({25, 0})->Args({70, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HistoryRowsMorphFrame)->Args({25, 1})->Iterations(400)->Unit(benchmark::kMicrosecond);

} // namespace
