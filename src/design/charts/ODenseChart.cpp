#include "design/charts/ODenseChart.h"

#include <algorithm>
#include <cmath>

namespace ovra {

namespace {

double yOf(double v, double h) {
    const double c = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
    return (1 - c) * h * 0.92 + 0.04 * h;
}

QColor gradientAt(const QList<QColor>& colors, double t) {
    if (colors.isEmpty()) return Qt::transparent;
    if (colors.size() == 1) return colors.front();
    const double pos = std::clamp(t, 0.0, 1.0) * static_cast<double>(colors.size() - 1);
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

inline quint32 pack(int a, int r, int g, int b) {
    return (static_cast<quint32>(a) << 24) | (static_cast<quint32>(r) << 16) | (static_cast<quint32>(g) << 8) |
           static_cast<quint32>(b);
}

// Coverage 0...1 as the 0...256 weight the blend uses.
inline int weight(double coverage) { return coverage >= 1 ? 256 : static_cast<int>(coverage * 256); }

// Colour c at weight k over a transparent pixel.
inline quint32 scaled(const Premul& c, int k) { return pack((c.a * k) >> 8, (c.r * k) >> 8, (c.g * k) >> 8, (c.b * k) >> 8); }

// erf is exactly +-1 in double from |x| = 6 on; the shadow's inner rows need no call.
inline double saturatedErf(double x) { return x >= 6 ? 1.0 : x <= -6 ? -1.0 : std::erf(x); }

// Blends colour c at coverage a (0...1) over a premultiplied pixel.
inline void blend(quint32& px, const Premul& c, double coverage) {
    if (coverage <= 0) return;
    const int k = weight(coverage);
    const int sa = (c.a * k) >> 8, sr = (c.r * k) >> 8, sg = (c.g * k) >> 8, sb = (c.b * k) >> 8;
    const int inv = 255 - sa;
    auto ch = [&](int shift, int s) {
        return static_cast<quint32>(std::min(255, s + ((static_cast<int>((px >> shift) & 0xFF) * inv + 128) >> 8)));
    };
    px = (ch(24, sa) << 24) | (ch(16, sr) << 16) | (ch(8, sg) << 8) | ch(0, sb);
}

} // namespace

std::vector<ODenseChart::Column> ODenseChart::columns(const std::vector<double>& values, const QSizeF& size) {
    const int w = static_cast<int>(std::ceil(size.width()));
    const size_t n = values.size();
    if (n < 2 || w <= 0) return {};
    std::vector<Column> cols(static_cast<size_t>(w), Column{1e18, -1e18});
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) * size.width() / static_cast<double>(n - 1);
        const size_t c = std::min(static_cast<size_t>(std::max(0.0, x)), cols.size() - 1);
        const double y = yOf(values[i], size.height());
        cols[c].top = std::min(cols[c].top, y);
        cols[c].bottom = std::max(cols[c].bottom, y);
    }
    // Columns without a sample of their own take their neighbours' nearest values, then every
    // column reaches to its neighbours so the line has no gaps.
    double last = yOf(values.front(), size.height());
    for (auto& c : cols) {
        if (c.top > c.bottom) c = {last, last};
        last = (c.top + c.bottom) / 2;
    }
    Column before = cols.front();
    for (size_t c = 0; c < cols.size(); ++c) {
        const Column own = cols[c];
        Column& j = cols[c];
        if (c > 0)
            j.top = std::min(j.top, (before.top + own.top) / 2), j.bottom = std::max(j.bottom, (before.bottom + own.bottom) / 2);
        if (c + 1 < cols.size())
            j.top = std::min(j.top, (cols[c + 1].top + own.top) / 2),
            j.bottom = std::max(j.bottom, (cols[c + 1].bottom + own.bottom) / 2);
        before = own;
    }
    return cols;
}

