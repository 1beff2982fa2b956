// A monitor history chart keeps its drawing between new values and lays again only the rows
// the last drawing reached: after each new value it must show what a fresh chart shows.
#include "features/monitor/MonitorWidgets.h"

#include <QImage>

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace ovra;

namespace {

QImage drawn(MonitorChart& chart, qreal dpr) {
    QImage img((QSizeF(chart.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::transparent);
    chart.render(&img);
    return img;
}

} // namespace

// New values one after another, each drawing higher or lower than the one before (a spike to
// the top, a drop to a quiet low line, the top again, a flat line, a single value), with and
// without guides, at pixel ratios 1 and 2: each is the drawing of a chart that shows it first.
TEST(MonitorChart, EachNewValueShowsWhatAFreshChartShows) {
    std::vector<double> low, mid, spike(60, 0.1), falling;
    for (int i = 0; i < 60; ++i) {
        low.push_back(0.03 + 0.02 * std::sin(i * 0.9));
        mid.push_back(0.45 + 0.2 * std::sin(i / 5.0));
        falling.push_back(1 - i / 59.0);
    }
    spike[59] = 1;
    const std::vector<std::pair<std::string, std::vector<double>>> steps{
        {"mid", mid},          {"spike", spike},   {"low", low},
        {"falling", falling},  {"low again", low}, {"full", std::vector<double>(60, 1)},
        {"one value", {0.5}},  {"mid again", mid}, {"empty", {}},
        {"spike again", spike}};
    for (const bool grid : {true, false})
        for (const qreal dpr : {1.0, 2.0}) {
            const OLineChart::Options options{.fill = true, .dot = true, .grid = grid, .lineWidth = 2};
            MonitorChart chart({}, options);
            chart.resize(320, 46);
            for (const auto& [name, values] : steps) {
                SCOPED_TRACE(testing::Message() << name << (grid ? " over guides" : "") << " at " << dpr);
                chart.setValues(values);
                MonitorChart fresh({}, options);
                fresh.resize(chart.size());
                fresh.setValues(values);
                const QImage got = drawn(chart, dpr), want = drawn(fresh, dpr);
                ASSERT_EQ(got.size(), want.size());
                int differ = 0;
                for (int y = 0; y < got.height(); ++y)
                    for (int x = 0; x < got.width(); ++x) differ += got.pixel(x, y) != want.pixel(x, y);
                EXPECT_EQ(differ, 0);
            }
        }
}
