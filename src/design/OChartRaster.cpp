#include "design/OChartRaster.h"

#include "design/OPaint.h"
#include "design/OStrokeRaster.h"

#include <QBrush>
#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ovra {

namespace {

// Buffers kept between drawings, a set per thread: a chart is drawn again every second at the
// same size, and fresh memory for each drawing costs more in page faults than the drawing.
enum Slot { maskSlot, halfSlot, shadeSlot, layerSlot, slotCount };
struct Scratch {
    std::array<QImage, slotCount> images;
    std::vector<std::uint8_t> rows, padded;
};
thread_local Scratch scratch;

// Clears img with the C library's own fill (Qt's leaves the wide registers in use, see OPaint::afterQtPainting).
void clear(QImage& img) { std::memset(img.bits(), 0, static_cast<std::size_t>(img.sizeInBytes())); }

// The slot's image at this size and format; its pixels are left as they were.
QImage& reused(Slot slot, QSize size, QImage::Format format) {
    QImage& img = scratch.images[static_cast<std::size_t>(slot)];
    if (img.size() != size || img.format() != format) img = QImage(size, format);
    return img;
}


// x times a / 255 on all four channels of a premultiplied pixel at once, rounded.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t t = (x & 0xff00ffu) * a;
    t = ((t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return x | t;
}

// src over dst, both premultiplied.
inline std::uint32_t over(std::uint32_t src, std::uint32_t dst) { return src + byteMul(dst, 255u - (src >> 24)); }

// The mean of clamp(t, 0, 1) over a linear t has this antiderivative.
inline double rampIntegral(double t) { return t <= 0 ? 0.0 : t >= 1 ? t - 0.5 : 0.5 * t * t; }

// The share of pixel row [y, y + 1] that lies below a line running from ya to yb across a
// column: the mean over the column of how much of the row is below it.
inline double belowShare(double ya, double yb, double y) {
    const double t0 = y + 1 - ya, t1 = y + 1 - yb;
    if (std::abs(yb - ya) < 1e-9) return std::clamp(t0, 0.0, 1.0);
    return (rampIntegral(t0) - rampIntegral(t1)) / (yb - ya);
}

// The area's coverage per column: none above row `from`, `edge` values for rows [from, to),
// `full` from there on (a partly covered column at the ends is less than 255), and the row at
// the base cut by its share above it.
struct AreaColumns {
    std::vector<int> from, to, offset;
    std::vector<std::uint8_t> full, edge;
    std::vector<std::uint8_t> rowShare; // 255 for rows wholly above the base

    std::uint8_t at(int x, int y) const {
        const auto c = static_cast<std::size_t>(x);
        std::uint32_t v = y < from[c] ? 0u : y < to[c] ? edge[static_cast<std::size_t>(offset[c] + y - from[c])] : full[c];
        const std::uint32_t share = rowShare[static_cast<std::size_t>(y)];
        return static_cast<std::uint8_t>(share == 255 ? v : (v * share + 127) / 255);
    }
};

std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

AreaColumns areaColumns(const QPolygonF& line, double base, int w, int h) {
    struct Piece {
        int column;
        double dx, ya, yb;
    };
    std::vector<Piece> pieces;
    pieces.reserve(static_cast<std::size_t>(w) + static_cast<std::size_t>(line.size()));
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        QPointF a = line[i], b = line[i + 1];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        double sign = 1;
        if (a.x() > b.x()) std::swap(a, b), sign = -1;
        if (!(b.x() > a.x())) continue;
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        // Cut at every column's edge inside the layer.
        double x = std::max(a.x(), 0.0);
        const double end = std::min(b.x(), static_cast<double>(w));
        while (x < end) {
            const double c = std::floor(x);
            const double next = std::min(c + 1, end);
            if (!(next > x)) break;
            pieces.push_back(
                {static_cast<int>(c), sign * (next - x), a.y() + (x - a.x()) * slope, a.y() + (next - a.x()) * slope});
            x = next;
        }
    }
    if (!std::is_sorted(pieces.begin(), pieces.end(), [](const Piece& l, const Piece& r) { return l.column < r.column; }))
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& l, const Piece& r) { return l.column < r.column; });

    AreaColumns a;
    const auto wn = static_cast<std::size_t>(w);
    a.from.assign(wn, h), a.to.assign(wn, h), a.offset.assign(wn, 0), a.full.assign(wn, 0);
    a.rowShare.resize(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) a.rowShare[static_cast<std::size_t>(y)] = toByte(base - y);
    std::size_t i = 0;
    while (i < pieces.size()) {
        const int c = pieces[i].column;
        std::size_t j = i;
        double full = 0, top = 1e300, bottom = -1e300;
        for (; j < pieces.size() && pieces[j].column == c; ++j) {
            full += pieces[j].dx;
            top = std::min({top, pieces[j].ya, pieces[j].yb});
            bottom = std::max({bottom, pieces[j].ya, pieces[j].yb});
        }
        const auto cn = static_cast<std::size_t>(c);
        a.full[cn] = toByte(full);
        a.from[cn] = static_cast<int>(std::clamp(std::floor(top), 0.0, static_cast<double>(h)));
        a.to[cn] = static_cast<int>(std::clamp(std::ceil(bottom), static_cast<double>(a.from[cn]), static_cast<double>(h)));
        a.offset[cn] = static_cast<int>(a.edge.size());
        for (int y = a.from[cn]; y < a.to[cn]; ++y) {
            double cover = 0;
            for (std::size_t k = i; k < j; ++k) cover += pieces[k].dx * belowShare(pieces[k].ya, pieces[k].yb, y);
            a.edge.push_back(toByte(cover));
        }
        i = j;
    }
    return a;
}

