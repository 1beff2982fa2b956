// One new value of the monitor overview's history row as the window repaints it: a minute's
// series moved on by one value, the chart in its card repainted through the toolkit into the
// window's (offscreen) backing store, surface, guides and all. Instructions per iteration are
// the figure to compare (valgrind --tool=callgrind); the time is the shared machine's.
#include "features/monitor/MonitorCard.h"
#include "features/monitor/MonitorChart.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

void BM_HistoryRowNewValue(benchmark::State& state) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(20, 20, 20, 20);
    QVBoxLayout* body = nullptr;
    column->addWidget(ovra::plainCard(body, 12));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* chart = new ovra::MonitorChart({}, {.fill = true, .dot = true, .grid = true});
    chart->setFixedHeight(46);
    row->addSpacing(84);
    row->addWidget(chart, 1);
    row->addSpacing(96);
    body->addLayout(row);
    window.resize(920, 130);
    std::vector<double> history(600);
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = 0.25 + 0.12 * std::sin(static_cast<double>(i) / 7.0) + 0.05 * std::sin(static_cast<double>(i) * 1.3);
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

} // namespace
