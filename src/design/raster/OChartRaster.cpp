#include "design/raster/OChartRaster.h"

#include "design/paint/OPaint.h"
#include "design/paint/WideVectors.h"
#include "design/raster/KeptAlpha8.h"
#include "design/raster/OChartRasterArea.h"
#include "design/raster/OChartRasterPixels.h"
#include "design/raster/OStrokeRaster.h"
#include "design/raster/PremultipliedPixel.h"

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
enum Slot { layerSlot, slotCount };
struct Scratch {
    std::array<QImage, slotCount> images;
    KeptAlpha8 mask; // the line's coverage: never leaves a drawing
    std::vector<std::uint8_t> areaRow, edgeValue, noShade;
    std::vector<std::uint32_t> lineRow;
    std::vector<std::int32_t> from, to, edgeStart, edgeColumn, edgeCounts;
    std::vector<int> top, bottom, lineTop, lineBottom;
    OChartRasterArea area;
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

using chartPixels::wholeBelow;
using premultiplied::byteMul;
using premultiplied::over;
#if defined(__SSE2__)
using chartPixels::byteMul4;
using chartPixels::over4;
using chartPixels::spread;
#endif
#if OVRA_WIDE_VECTORS
using chartPixels::byteMul8;
using chartPixels::over8;
using chartPixels::spread8;
#endif

// The premultiplied colour of a shadow of colour c (not premultiplied) at each coverage, kept
// for the next drawing in the same colour.
const std::array<std::uint32_t, 256>& tintOf(QRgb c) {
    thread_local std::array<std::uint32_t, 256> tint{};
    thread_local QRgb of = 0;
    if (of == c && c != 0) return tint;
    const std::uint32_t ca = static_cast<std::uint32_t>(qAlpha(c));
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t a = (ca * v + 127) / 255;
        const auto ch = [&](int x) { return static_cast<int>((static_cast<std::uint32_t>(x) * a + 127) / 255); };
        tint[v] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), static_cast<int>(a));
    }
    of = c;
    return tint;
}

#if OVRA_WIDE_VECTORS
// One row of the composition, as the loop over it below reads it.
struct ComposedRow {
    std::uint32_t* out;                      // the target's row, at the layer's column 0
    const std::uint8_t *area, *line, *shade; // the coverages
    const std::int32_t *from, *to;           // the rows each column takes the line and shadow in
    const std::uint32_t* lineColour;
    std::uint32_t shadow;   // the shadow's colour, opaque
    std::uint32_t shadowA;  // and its alpha
    std::uint32_t colour;   // the area's colour in this row
    std::uint32_t first;    // the target's first pixel of the row
    std::uint32_t fullOver; // the area's whole colour over that
    int y;
};

// The area's coverage along row y, columns [x, end), as the composition's loop of sixteen
// columns at a time takes it, thirty-two at a time; the columns short of a last whole group
// done again with the last thirty-two. Returns the first column not done: x where fewer than
// thirty-two are given.
OVRA_WIDE_TARGET int areaRowWide(const std::int32_t* to, const std::uint8_t* full, std::uint8_t* out, int y, int x, int end) {
    if (end - x < 32) return x;
    const __m256i row = _mm256_set1_epi32(y), one = _mm256_set1_epi32(1);
    // The bytes of the four packed groups of eight back in column order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    for (;; x += 32) {
        x = std::min(x, end - 32);
        __m256i below[4];
        for (int g = 0; g < 4; ++g)
            below[g] = _mm256_cmpgt_epi32(
                row, _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(to + x + 8 * g)), one));
        const __m256i in = _mm256_permutevar8x32_epi32(
            _mm256_packs_epi16(_mm256_packs_epi32(below[0], below[1]), _mm256_packs_epi32(below[2], below[3])), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_and_si256(in, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(full + x))));
        if (x + 32 == end) return end;
    }
}

// (n + 127) / 255 in each 16-bit lane, for n up to 255 * 255.
OVRA_WIDE_TARGET inline __m256i shareOf255(__m256i n) {
    return _mm256_srli_epi16(_mm256_mulhi_epu16(_mm256_add_epi16(n, _mm256_set1_epi16(127)), _mm256_set1_epi16(-32639)), 7);
}