// The kernel of three box passes of half-width r, as integer weights.
std::vector<std::uint32_t> threeBoxKernel(int r) {
    std::vector<std::uint32_t> k{1};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<std::uint32_t> next(k.size() + 2 * static_cast<std::size_t>(r), 0);
        for (std::size_t i = 0; i < k.size(); ++i)
            for (int d = 0; d <= 2 * r; ++d) next[i + static_cast<std::size_t>(d)] += k[i];
        k = std::move(next);
    }
    return k;
}

// One pass of the combined kernel k (weights summing to total) along `count` lines of `len`
// values: acc holds the weighted sums. Sums that fit 16 bits are taken in 16-bit lanes, eight
// or more to a processor instruction.
template <typename Acc>
void convolve(const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step,
              const std::vector<std::uint32_t>& k, std::uint32_t total, std::vector<Acc>& acc) {
    std::fill(acc.begin(), acc.begin() + static_cast<std::ptrdiff_t>(len), Acc(0));
    for (std::size_t t = 0; t < k.size(); ++t) {
        const auto wt = static_cast<Acc>(k[t]);
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(t) * step;
        Acc* a = acc.data();
        for (std::size_t x = 0; x < len; ++x) a[x] = static_cast<Acc>(a[x] + wt * s[x]);
    }
    if constexpr (sizeof(Acc) == 2) {
        // The rounded quotient as the high half of a 16-bit product.
        const auto mul = static_cast<std::uint16_t>(65535u / total);
        const auto half = static_cast<std::uint16_t>(total / 2);
        for (std::size_t x = 0; x < len; ++x)
            dst[x] =
                static_cast<std::uint8_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(acc[x] + half)) * mul) >> 16);
    } else {
        for (std::size_t x = 0; x < len; ++x)
            dst[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>((acc[x] + total / 2) / total, 255u));
    }
}

// The same blur as three box passes each way, as one pass of their combined kernel each way,
// row by row.
void blurAlphaKernel(QImage& img, double sigma) {
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
    if (r <= 0) return;
    const std::vector<std::uint32_t> k = threeBoxKernel(r);
    const auto reach = static_cast<std::size_t>(3 * r);
    std::uint32_t total = 0;
    for (std::uint32_t v : k) total += v;
    const bool narrow = total * 255u < 65536u;
    const auto w = static_cast<std::size_t>(img.width()), h = static_cast<std::size_t>(img.height());
    std::vector<std::uint16_t> acc16(narrow ? w : 0);
    std::vector<std::uint32_t> acc32(narrow ? 0 : w);
    const auto pass = [&](const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step) {
        if (narrow)
            convolve(src, dst, len, step, k, total, acc16);
        else
            convolve(src, dst, len, step, k, total, acc32);
    };
    // Along rows, each padded with zeros.
    std::vector<std::uint8_t>& padded = scratch.padded;
    padded.assign(w + 2 * reach, 0);
    for (std::size_t y = 0; y < h; ++y) {
        uchar* row = img.scanLine(static_cast<int>(y));
        std::copy(row, row + w, padded.begin() + static_cast<std::ptrdiff_t>(reach));
        pass(padded.data(), row, w, 1);
    }
    // Along columns, a whole row at a time, from a copy with zero rows above and below.
    const std::size_t stride = w;
    std::vector<std::uint8_t>& rows = scratch.rows;
    rows.assign((h + 2 * reach) * stride, 0);
    for (std::size_t y = 0; y < h; ++y)
        std::copy_n(img.constScanLine(static_cast<int>(y)), w, rows.begin() + static_cast<std::ptrdiff_t>((y + reach) * stride));
    for (std::size_t y = 0; y < h; ++y)
        pass(rows.data() + y * stride, img.scanLine(static_cast<int>(y)), w, static_cast<std::ptrdiff_t>(stride));
}

} // namespace