QImage ODenseChart::render(const std::vector<Column>& cols, const QSize& px, const Style& st) {
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    if (img.isNull()) return img;
    const int w = std::min<int>(px.width(), static_cast<int>(cols.size()));
    const int hPx = px.height();
    const double h = hPx;
    // Every pixel of a column is written by that column alone, area first: the area lands on a
    // transparent pixel, which makes its blend a plain scaled copy of its colour.
    std::vector<Premul> areaRows;
    std::vector<quint32> areaFull;
    if (st.fill) {
        areaRows.reserve(static_cast<size_t>(hPx));
        areaFull.reserve(static_cast<size_t>(hPx));
        for (int y = 0; y < hPx; ++y) {
            QColor c = st.last;
            c.setAlphaF(static_cast<float>(0.30 + (0.02 - 0.30) * (y + 0.5) / h));
            areaRows.emplace_back(c);
            areaFull.push_back(scaled(areaRows.back(), 256));
        }
    }
    QColor shadowColor = st.last;
    shadowColor.setAlphaF(0.5f * st.last.alphaF());
    const Premul shadow(shadowColor);
    const double half = st.lineWidth / 2;
    const double sigma = std::max(0.01, st.shadowSigma);
    const double reach = 3 * sigma;
    const double spread = sigma * M_SQRT2;
    uchar* const bits = img.bits();
    const qsizetype stride = img.bytesPerLine();
    for (int x = 0; x < w; ++x) {
        const Column& col = cols[static_cast<size_t>(x)];
        auto row = [&](int y) -> quint32& { return reinterpret_cast<quint32*>(bits + y * stride)[x]; };
        const Premul c(gradientAt(st.colors, w > 1 ? static_cast<double>(x) / (w - 1) : 0.0));
        const double top = col.top - half, bottom = col.bottom + half;
        // Rows the line covers whole in an opaque colour end up that colour whatever lies
        // beneath, so area and shadow skip them: [solidFrom, solidTo).
        int solidFrom = 0, solidTo = 0;
        if (c.a == 255) {
            solidFrom = std::max(0, static_cast<int>(std::ceil(top)));
            solidTo = std::min(hPx, static_cast<int>(std::floor(bottom)));
        }
        auto skipSolid = [&](int y) { return y >= solidFrom && y < solidTo ? solidTo : y; };
        if (st.fill) {
            int y = skipSolid(std::max(0, static_cast<int>(std::floor(col.top))));
            if (y < hPx) {
                const double coverage = std::min(1.0, (y + 1) - col.top);
                if (coverage > 0) row(y) = scaled(areaRows[static_cast<size_t>(y)], weight(coverage));
            }
            for (y = skipSolid(y + 1); y < hPx; y = skipSolid(y + 1)) row(y) = areaFull[static_cast<size_t>(y)];
        }
        // The shadow of the span [top - half, bottom + half], moved down, blurred vertically.
        const double s0 = col.top - half + st.shadowDy, s1 = col.bottom + half + st.shadowDy;
        const int shadowTo = std::min(hPx - 1, static_cast<int>(std::ceil(s1 + reach)));
        for (int y = skipSolid(std::max(0, static_cast<int>(std::floor(s0 - reach)))); y <= shadowTo; y = skipSolid(y + 1)) {
            const double mid = y + 0.5;
            const double cover = 0.5 * (saturatedErf((s1 - mid) / spread) - saturatedErf((s0 - mid) / spread));
            blend(row(y), shadow, cover);
        }
        const int lineTo = std::min(hPx - 1, static_cast<int>(std::ceil(bottom)));
        const quint32 solid = scaled(c, 256);
        for (int y = std::max(0, static_cast<int>(std::floor(top))); y <= lineTo; ++y) {
            if (y >= solidFrom && y < solidTo)
                row(y) = solid;
            else
                blend(row(y), c, std::min<double>(y + 1, bottom) - std::max<double>(y, top));
        }
    }
    return img;
}

} // namespace ovra
