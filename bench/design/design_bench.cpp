// One frame of the line chart with a week of minute samples (10,080 points) at 800 x 240,
// painted from scratch (as after a new sample) and as a settled repaint from its cache; and
// the layout of a mixed Latin and Han line in each CJK language's fonts.
#include "design/OColor.h"
#include "design/OFontFamilies.h"
#include "design/OLineChart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>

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

// A fresh line laid out (shaped) in the body font of a language: Latin first with the region's
// CJK family behind it. Argument: 0 zh-Hans, 1 ja, 2 ko, 3 zh-Hant, 4 en. Each iteration lays
// out a new text so no shaping cache answers it.
void BM_MixedLineLayout(benchmark::State& state) {
    static const char* languages[] = {"zh-Hans", "ja", "ko", "zh-Hant", "en"};
    QFont font = ovra::OFont::body.font();
    ovra::oApplyFamilies(font, languages[state.range(0)], ovra::OFontDesign::standard);
    int n = 0;
    for (auto _ : state) {
        QTextLayout layout(QStringLiteral("设置 Settings 骨直 %1 个项目").arg(++n), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        benchmark::DoNotOptimize(layout.lineAt(0).naturalTextWidth());
    }
}
BENCHMARK(BM_MixedLineLayout)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