QPolygonF OChartRaster::flatten(const QPainterPath& path, const QTransform& toDevice) {
    const QList<QPolygonF> polygons = path.toSubpathPolygons(toDevice * QTransform::fromScale(2, 2));
    if (polygons.isEmpty()) return {};
    return QTransform::fromScale(0.5, 0.5).map(polygons.front());
}

std::vector<float> OChartRaster::areaCoverage(const QPolygonF& line, double base, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    OPaint::afterQtPainting();
    const AreaColumns a = areaColumns(line, base, w, h);
    std::vector<float> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = a.at(x, y) / 255.0f;
    return out;
}

QImage OChartRaster::shadowOf(const QImage& mask, double sigma, int dy) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8) return {};
    OPaint::afterQtPainting();
    sigma = std::clamp(sigma, 0.0, 200.0);
    if (sigma < 2) {
        // Narrow blurs at full size.
        QImage& out = reused(shadeSlot, mask.size(), QImage::Format_Alpha8);
        if (out.isNull()) return {};
        clear(out);
        for (int y = std::max(0, dy); y < mask.height() && y - dy < mask.height(); ++y)
            std::copy_n(mask.constScanLine(y - dy), mask.width(), out.scanLine(y));
        blurAlphaKernel(out, sigma);
        return out;
    }
    const int w = mask.width(), h = mask.height();
    const int hw = (w + 1) / 2, hh = (h + 1) / 2;
    QImage& half = reused(halfSlot, QSize(hw, hh), QImage::Format_Alpha8);
    if (half.isNull()) return {};
    // Each half-size pixel the mean of its four.
    for (int y = 0; y < hh; ++y) {
        const uchar* a = mask.constScanLine(2 * y);
        const uchar* b = 2 * y + 1 < h ? mask.constScanLine(2 * y + 1) : a;
        const std::uint32_t bw = 2 * y + 1 < h ? 1 : 0;
        uchar* out = half.scanLine(y);
        for (int x = 0; x < hw; ++x) {
            const int x1 = std::min(2 * x + 1, w - 1);
            const std::uint32_t rw = 2 * x + 1 < w ? 1 : 0;
            const std::uint32_t sum = a[2 * x] + rw * a[x1] + bw * (b[2 * x] + rw * b[x1]);
            out[x] = static_cast<uchar>((sum + 2) / 4);
        }
    }
    blurAlphaKernel(half, sigma / 2);
    // Back to full size: pixel 2i a quarter pixel before half-size pixel i, 2i + 1 a quarter
    // after; three quarters of the nearer and one of the other, each way.
    QImage& out = reused(shadeSlot, QSize(w, h), QImage::Format_Alpha8);
    if (out.isNull()) return {};
    const auto wn = static_cast<std::size_t>(w);
    std::vector<std::uint16_t> upper(wn), lower(wn);
    const auto widen = [&](int sy, std::vector<std::uint16_t>& into) {
        const uchar* src = half.constScanLine(std::clamp(sy, 0, hh - 1));
        // The edges repeat; between them each half-size pixel gives two.
        into[0] = static_cast<std::uint16_t>(4 * src[0]);
        for (int i = 0; 2 * i + 1 < w; ++i) {
            const int next = std::min(i + 1, hw - 1);
            into[static_cast<std::size_t>(2 * i + 1)] = static_cast<std::uint16_t>(3 * src[i] + src[next]);
            if (2 * i + 2 < w) into[static_cast<std::size_t>(2 * i + 2)] = static_cast<std::uint16_t>(3 * src[next] + src[i]);
        }
    };
    int upperRow = -2, lowerRow = -2;
    for (int y = 0; y < h; ++y) {
        uchar* line = out.scanLine(y);
        const int from = y - dy; // the row of the unmoved shadow shown here
        if (from < 0 || from >= 2 * hh) {
            std::fill(line, line + w, uchar(0));
            continue;
        }
        const int sy = from >> 1;
        const int ny = std::clamp((from & 1) ? sy + 1 : sy - 1, 0, hh - 1);
        if (upperRow != sy) {
            if (lowerRow == sy)
                std::swap(upper, lower), std::swap(upperRow, lowerRow);
            else
                widen(sy, upper), upperRow = sy;
        }
        if (lowerRow != ny) widen(ny, lower), lowerRow = ny;
        for (std::size_t x = 0; x < wn; ++x) line[x] = static_cast<uchar>((3u * upper[x] + lower[x] + 8u) >> 4);
    }
    return out;
}