// The shadow's colour at eight coverages (one in the low byte of each lane) as tintOf gives
// it: its alpha through the coverage, then each channel through that alpha, rounded alike.
OVRA_WIDE_TARGET inline __m256i tint8(__m256i opaque, __m256i alpha, __m256i v) {
    const __m256i a = _mm256_and_si256(shareOf255(_mm256_mullo_epi16(v, alpha)), _mm256_set1_epi32(0xffff));
    const __m256i a2 = _mm256_or_si256(a, _mm256_slli_epi32(a, 16));
    const __m256i br = shareOf255(_mm256_mullo_epi16(_mm256_and_si256(opaque, _mm256_set1_epi32(0x00ff00ff)), a2));
    const __m256i ga = shareOf255(_mm256_mullo_epi16(_mm256_srli_epi16(opaque, 8), a2));
    return _mm256_or_si256(br, _mm256_slli_epi16(ga, 8));
}

// The composition loop below, eight columns at a time from x while eight are left: the same
// steps on each pixel. Returns the first column not done.
OVRA_WIDE_TARGET int composeEight(const ComposedRow& r, int x, int end) {
    const __m256i zero = _mm256_setzero_si256(), row = _mm256_set1_epi32(r.y);
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(r.colour));
    const __m256i first = _mm256_set1_epi32(static_cast<int>(r.first));
    const __m256i fullOver = _mm256_set1_epi32(static_cast<int>(r.fullOver));
    const __m256i shadow = _mm256_set1_epi32(static_cast<int>(r.shadow));
    const __m256i shadowA = _mm256_set1_epi32(static_cast<int>(r.shadowA));
    // Held here: the stores below are of a type that may alias anything, r's fields included.
    std::uint32_t* const out = r.out;
    const std::uint8_t *const area = r.area, *const line = r.line, *const shade = r.shade;
    const std::int32_t *const fromAt = r.from, *const toAt = r.to;
    const std::uint32_t* const lineColour = r.lineColour;
    for (; x + 8 <= end; x += 8) {
        std::uint64_t k8, m8, s8;
        std::memcpy(&k8, area + x, 8), std::memcpy(&m8, line + x, 8), std::memcpy(&s8, shade + x, 8);
        if ((k8 | m8 | s8) == 0) continue;
        __m256i c = zero;
        if (k8 == ~std::uint64_t{0})
            c = colour;
        else if (k8)
            c = byteMul8(colour, spread8(k8));
        __m256i in = zero;
        if (m8 | s8)
            in = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(fromAt + x)), row),
                                     _mm256_cmpgt_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(toAt + x)), row));
        const bool any = !_mm256_testz_si256(in, in);
        if (any) {
            if (s8) {
                const __m256i v = _mm256_and_si256(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(s8))), in);
                const __m256i t = tint8(shadow, shadowA, v);
                c = k8 ? over8(t, c) : t;
            }
            if (m8)
                c = over8(byteMul8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lineColour + x)),
                                   _mm256_and_si256(spread8(m8), in)),
                          c);
        }
        auto* const dst = reinterpret_cast<__m256i*>(out + x);
        const __m256i under = _mm256_loadu_si256(dst);
        if (_mm256_testz_si256(under, under))
            _mm256_storeu_si256(dst, c);
        else if (k8 == ~std::uint64_t{0} && !any && _mm256_movemask_epi8(_mm256_cmpeq_epi32(under, first)) == -1)
            _mm256_storeu_si256(dst, fullOver);
        else
            _mm256_storeu_si256(dst, over8(c, under));
    }
    return x;
}
#endif

} // namespace

QPolygonF OChartRaster::flatten(const QPainterPath& path, const QTransform& toDevice) {
    const QList<QPolygonF> polygons = path.toSubpathPolygons(toDevice * QTransform::fromScale(2, 2));
    if (polygons.isEmpty()) return {};
    return QTransform::fromScale(0.5, 0.5).map(polygons.front());
}

