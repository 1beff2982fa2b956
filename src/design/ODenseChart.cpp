/*
 * Rasterises a series of values into a line chart with one vertical span per pixel column, so cost
 * per column stays the same however many samples fall in it. Samples are first reduced to top and
 * bottom heights for each column, then those spans are painted into a transparent premultiplied
 * image. Span heights are used directly as pixel rows, so both steps need the same height. Within
 * a column the area fill goes down first, then the shadow, then the line, each blended over the
 * last.
 */
#include "design/ODenseChart.h"

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

// Maps 1 to the top and 0 to the bottom with a 4% margin at each end: for h = 100, 1 gives 4 and 0
// gives 96. NaN is drawn as 0.
double yOf(double v, double h) {
    const double c = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return (1 - c) * h * 0.92 + 0.04 * h;
}

QColor gradientAt(const QList<QColor>& colors, double t) {
    if (colors.isEmpty()) return Qt::transparent;
    if (colors.size() == 1) return colors.front();
    const double pos = std::clamp(t, 0.0, 1.0) * static_cast<double>(colors.size() - 1);
    // Capping at size - 2 keeps i + 1 valid when t is 1, where f becomes 1 and yields the last
    // colour. With three colours, t = 0.75 gives pos 1.5, so halfway between the second and third.
    const auto i = std::min<qsizetype>(static_cast<qsizetype>(pos), colors.size() - 2);
    const double f = pos - static_cast<double>(i);
    const QColor a = colors[i], b = colors[i + 1];
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * f),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * f),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * f),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * f));
}

// A colour ready for blending: premultiplied 0...255 components.
struct Premul {
    int a = 0, r = 0, g = 0, b = 0;
    explicit Premul(const QColor& c) {
        const QRgb p = qPremultiply(c.rgba());
        a = qAlpha(p), r = qRed(p), g = qGreen(p), b = qBlue(p);
    }
};

// Blends colour c at coverage a (0...1) over a premultiplied pixel.
inline void blend(quint32& px, const Premul& c, double coverage) {
    if (coverage <= 0) return;
    // Full coverage maps to 256, not 255, so the shift by 8 returns the components unchanged.
    const int k = coverage >= 1 ? 256 : static_cast<int>(coverage * 256);
    const int sa = (c.a * k) >> 8, sr = (c.r * k) >> 8, sg = (c.g * k) >> 8, sb = (c.b * k) >> 8;
    const int inv = 255 - sa;
    auto ch = [&](int shift, int s) {
        return static_cast<quint32>(std::min(255, s + ((static_cast<int>((px >> shift) & 0xFF) * inv + 128) >> 8)));
    };
    px = (ch(24, sa) << 24) | (ch(16, sr) << 16) | (ch(8, sg) << 8) | ch(0, sb);
}

}  // namespace

std::vector<ODenseChart::Column> ODenseChart::columns(const std::vector<double>& values, const QSizeF& size) {
    const int w = static_cast<int>(std::ceil(size.width()));
    const size_t n = values.size();
    // Top above bottom in this reversed way marks a column that has received no sample.
    std::vector<Column> cols(static_cast<size_t>(std::max(0, w)), Column{1e18, -1e18});
    if (n < 2 || w <= 0) return {};
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) * size.width() / static_cast<double>(n - 1);
        // The last sample lands exactly on the width, so it is pulled into the final column: 5
        // samples over width 4 give x = 0 to 4, and the last two share column 3.
        const size_t c = std::min(static_cast<size_t>(std::max(0.0, x)), cols.size() - 1);
        const double y = yOf(values[i], size.height());
        cols[c].top = std::min(cols[c].top, y);
        cols[c].bottom = std::max(cols[c].bottom, y);
    }
    // Columns without a sample of their own take their neighbours' nearest values, then every
    // column reaches to its neighbours so the line has no gaps.
    double last = yOf(values.front(), size.height());
    for (auto& c : cols) {
        // An empty column becomes a flat span at the midpoint of the column to its left, which
        // carries on across longer gaps.
        if (c.top > c.bottom) c = {last, last};
        last = (c.top + c.bottom) / 2;
    }
    // Widening reads from the untouched cols, so one column's extension doesn't spread to the
    // next. Flat neighbours at 10 and 20 both reach to 15 and meet there.
    std::vector<Column> joined = cols;
    for (size_t c = 0; c < cols.size(); ++c) {
        if (c > 0) joined[c].top = std::min(joined[c].top, (cols[c - 1].top + cols[c].top) / 2),
                   joined[c].bottom = std::max(joined[c].bottom, (cols[c - 1].bottom + cols[c].bottom) / 2);
        if (c + 1 < cols.size()) joined[c].top = std::min(joined[c].top, (cols[c + 1].top + cols[c].top) / 2),
                                 joined[c].bottom = std::max(joined[c].bottom, (cols[c + 1].bottom + cols[c].bottom) / 2);
    }
    return joined;
}

