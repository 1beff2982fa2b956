// One frame of the line chart with a week of minute samples (10,080 points) at 800 x 240,
// painted from scratch (as after a new sample) and as a settled repaint from its cache; one
// new value of a minute's history row, middling, low, and over the row's guides as the row
// draws it; one new value of a ring gauge.
#include "design/charts/OLineChart.h"
#include "design/charts/ORingGauge.h"
#include "design/tokens/OColor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>

namespace {

std::vector<double> week() {
    std::vector<double> v(10080);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5 + 0.3 * std::sin(static_cast<double>(i) / 90.0) + 0.15 * std::sin(static_cast<double>(i) * 1.7);
    return v;
}

void BM_LineChartFullPaint(benchmark::State& state) {
    const auto values = week();
    const QList<QColor> colors = ovra::oResolve(ovra::OColor::brandGradientColors(), false);
    QImage img(800, 240, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        ovra::OLineChart::paintChart(p, img.size(), values, colors, {true, true, true, 2}, false);
    }
}
BENCHMARK(BM_LineChartFullPaint)->Unit(benchmark::kMillisecond);

// One new value of a monitor history row: a minute of 2-second samples at 700 x 46.
void drawMinute(benchmark::State& state, const std::vector<double>& values) {
    const QList<QColor> colors = ovra::oResolve(ovra::OColor::brandGradientColors(), false);
    QImage img(700, 46, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        ovra::OLineChart::paintChart(p, img.size(), values, colors, {.fill = true, .dot = true, .lineWidth = 2}, false);
    }
}

// A middling line.
void BM_LineChartMinute(benchmark::State& state) {
    std::vector<double> values(60);
    for (size_t i = 0; i < values.size(); ++i) values[i] = 0.4 + 0.3 * std::sin(static_cast<double>(i) / 5.0);
    drawMinute(state, values);
}
BENCHMARK(BM_LineChartMinute)->Unit(benchmark::kMicrosecond);

// The same for an idle machine's processor: a low, quiet line near the bottom.
void BM_LineChartMinuteLow(benchmark::State& state) {
    std::vector<double> values(60);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.03 + 0.015 * std::sin(static_cast<double>(i) * 1.7) + 0.01 * std::sin(static_cast<double>(i) / 3.0);
    drawMinute(state, values);
}
BENCHMARK(BM_LineChartMinuteLow)->Unit(benchmark::kMicrosecond);

// A monitor history row's new value as the row draws it: its cached image laid again from the
// guides below the rows the last drawing reached, then the chart drawn over it, the series
// moved on by one value each time.
void BM_LineChartMinuteOverGuides(benchmark::State& state) {
    std::vector<double> history(600);
    for (size_t i = 0; i < history.size(); ++i)
        history[i] = 0.25 + 0.12 * std::sin(static_cast<double>(i) / 7.0) + 0.05 * std::sin(static_cast<double>(i) * 1.3);
    const QList<QColor> colors = ovra::oResolve(ovra::OColor::brandGradientColors(), false);
    const QSize size(700, 46);
    QImage guides(size, QImage::Format_ARGB32_Premultiplied), cache(size, QImage::Format_ARGB32_Premultiplied);
    guides.fill(Qt::transparent);
    {
        QPainter p(&guides);
        ovra::OLineChart::paintChart(p, size, {}, colors, {.grid = true, .lineWidth = 2}, false);
    }
    const ovra::OLineChart::Options options{.fill = true, .dot = true, .lineWidth = 2};
    int drawnFrom = 0;
    size_t at = 0;
    for (auto _ : state) {
        const std::vector<double> values(history.begin() + static_cast<std::ptrdiff_t>(at),
                                         history.begin() + static_cast<std::ptrdiff_t>(at + 60));
        at = (at + 1) % (history.size() - 60);
        const auto row = static_cast<size_t>(cache.bytesPerLine());
        std::memcpy(cache.bits() + row * static_cast<size_t>(drawnFrom),
                    guides.constBits() + row * static_cast<size_t>(drawnFrom),
                    row * static_cast<size_t>(size.height() - drawnFrom));
        QPainter p(&cache);
        ovra::OLineChart::paintChart(p, size, values, colors, options, false);
        drawnFrom =
            std::clamp(static_cast<int>(std::floor(ovra::OLineChart::inkTop(size, values, options, 1))), 0, size.height());
    }
}
BENCHMARK(BM_LineChartMinuteOverGuides)->Unit(benchmark::kMicrosecond);

void BM_LineChartWidgetRepaint(benchmark::State& state) {
    ovra::OLineChart chart(week(), {}, {.fill = true, .dot = true, .grid = true, .lineWidth = 2},
                           [](int) { return QStringLiteral("42%"); });
    chart.resize(800, 240);
    QImage img(800, 240, QImage::Format_ARGB32_Premultiplied);
    chart.render(&img);
    for (auto _ : state) {
        img.fill(Qt::transparent);
        chart.render(&img);
    }
}
BENCHMARK(BM_LineChartWidgetRepaint)->Unit(benchmark::kMillisecond);

void BM_RingGaugeNewValue(benchmark::State& state) {
    // The monitor's gauge (96 points, a 9-point line): the arc, its glow and its tip for a new value.
    const QList<QColor> colors = ovra::oResolve(ovra::OColor::brandGradientColors(), false);
    QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
    double progress = 0.4;
    for (auto _ : state) {
        img.fill(Qt::transparent);
        QPainter p(&img);
        progress = progress > 0.8 ? 0.4 : progress + 0.01;
        ovra::ORingGauge::paintFrame(p, QRectF(12, 12, 96, 96), {.progress = progress}, colors, 9, false);
    }
}
BENCHMARK(BM_RingGaugeNewValue)->Unit(benchmark::kMicrosecond);

} // namespace