std::vector<float> OChartRaster::areaCoverage(const QPolygonF& line, double base, int w, int h) {
    if (w <= 0 || h <= 0) return {};
    OPaint::afterQtPainting();
    OChartRasterArea& a = scratch.area;
    OChartRasterArea::cover(a, line, base, w, h);
    std::vector<float> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = a.at(x, y) / 255.0f;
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
    [[maybe_unused]] const bool wide = wideVectors::inUse();
    const int w = size.width(), h = size.height();
    QImage& mask = scratch.mask.at(size);
    if (mask.isNull()) return;
    clear(mask);
    if (!style.lineColumns.empty()) OStrokeRaster::stroke(mask, line, style.lineWidth);
    const bool area = static_cast<int>(style.areaRows.size()) >= h;
    OChartRasterArea& cover = scratch.area;
    if (area) OChartRasterArea::cover(cover, line, base, w, h);
    const bool shadow = qAlpha(style.shadow) > 0 && !style.lineColumns.empty();
    const QImage shade = shadow ? shadowOf(mask, style.shadowSigma, style.shadowDy) : QImage();
    // The shadow's colour at each coverage, premultiplied.
    static const std::array<std::uint32_t, 256> noTint{};
    const std::array<std::uint32_t, 256>& tint = shadow ? tintOf(style.shadow) : noTint;
    // Each column composed only where the line or its shadow may reach; above that it stays
    // clear, below it holds the area alone.
    std::vector<int>& top = scratch.top;
    std::vector<int>& bottom = scratch.bottom;
    top.assign(static_cast<std::size_t>(w), h), bottom.assign(static_cast<std::size_t>(w), 0);
    // With a shadow, also the rows of the line near each column: within the shadow's spread
    // either way.
    int shadowSpread = 0;
    std::vector<int>& lineTop = scratch.lineTop;
    std::vector<int>& lineBottom = scratch.lineBottom;
    if (shadow) {
        // The blur spreads the line's rows by its reach each way (twice the reach of its
        // half-size kernel and a pixel of the scaling), and moves them down.
        const double sigma = style.shadowSigma >= 2 ? style.shadowSigma / 2 : style.shadowSigma;
        const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
        shadowSpread = style.shadowSigma >= 2 ? 6 * r + 3 : 3 * r + 1;
        lineTop.assign(static_cast<std::size_t>(w), h), lineBottom.assign(static_cast<std::size_t>(w), 0);
    }
    const int reach = std::clamp(shadowSpread, 0, w);
    int *const topAt = top.data(), *const bottomAt = bottom.data();
    int *const lineTopAt = lineTop.data(), *const lineBottomAt = lineBottom.data();
    const double lineReach = style.lineWidth / 2 + 1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QPointF a = line[i], b = line[std::min(i + 1, line.size() - 1)];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) continue;
        const int x0 = std::max(0, static_cast<int>(wholeBelow(std::min(a.x(), b.x()) - lineReach)));
        const int x1 = std::min(w - 1, static_cast<int>(-wholeBelow(-(std::max(a.x(), b.x()) + lineReach))));
        if (x0 > x1) continue;
        const int y0 = static_cast<int>(std::clamp(wholeBelow(std::min(a.y(), b.y()) - lineReach), 0.0, static_cast<double>(h)));
        const int y1 =
            static_cast<int>(std::clamp(-wholeBelow(-(std::max(a.y(), b.y()) + lineReach)), 0.0, static_cast<double>(h)));
        for (int x = x0; x <= x1; ++x) topAt[x] = std::min(topAt[x], y0), bottomAt[x] = std::max(bottomAt[x], y1);
        if (!shadow) continue;
        // The least top and greatest bottom of the line's rows over the columns within
        // the shadow's spread of each.
        for (int x = std::max(0, x0 - reach), end = std::min(w - 1, x1 + reach); x <= end; ++x)
            lineTopAt[x] = std::min(lineTopAt[x], y0), lineBottomAt[x] = std::max(lineBottomAt[x], y1);
    }
    if (shadow) {
        for (std::size_t x = 0; x < top.size(); ++x) {
            // Without a branch: where no line is near, the column keeps its own rows.
            const int t = lineTop[x], b = lineBottom[x];
            const bool near = t < b;
            const int nearTop = std::max(0, std::min(top[x], t - shadowSpread + style.shadowDy));
            const int nearBottom = std::min(h, std::max(bottom[x], b + shadowSpread + style.shadowDy));
            top[x] = near ? nearTop : top[x];
            bottom[x] = near ? nearBottom : bottom[x];
        }
    }
    // The line's colour at each column.
    std::vector<std::uint32_t>& lineRow = scratch.lineRow;
    if (style.lineColumns.empty()) {
        lineRow.assign(static_cast<std::size_t>(w), 0u);
    } else {
        lineRow.resize(static_cast<std::size_t>(w));
        const std::size_t given = std::min(lineRow.size(), style.lineColumns.size());
        std::copy_n(style.lineColumns.begin(), given, lineRow.begin());
        std::fill(lineRow.begin() + static_cast<std::ptrdiff_t>(given), lineRow.end(), style.lineColumns.back());
    }
    // The layer's pixels land at `at` in the target, over what it holds (a cleared layer holds
    // nothing: each pixel is then the layer's own); those outside it are left out.
    const qsizetype stride = target.bytesPerLine() / 4;
    auto* const bits = reinterpret_cast<std::uint32_t*>(target.bits()) + at.y() * stride + at.x();
    const int yLo = std::max(0, -at.y()), yHi = std::min(h, target.height() - at.y());
    const int xLo = std::max(0, -at.x()), xHi = std::min(w, target.width() - at.x());
    if (xLo >= xHi || yLo >= yHi) return;
    // Each column takes the line and its shadow only in rows [from, to): above that it stays
    // clear (the area has no coverage there either), below it holds the area alone.
    std::vector<std::int32_t>& from = scratch.from;
    std::vector<std::int32_t>& to = scratch.to;
    from.resize(static_cast<std::size_t>(w)), to.resize(static_cast<std::size_t>(w));
    for (std::size_t x = 0; x < from.size(); ++x) {
        int f = top[x], t = bottom[x];
        if (area) f = std::min(f, cover.from[x]), t = std::max(t, cover.to[x]);
        from[x] = std::min(f, t), to[x] = t;
    }
    int firstRow = h;
    for (int x = xLo; x < xHi; ++x) firstRow = std::min(firstRow, from[static_cast<std::size_t>(x)]);
    // The area's coverage row by row: each column's full share below its edge rows, and the
    // edge rows' values (few) put in place, listed by row.
    std::vector<std::int32_t>& edgeStart = scratch.edgeStart;
    std::vector<std::int32_t>& edgeColumn = scratch.edgeColumn;
    std::vector<std::uint8_t>& edgeValue = scratch.edgeValue;
    // Rows from here on are cut by the base.
    int baseRow = h;
    if (area) {
        while (baseRow > 0 && cover.rowShare[static_cast<std::size_t>(baseRow - 1)] != 255) --baseRow;
        edgeStart.assign(static_cast<std::size_t>(h) + 1, 0);
        // A column's edge rows [from, to) counted in where they begin and out past where they
        // end (row h + 1 at most), in four tallies, a column in each by turns: neighbouring
        // columns mostly begin and end in the same rows, and each count waits for the last
        // one of its tally.
        std::vector<std::int32_t>& counts = scratch.edgeCounts;
        const std::size_t rows = static_cast<std::size_t>(h) + 2;
        counts.assign(4 * rows, 0);
        edgeColumn.resize(cover.edge.size()), edgeValue.resize(cover.edge.size());
        // Through plain pointers: the stores below may not move the vectors' own, but the
        // compiler cannot know that and would read each of them again at every entry.
        std::int32_t* const start = edgeStart.data();
        std::int32_t* const columnAt = edgeColumn.data();
        std::uint8_t* const valueAt = edgeValue.data();
        const int *const edgeFrom = cover.from.data(), *const edgeTo = cover.to.data(), *const offset = cover.offset.data();
        const std::uint8_t* const edge = cover.edge.data();
        std::int32_t* const tally = counts.data();
        for (int x = 0; x < w; ++x) {
            std::int32_t* const of = tally + static_cast<std::size_t>(x & 3) * rows;
            ++of[edgeFrom[x] + 1], --of[edgeTo[x] + 1];
        }
        // Summed down the rows, the edge rows each row holds; then the rows' starts.
        for (int y = 0, held = 0; y < h; ++y) {
            const auto n = static_cast<std::size_t>(y) + 1;
            held += tally[n] + tally[rows + n] + tally[2 * rows + n] + tally[3 * rows + n];
            start[y + 1] = start[y] + held;
        }
        // Each row's entries in column order, its start counted up as they are placed, then
        // taken back a row.
        for (int x = 0; x < w; ++x) {
            const int shift = offset[x] - edgeFrom[x];
            for (int y = edgeFrom[x]; y < edgeTo[x]; ++y) {
                const std::int32_t e = start[y]++;
                columnAt[e] = x, valueAt[e] = edge[shift + y];
            }
        }
        for (int y = h; y > 0; --y) start[y] = start[y - 1];
        start[0] = 0;
    }
    std::vector<std::uint8_t>& areaRowBuffer = scratch.areaRow;
    areaRowBuffer.assign(static_cast<std::size_t>(w), 0);
    std::uint8_t* const areaRow = areaRowBuffer.data();
    const std::int32_t* const fromAt = from.data();
    const std::int32_t* const toAt = to.data();
    const int* const areaToAt = area ? cover.to.data() : nullptr;
    const std::uint8_t* const areaFullAt = area ? cover.full.data() : nullptr;
    const std::uint32_t* const lineAt = lineRow.data();
    const std::int32_t* const edgeStartAt = edgeStart.data();
    const std::int32_t* const edgeColumnAt = edgeColumn.data();
    const std::uint8_t* const edgeValueAt = edgeValue.data();
    // Without a shadow each row reads a row of zeros: no test for it at every pixel.
    std::vector<std::uint8_t>& noShade = scratch.noShade;
    if (!shadow) noShade.assign(static_cast<std::size_t>(w), 0);
    // One pixel: the area, then where the column takes them the shadow and the line over it,
    // all over the target.
    const auto pixel = [&](std::uint32_t& d, int x, int y, std::uint32_t colour, const uchar* m, const uchar* sh) {
        const auto xn = static_cast<std::size_t>(x);
        std::uint32_t c = byteMul(colour, areaRow[xn]);
        if (y >= fromAt[xn] && y < toAt[xn]) {
            c = over(tint[sh[xn]], c);
            c = over(byteMul(lineAt[xn], m[xn]), c);
        }
        d = over(c, d);
    };
    [[maybe_unused]] const std::uint32_t shadowOpaque = style.shadow | 0xff000000u;
    [[maybe_unused]] const auto shadowAlpha = static_cast<std::uint32_t>(qAlpha(style.shadow));
    for (int y = std::max(yLo, firstRow); y < yHi; ++y) {
        const auto yn = static_cast<std::size_t>(y);
        std::uint32_t* const o = bits + y * stride;
        const std::uint32_t colour = area ? style.areaRows[yn] : 0u;
        const uchar* const m = mask.constScanLine(y);
        const uchar* const sh = shadow ? shade.constScanLine(y) : noShade.data();
        if (area) {
            // The area's coverage along the row.
            int x = xLo;
#if OVRA_WIDE_VECTORS
            if (wide) x = areaRowWide(areaToAt, areaFullAt, areaRow, y, xLo, xHi);
#endif
#if defined(__SSE2__)
            // Sixteen columns at a time: each full share where the row is at or below the
            // column's edge rows, none above.
            const __m128i row = _mm_set1_epi32(y);
            const auto sixteen = [&](int at) {
                const auto below = [&](int from) {
                    return _mm_cmpgt_epi32(row, _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(areaToAt + from)),
                                                              _mm_set1_epi32(1)));
                };
                const __m128i in =
                    _mm_packs_epi16(_mm_packs_epi32(below(at), below(at + 4)), _mm_packs_epi32(below(at + 8), below(at + 12)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(areaRow + at),
                                 _mm_and_si128(in, _mm_loadu_si128(reinterpret_cast<const __m128i*>(areaFullAt + at))));
            };
            for (; x + 16 <= xHi; x += 16) sixteen(x);
            // The rest as the last sixteen of the row, again over some done already (the same
            // values).
            if (x < xHi && xHi - xLo >= 16) sixteen(xHi - 16), x = xHi;
#endif
            for (; x < xHi; ++x) areaRow[x] = y >= areaToAt[x] ? areaFullAt[x] : std::uint8_t(0);
            for (std::int32_t e = edgeStartAt[y]; e < edgeStartAt[y + 1]; ++e) areaRow[edgeColumnAt[e]] = edgeValueAt[e];
            if (y >= baseRow) {
                const std::uint32_t share = cover.rowShare[yn];
                for (int x = xLo; x < xHi; ++x) areaRow[x] = static_cast<std::uint8_t>((areaRow[x] * share + 127) / 255);
            }
        }
        int x = xLo;