QImage ODenseChart::render(const std::vector<Column>& cols, const QSize& px, const Style& st) {
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const int w = std::min<int>(px.width(), static_cast<int>(cols.size()));
    const int hPx = px.height();
    const double h = hPx;
    std::vector<Premul> areaRows;
    if (st.fill) {
        areaRows.reserve(static_cast<size_t>(hPx));
        for (int y = 0; y < hPx; ++y) {
            QColor c = st.last;
            // Opacity fades from about 0.30 at the image top to 0.02 at the bottom, by row rather
            // than by distance from the line, and replaces the alpha of st.last.
            c.setAlphaF(static_cast<float>(0.30 + (0.02 - 0.30) * (y + 0.5) / h));
            areaRows.emplace_back(c);
        }
    }
    QColor shadowColor = st.last;
    shadowColor.setAlphaF(0.5f * st.last.alphaF());
    const Premul shadow(shadowColor);
    const double half = st.lineWidth / 2;
    // The lower bound keeps the divisions by sigma below finite when no blur is asked for.
    const double sigma = std::max(0.01, st.shadowSigma);
    const double reach = 3 * sigma;
    for (int x = 0; x < w; ++x) {
        const Column& col = cols[static_cast<size_t>(x)];
        auto row = [&](int y) -> quint32& { return reinterpret_cast<quint32*>(img.scanLine(y))[x]; };
        if (st.fill)
            for (int y = std::max(0, static_cast<int>(std::floor(col.top))); y < hPx; ++y)
                blend(row(y), areaRows[static_cast<size_t>(y)], std::min(1.0, (y + 1) - col.top));
        // The shadow of the span [top - half, bottom + half], moved down, blurred vertically.
        const double s0 = col.top - half + st.shadowDy, s1 = col.bottom + half + st.shadowDy;
        for (int y = std::max(0, static_cast<int>(std::floor(s0 - reach))); y <= std::min(hPx - 1, static_cast<int>(std::ceil(s1 + reach))); ++y) {
            const double mid = y + 0.5;
            // The difference of two erf terms is a Gaussian blur of the span taken at the row's
            // centre; beyond three sigma it is close to zero, which is why the loop stops there.
            const double cover = 0.5 * (std::erf((s1 - mid) / (sigma * M_SQRT2)) - std::erf((s0 - mid) / (sigma * M_SQRT2)));
            blend(row(y), shadow, cover);
        }
        const Premul c(gradientAt(st.colors, w > 1 ? static_cast<double>(x) / (w - 1) : 0.0));
        const double top = col.top - half, bottom = col.bottom + half;
        // Coverage is the part of the row inside the span: 9.5 to 11.5 gives 0.5, 1 and 0.5 for
        // rows 9 to 11. Row 12 comes out negative and blend ignores it.
        for (int y = std::max(0, static_cast<int>(std::floor(top))); y <= std::min(hPx - 1, static_cast<int>(std::ceil(bottom))); ++y)
            blend(row(y), c, std::min<double>(y + 1, bottom) - std::max<double>(y, top));
    }
    return img;
}

}  // namespace ovra