QImage OChartRaster::render(const QSize& size, const QPolygonF& line, double base, const Style& style, qreal dpr) {
    QImage& out = reused(layerSlot, size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    clear(out);
    compose(out, QPoint(0, 0), size, line, base, style);
    out.setDevicePixelRatio(dpr);
    return out;
}

bool OChartRaster::renderOnto(QImage& target, const QPoint& at, const QSize& size, const QPolygonF& line, double base,
                              const Style& style) {
    if (target.format() != QImage::Format_ARGB32_Premultiplied || target.isNull() || size.isEmpty()) return false;
    compose(target, at, size, line, base, style);
    return true;
}

void OChartRaster::compose(QImage& target, const QPoint& at, const QSize& size, const QPolygonF& line, double base,
                           const Style& style) {
    OPaint::afterQtPainting();
    const int w = size.width(), h = size.height();
    QImage& mask = reused(maskSlot, size, QImage::Format_Alpha8);
    if (mask.isNull()) return;
    clear(mask);
    if (!style.lineColumns.empty()) OStrokeRaster::stroke(mask, line, style.lineWidth);
    const bool area = static_cast<int>(style.areaRows.size()) >= h;
    const AreaColumns cover = area ? areaColumns(line, base, w, h) : AreaColumns{};
    const bool shadow = qAlpha(style.shadow) > 0 && !style.lineColumns.empty();
    const QImage shade = shadow ? shadowOf(mask, style.shadowSigma, style.shadowDy) : QImage();
    // The shadow's colour at each coverage, premultiplied.
    std::array<std::uint32_t, 256> tint{};
    if (shadow) {
        const std::uint32_t ca = static_cast<std::uint32_t>(qAlpha(style.shadow));
        for (std::uint32_t v = 0; v < 256; ++v) {
            const std::uint32_t a = (ca * v + 127) / 255;
            const auto ch = [&](int c) { return static_cast<int>((static_cast<std::uint32_t>(c) * a + 127) / 255); };
            tint[v] = qRgba(ch(qRed(style.shadow)), ch(qGreen(style.shadow)), ch(qBlue(style.shadow)), static_cast<int>(a));
        }
    }
    // Each column composed only where the line or its shadow may reach; above that it stays
    // clear, below it holds the area alone.
    std::vector<int> top(static_cast<std::size_t>(w), h), bottom(static_cast<std::size_t>(w), 0);
    const double lineReach = style.lineWidth / 2 + 1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QPointF a = line[i], b = line[std::min(i + 1, line.size() - 1)];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()) - lineReach)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x(), b.x()) + lineReach)));
        const int y0 = static_cast<int>(std::clamp(std::floor(std::min(a.y(), b.y()) - lineReach), 0.0, static_cast<double>(h)));
        const int y1 = static_cast<int>(std::clamp(std::ceil(std::max(a.y(), b.y()) + lineReach), 0.0, static_cast<double>(h)));
        for (int x = x0; x <= x1; ++x) {
            top[static_cast<std::size_t>(x)] = std::min(top[static_cast<std::size_t>(x)], y0);
            bottom[static_cast<std::size_t>(x)] = std::max(bottom[static_cast<std::size_t>(x)], y1);
        }
    }
    if (shadow) {
        // The blur spreads the line's rows by its reach each way (twice the reach of its
        // half-size kernel and a pixel of the scaling), and moves them down.
        const double sigma = style.shadowSigma >= 2 ? style.shadowSigma / 2 : style.shadowSigma;
        const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
        const int spread = style.shadowSigma >= 2 ? 6 * r + 3 : 3 * r + 1;
        std::vector<int> lineTop = top, lineBottom = bottom;
        for (int x = 0; x < w; ++x) {
            int t = h, b = 0;
            for (int k = std::max(0, x - spread); k <= std::min(w - 1, x + spread); ++k)
                t = std::min(t, lineTop[static_cast<std::size_t>(k)]), b = std::max(b, lineBottom[static_cast<std::size_t>(k)]);
            if (t >= b) continue;
            top[static_cast<std::size_t>(x)] =
                std::max(0, std::min(top[static_cast<std::size_t>(x)], t - spread + style.shadowDy));
            bottom[static_cast<std::size_t>(x)] =
                std::min(h, std::max(bottom[static_cast<std::size_t>(x)], b + spread + style.shadowDy));
        }
    }
    const std::size_t lastColumn = style.lineColumns.empty() ? 0 : style.lineColumns.size() - 1;
    // The layer's pixels land at `at` in the target, over what it holds (a cleared layer holds
    // nothing: each pixel is then the layer's own); those outside it are left out.
    const qsizetype stride = target.bytesPerLine() / 4;
    auto* const bits = reinterpret_cast<std::uint32_t*>(target.bits()) + at.y() * stride + at.x();
    const int yLo = std::max(0, -at.y()), yHi = std::min(h, target.height() - at.y());
    const int xLo = std::max(0, -at.x()), xHi = std::min(w, target.width() - at.x());
    const uchar* const maskBits = mask.constBits();
    const qsizetype maskStride = mask.bytesPerLine();
    const uchar* const shadeBits = shadow ? shade.constBits() : nullptr;
    const qsizetype shadeStride = shadow ? shade.bytesPerLine() : 0;
    // Rows from here on are cut by the base.
    int baseRow = h;
    if (area)
        while (baseRow > 0 && cover.rowShare[static_cast<std::size_t>(baseRow - 1)] != 255) --baseRow;
    const std::uint32_t* rows = area ? style.areaRows.data() : nullptr;
    const auto put = [](std::uint32_t& d, std::uint32_t c) { d = d == 0 ? c : over(c, d); };
    for (int x = xLo; x < xHi; ++x) {
        const auto xn = static_cast<std::size_t>(x);
        std::uint32_t* o = bits + x;
        const std::uint32_t lineColour = style.lineColumns.empty() ? 0u : style.lineColumns[std::min(xn, lastColumn)];
        const bool opaqueLine = (lineColour >> 24) == 255;
        int areaFrom = h, areaTo = h, full = 0;
        const std::uint8_t* edge = nullptr;
        if (area)
            areaFrom = cover.from[xn], areaTo = cover.to[xn], full = cover.full[xn], edge = cover.edge.data() + cover.offset[xn];
        const auto areaAt = [&](int y) -> std::uint32_t {
            std::uint32_t k = y < areaFrom ? 0u : y < areaTo ? edge[y - areaFrom] : static_cast<std::uint32_t>(full);
            if (y >= baseRow) k = (k * cover.rowShare[static_cast<std::size_t>(y)] + 127) / 255;
            if (!k) return 0u;
            return k == 255 ? rows[y] : byteMul(rows[y], k);
        };
        int from = top[xn], to = bottom[xn];
        if (area) from = std::min(from, areaFrom), to = std::max(to, areaTo);
        if (from > to) from = to;
        from = std::clamp(from, yLo, yHi), to = std::clamp(to, yLo, yHi);
        const uchar* m = maskBits + x;
        const uchar* sh = shadeBits ? shadeBits + x : nullptr;
        for (int y = from; y < to; ++y) {
            std::uint32_t c = area ? areaAt(y) : 0u;
            if (sh) {
                const uchar v = sh[y * shadeStride];
                if (v) c = c ? over(tint[v], c) : tint[v];
            }
            const uchar k = m[y * maskStride];
            if (k) c = k == 255 && opaqueLine ? lineColour : over(byteMul(lineColour, k), c);
            put(o[y * stride], c);
        }
        if (!area) continue;
        const int rowEnd = std::min(baseRow, yHi);
        if (full == 255)
            for (int y = to; y < rowEnd; ++y) put(o[y * stride], rows[y]);
        else
            for (int y = to; y < rowEnd; ++y) put(o[y * stride], areaAt(y));
        for (int y = std::max(to, baseRow); y < yHi; ++y) put(o[y * stride], areaAt(y));
    }
}

} // namespace ovra