#if OVRA_WIDE_VECTORS
        if (wide)
            x = composeEight(
                {o, areaRow, m, sh, fromAt, toAt, lineAt, shadowOpaque, shadowAlpha, colour, o[xLo], over(colour, o[xLo]), y}, x,
                xHi);
#endif
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128(), row = _mm_set1_epi32(y);
        const __m128i colour4 = _mm_set1_epi32(static_cast<int>(colour));
        // A row of one colour beneath (a surface drawn first) takes the whole area's colour
        // over it once: the same value for every such pixel.
        const __m128i first4 = _mm_set1_epi32(static_cast<int>(o[xLo]));
        const __m128i fullOver4 = _mm_set1_epi32(static_cast<int>(over(colour, o[xLo])));
        const auto bytes4 = [](const uchar* at) {
            std::uint32_t v;
            std::memcpy(&v, at, 4);
            return v;
        };
        for (; x + 4 <= xHi; x += 4) {
            const std::uint32_t k4 = bytes4(areaRow + x), m4 = bytes4(m + x), s4 = bytes4(sh + x);
            if ((k4 | m4 | s4) == 0) continue; // nothing over the target here
            // The area's colour through its coverage: whole or none (above the area, most of
            // the band around the line) without the products.
            __m128i c = zero;
            if (k4 == 0xffffffffu)
                c = colour4;
            else if (k4)
                c = byteMul4(colour4, spread(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(k4)), zero)));
            // Rows [from, to) of each column.
            const __m128i in =
                (m4 | s4) ? _mm_andnot_si128(_mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(fromAt + x)), row),
                                             _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(toAt + x)), row))
                          : zero;
            if (_mm_movemask_epi8(in)) {
                const __m128i in16 = _mm_packs_epi32(in, in);
                if (s4) {
                    const __m128i v = _mm_and_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(s4)), zero), in16);
                    const __m128i t = _mm_set_epi32(static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 3))]),
                                                    static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 2))]),
                                                    static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 1))]),
                                                    static_cast<int>(tint[static_cast<std::size_t>(_mm_extract_epi16(v, 0))]));
                    c = k4 ? over4(t, c) : t; // over nothing, the shadow's own
                }
                if (m4) {
                    const __m128i k = _mm_and_si128(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero), in16);
                    c = over4(byteMul4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lineAt + x)), spread(k)), c);
                }
            }
            // Over a clear target the pixels are the layer's own.
            auto* const dst = reinterpret_cast<__m128i*>(o + x);
            const __m128i under = _mm_loadu_si128(dst);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(under, zero)) == 0xffff)
                _mm_storeu_si128(dst, c);
            else if (k4 == 0xffffffffu && !_mm_movemask_epi8(in) && _mm_movemask_epi8(_mm_cmpeq_epi32(under, first4)) == 0xffff)
                _mm_storeu_si128(dst, fullOver4);
            else
                _mm_storeu_si128(dst, over4(c, under));
        }
#endif
        for (; x < xHi; ++x) pixel(o[x], x, y, colour, m, sh);
    }
}

} // namespace ovra
