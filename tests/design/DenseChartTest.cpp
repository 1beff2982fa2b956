// The dense chart's raster skips work the straightforward per-pixel raster does (rows the
// opaque line covers, saturated shadow terms); it must produce the same image bit for bit.
#include "design/charts/ODenseChart.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

double yOf(double v, double h) {
    const double c = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return (1 - c) * h * 0.92 + 0.04 * h;
}

// Per column the lowest and highest sample falling into it, gaps taking the previous column's
// middle, then each column widened to the midpoints with its neighbours.
std::vector<ODenseChart::Column> referenceColumns(const std::vector<double>& values, const QSizeF& size) {
    // A fractional width gets a partial last column: 333.5 gives 334.
    const int w = static_cast<int>(std::ceil(size.width()));
    const size_t n = values.size();
    std::vector<std::vector<double>> samples(static_cast<size_t>(w));
    for (size_t i = 0; i < n; ++i) {
        // Dividing by n - 1 puts the last sample at the full width, one past the last column when
        // the width is whole, so the index below is capped. It also makes two values the minimum.
        const double x = static_cast<double>(i) * size.width() / static_cast<double>(n - 1);
        samples[std::min(static_cast<size_t>(std::max(0.0, x)), samples.size() - 1)].push_back(yOf(values[i], size.height()));
    }
    std::vector<ODenseChart::Column> own;
    double last = yOf(values.front(), size.height());
    for (const auto& s : samples) {
        // A column without samples starts as a point at the previous middle, and a run of them
        // carries that y on unchanged.
        ODenseChart::Column c{last, last};
        if (!s.empty()) c = {*std::min_element(s.begin(), s.end()), *std::max_element(s.begin(), s.end())};
        own.push_back(c);
        last = (c.top + c.bottom) / 2;
    }
    // The widening reads own and writes joined, so a column already widened does not stretch the
    // next one.
    std::vector<ODenseChart::Column> joined = own;
    // At column 0, c - 1 wraps to the largest size_t, which the bounds check rejects like the
    // index past the end.
    for (size_t c = 0; c < own.size(); ++c)
        for (size_t k : {c - 1, c + 1})
            if (k < own.size()) {
                // A top of 100 beside a neighbour's 60 moves up to 80; beside a neighbour's 140
                // the midpoint is 120 and the top stays at 100.
                joined[c].top = std::min(joined[c].top, (own[k].top + own[c].top) / 2);
                joined[c].bottom = std::max(joined[c].bottom, (own[k].bottom + own[c].bottom) / 2);
            }
    return joined;
}

QColor gradientAt(const QList<QColor>& colors, double t) {
    if (colors.size() == 1) return colors.front();
    const double pos = std::clamp(t, 0.0, 1.0) * static_cast<double>(colors.size() - 1);
    // Capping the index at the last pair keeps colors[i + 1] in range at t = 1, where f becomes 1.
    // With three colours, t = 0.75 gives pos 1.5: halfway from the second to the third.
    const auto i = std::min<qsizetype>(static_cast<qsizetype>(pos), colors.size() - 2);
    const double f = pos - static_cast<double>(i);
    const QColor a = colors[i], b = colors[i + 1];
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

void blend(QImage& img, int x, int y, const QColor& color, double coverage) {
    // Returning is not the same as blending a source of zero: the rounding below would still take
    // a channel of 255 to 254.
    if (coverage <= 0) return;
    const QRgb c = qPremultiply(color.rgba());
    // Full coverage is 256, so the shift by 8 gives the colour back unchanged; 0.5 gives 128 and
    // turns 255 into 127.
    const int k = coverage >= 1 ? 256 : static_cast<int>(coverage * 256);
    quint32& px = reinterpret_cast<quint32*>(img.scanLine(y))[x];
    const int s[4] = {(qAlpha(c) * k) >> 8, (qRed(c) * k) >> 8, (qGreen(c) * k) >> 8, (qBlue(c) * k) >> 8};
    const int inv = 255 - s[0];
    quint32 out = 0;
    for (int i = 0; i < 4; ++i) {
        const int shift = 24 - 8 * i;
        // The cap keeps a sum above 255 from carrying into the next higher channel.
        out |= static_cast<quint32>(std::min(255, s[i] + ((static_cast<int>((px >> shift) & 0xFF) * inv + 128) >> 8))) << shift;
    }
    px = out;
}

// Every layer blended over every pixel it touches: area, shadow (exact erf), line.
QImage referenceRender(const std::vector<ODenseChart::Column>& cols, const QSize& px, const ODenseChart::Style& st) {
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const int w = std::min<int>(px.width(), static_cast<int>(cols.size())), hPx = px.height();
    QColor shadow = st.last;
    shadow.setAlphaF(0.5f * st.last.alphaF());
    // The lower bound on sigma keeps the erf arguments from dividing by zero.
    const double half = st.lineWidth / 2, sigma = std::max(0.01, st.shadowSigma), reach = 3 * sigma;
    for (int x = 0; x < w; ++x) {
        const auto& col = cols[static_cast<size_t>(x)];
        if (st.fill)
            for (int y = std::max(0, static_cast<int>(std::floor(col.top))); y < hPx; ++y) {
                QColor c = st.last;
                // The area fades with the row's place in the image, not its distance from the
                // line, from about 0.30 in the top row to 0.02 in the bottom one. This replaces
                // whatever alpha st.last has.
                c.setAlphaF(static_cast<float>(0.30 + (0.02 - 0.30) * (y + 0.5) / hPx));
                // Just the first row can be partly covered: a top of 50.25 gives row 50 a coverage
                // of 0.75, and the rows below are capped at 1.
                blend(img, x, y, c, std::min(1.0, (y + 1) - col.top));
            }
        const double s0 = col.top - half + st.shadowDy, s1 = col.bottom + half + st.shadowDy;
        for (int y = std::max(0, static_cast<int>(std::floor(s0 - reach)));
             y <= std::min(hPx - 1, static_cast<int>(std::ceil(s1 + reach))); ++y) {
            const double mid = y + 0.5;
            // This is a hard-edged band blurred by a Gaussian, taken at the pixel's centre: close
            // to 1 deep inside a band much wider than sigma, about 0.5 at its edges.
            blend(img, x, y, shadow, 0.5 * (std::erf((s1 - mid) / (sigma * M_SQRT2)) - std::erf((s0 - mid) / (sigma * M_SQRT2))));
        }
        const QColor c = gradientAt(st.colors, w > 1 ? static_cast<double>(x) / (w - 1) : 0.0);
        const double top = col.top - half, bottom = col.bottom + half;
        // The last row visited may lie past the line, where the overlap is zero or less and blend
        // does nothing: a line from 49 to 51 fills rows 49 and 50 and leaves row 51 alone.
        for (int y = std::max(0, static_cast<int>(std::floor(top))); y <= std::min(hPx - 1, static_cast<int>(std::ceil(bottom)));
             ++y)
            blend(img, x, y, c, std::min<double>(y + 1, bottom) - std::max<double>(y, top));
    }
    return img;
}

std::vector<double> series(const char* kind, size_t n) {
    // The fixed seed gives the noise the same values on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        if (std::string_view(kind) == "week")
            v[i] = 0.5 + 0.3 * std::sin(t / 90.0) + 0.15 * std::sin(t * 1.7);
        else if (std::string_view(kind) == "noise")
            v[i] = rng.generateDouble();
        else if (std::string_view(kind) == "flat")
            v[i] = i == n / 2 ? 1.0 : 0.5; // with one spike
        else
            v[i] = (i / 500) % 2 ? 1.4 : -0.2; // square wave clamped at both edges
    }
    return v;
}

} // namespace

TEST(DenseChart, ColumnsAreTheSamplesMinAndMaxPerColumnJoinedToTheirNeighbours) {
    struct Case {
        const char* kind;
        size_t n;
        QSizeF size;
    };
    for (const Case& c :
         {Case{"week", 10080, {800, 240}}, Case{"noise", 5000, {333.5, 120}}, Case{"flat", 10080, {400, 100}},
          Case{"square", 3000, {1600, 480}}, Case{"noise", 500, {800, 240}}}) { // fewer samples than columns: gaps
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.n));
        const auto values = series(c.kind, c.n);
        const auto got = ODenseChart::columns(values, c.size);
        const auto want = referenceColumns(values, c.size);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].top, want[i].top) << "column " << i;
            EXPECT_EQ(got[i].bottom, want[i].bottom) << "column " << i;
        }
    }
    // A single value or a zero width must give no columns. The reference is not asked, as it needs
    // two values and a width.
    EXPECT_TRUE(ODenseChart::columns({0.5}, {800, 240}).empty());
    EXPECT_TRUE(ODenseChart::columns(series("week", 100), {0, 240}).empty());
}

TEST(DenseChart, RasterMatchesThePerPixelBlendBitForBit) {
    const QList<QColor> brand{QColor(90, 120, 255), QColor(160, 90, 250), QColor(255, 80, 170)};
    struct Case {
        const char* kind;
        QSize px;
        double lineWidth;
        bool fill;
        QList<QColor> colors;
        double sigma, dy;
    };
    const Case cases[] = {
        {"week", {800, 240}, 2, true, brand, 2, 1},
        {"noise", {640, 200}, 2, true, brand, 2, 1},
        {"flat", {400, 100}, 2, false, brand, 2, 1},
        {"square", {800, 240}, 6, true, {QColor(255, 0, 0)}, 2, 1},
        {"week", {1600, 480}, 4, true, brand, 4, 2},                                      // a 2x display
        {"week", {800, 240}, 2, true, {QColor(0, 200, 0, 128), QColor(0, 0, 255)}, 2, 1}, // translucent line
        {"noise", {300, 80}, 0.5, true, brand, 0.3, 0},                                   // hairline, tight shadow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.px.width()) + " lw " + std::to_string(c.lineWidth));
        // Both rasters get the same columns, so a mismatch below comes from the drawing and not
        // from the column step.
        const auto cols = ODenseChart::columns(series(c.kind, 10080), QSizeF(c.px));
        ODenseChart::Style st;
        st.lineWidth = c.lineWidth;
        st.colors = c.colors;
        st.fill = c.fill;
        st.last = c.colors.back();
        st.shadowSigma = c.sigma;
        st.shadowDy = c.dy;
        const QImage got = ODenseChart::render(cols, c.px, st);
        const QImage want = referenceRender(cols, c.px, st);
        ASSERT_EQ(got.size(), want.size());
        int differing = 0;
        // The counter goes up on each mismatch, so all are counted while just the first five are
        // printed.
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y) && differing++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.pixel(x, y)
                                  << " != " << want.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}
