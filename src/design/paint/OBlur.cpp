#include "design/paint/OBlur.h"

#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/paint/WideVectors.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ovra {

namespace {

// One box pass of half-width r along rows (horizontal) or columns, on premultiplied ARGB.
void boxPass(QImage& img, int r, bool horizontal) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const qsizetype stride = img.bytesPerLine() / 4;
    quint32* base = reinterpret_cast<quint32*>(img.bits());
    const qsizetype step = horizontal ? 1 : stride;
    std::vector<quint32> line(static_cast<size_t>(len));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        quint32* px = horizontal ? base + l * stride : base + l;
        for (int i = 0; i < len; ++i) line[static_cast<size_t>(i)] = px[i * step];
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= len) return;
            const quint32 v = line[static_cast<size_t>(i)];
            sum[0] += sign * static_cast<int>(v & 0xFF);
            sum[1] += sign * static_cast<int>((v >> 8) & 0xFF);
            sum[2] += sign * static_cast<int>((v >> 16) & 0xFF);
            sum[3] += sign * static_cast<int>(v >> 24);
        };
        for (int i = -r; i <= r; ++i) add(i, 1);
        for (int i = 0; i < len; ++i) {
            px[i * step] = static_cast<quint32>(sum[0] / window) | static_cast<quint32>(sum[1] / window) << 8 |
                           static_cast<quint32>(sum[2] / window) << 16 | static_cast<quint32>(sum[3] / window) << 24;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

// Buffers kept between blurs, a set per thread: a chart's shadow is blurred every second at
// the same size, and fresh memory each time costs more in page faults than the blur.
struct Kept {
    std::vector<std::uint8_t> padded, rows;
};
thread_local Kept kept;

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

#if OVRA_WIDE_VECTORS
// convolve's 16-bit sums as its loop of sixteen values at a time does them, thirty-two at a
// time; the values short of a last whole group are done again with the last thirty-two (the
// same values). Returns the first value not done: none where fewer than thirty-two are given.
OVRA_WIDE_TARGET std::size_t convolveWide(const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step,
                                          const std::vector<std::uint32_t>& k, std::uint32_t total) {
    if (len < 32) return 0;
    const std::size_t taps = k.size(), mid = taps / 2;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mul = _mm256_set1_epi16(static_cast<short>(65535u / total)),
                  half = _mm256_set1_epi16(static_cast<short>(total / 2));
    for (std::size_t start = 0;; start += 32) {
        if (start + 32 > len) {
            if (start == len) break;
            start = len - 32;
        }
        const std::uint8_t* at = src + static_cast<std::ptrdiff_t>(start);
        const __m256i centre = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::ptrdiff_t>(mid) * step));
        const __m256i wc = _mm256_set1_epi16(static_cast<short>(k[mid]));
        // The lanes' low and high halves: unpacked and packed again within each 128-bit lane.
        __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(centre, zero), wc);
        __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(centre, zero), wc);
        for (std::size_t t = 0; t < mid; ++t) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::ptrdiff_t>(t) * step));
            const __m256i b =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + static_cast<std::ptrdiff_t>(taps - 1 - t) * step));
            const __m256i wt = _mm256_set1_epi16(static_cast<short>(k[t]));
            lo = _mm256_add_epi16(
                lo, _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero)), wt));
            hi = _mm256_add_epi16(
                hi, _mm256_mullo_epi16(_mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero)), wt));
        }
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, half), mul);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, half), mul);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + start), _mm256_packus_epi16(lo, hi));
        if (start + 32 == len) break;
    }
    return len;
}
#endif

// One pass of the combined kernel k (weights summing to total) along `count` lines of `len`
// values: acc holds the weighted sums. Sums that fit 16 bits are taken in 16-bit lanes, eight
// or more to a processor instruction.
template <typename Acc>
void convolve(const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step,
              const std::vector<std::uint32_t>& k, std::uint32_t total, std::vector<Acc>& acc, [[maybe_unused]] bool wide) {
    std::size_t start = 0;
#if OVRA_WIDE_VECTORS
    if constexpr (sizeof(Acc) == 2)
        if (wide) start = convolveWide(src, dst, len, step, k, total);
    if (start == len) return;
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(Acc) == 2) {
        // Sixteen values at a time, their sums kept in registers: the kernel is symmetric, so
        // the values at either end of it are added before they are weighted. The sums are the
        // same integers, less than 2^16, so the lanes give the same quotients.
        const std::size_t taps = k.size(), mid = taps / 2;
        const __m128i zero = _mm_setzero_si128();
        const __m128i mul = _mm_set1_epi16(static_cast<short>(65535u / total)),
                      half = _mm_set1_epi16(static_cast<short>(total / 2));
        const auto at = [&](std::size_t t, std::size_t x) {
            return _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(src + static_cast<std::ptrdiff_t>(t) * step + static_cast<std::ptrdiff_t>(x)));
        };
        const auto sixteen = [&](std::size_t from) {
            const __m128i centre = at(mid, from), wc = _mm_set1_epi16(static_cast<short>(k[mid]));
            __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(centre, zero), wc);
            __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(centre, zero), wc);
            for (std::size_t t = 0; t < mid; ++t) {
                const __m128i a = at(t, from), b = at(taps - 1 - t, from), wt = _mm_set1_epi16(static_cast<short>(k[t]));
                lo =
                    _mm_add_epi16(lo, _mm_mullo_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)), wt));
                hi =
                    _mm_add_epi16(hi, _mm_mullo_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)), wt));
            }
            lo = _mm_mulhi_epu16(_mm_add_epi16(lo, half), mul);
            hi = _mm_mulhi_epu16(_mm_add_epi16(hi, half), mul);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + from), _mm_packus_epi16(lo, hi));
        };
        for (; start + 16 <= len; start += 16) sixteen(start);
        // The rest as the last sixteen, again over some done already (the same values).
        if (start < len && len >= 16) sixteen(len - 16), start = len;
        if (start == len) return;
    }
#endif
    std::fill(acc.begin() + static_cast<std::ptrdiff_t>(start), acc.begin() + static_cast<std::ptrdiff_t>(len), Acc(0));
    for (std::size_t t = 0; t < k.size(); ++t) {
        const auto wt = static_cast<Acc>(k[t]);
        const std::uint8_t* s = src + static_cast<std::ptrdiff_t>(t) * step;
        Acc* a = acc.data();
        for (std::size_t x = start; x < len; ++x) a[x] = static_cast<Acc>(a[x] + wt * s[x]);
    }
    if constexpr (sizeof(Acc) == 2) {
        // The rounded quotient as the high half of a 16-bit product.
        const auto mul = static_cast<std::uint16_t>(65535u / total);
        const auto half = static_cast<std::uint16_t>(total / 2);
        for (std::size_t x = start; x < len; ++x)
            dst[x] =
                static_cast<std::uint8_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(acc[x] + half)) * mul) >> 16);
    } else {
        for (std::size_t x = start; x < len; ++x)
            dst[x] = static_cast<std::uint8_t>(std::min<std::uint32_t>((acc[x] + total / 2) / total, 255u));
    }
}

// The same blur as three box passes each way, as one pass of their combined kernel each way,
// row by row. Only rows within `span` may hold anything; the blur of zeros is zero, so only
// the rows it reaches from there are worked out. Returns the rows that may hold anything after.
OBlur::Rows blurRows(QImage& img, double sigma, OBlur::Rows span) {
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
    span.top = std::max(span.top, 0), span.bottom = std::min(span.bottom, img.height());
    if (r <= 0 || span.top >= span.bottom) return span;
    const std::vector<std::uint32_t> k = threeBoxKernel(r);
    const auto reach = static_cast<std::size_t>(3 * r);
    std::uint32_t total = 0;
    for (std::uint32_t v : k) total += v;
    const bool narrow = total * 255u < 65536u;
    const bool wide = wideVectors::inUse();
    const auto w = static_cast<std::size_t>(img.width());
    std::vector<std::uint16_t> acc16(narrow ? w : 0);
    std::vector<std::uint32_t> acc32(narrow ? 0 : w);
    const auto pass = [&](const std::uint8_t* src, std::uint8_t* dst, std::size_t len, std::ptrdiff_t step) {
        if (narrow)
            convolve(src, dst, len, step, k, total, acc16, wide);
        else
            convolve(src, dst, len, step, k, total, acc32, wide);
    };
    // Along rows, each padded with zeros.
    std::vector<std::uint8_t>& padded = kept.padded;
    padded.assign(w + 2 * reach, 0);
    for (int y = span.top; y < span.bottom; ++y) {
        uchar* row = img.scanLine(y);
        std::copy(row, row + w, padded.begin() + static_cast<std::ptrdiff_t>(reach));
        pass(padded.data(), row, w, 1);
    }
    // Along columns, a whole row at a time, from a copy of the span with zero rows above and
    // below, as many as reach down from the first row worked out or up from the last: row y
    // of the image is row y - top + 2 reach of the copy.
    const int reachRows = static_cast<int>(reach);
    const OBlur::Rows out{std::max(0, span.top - reachRows), std::min(img.height(), span.bottom + reachRows)};
    const std::size_t stride = w, spanRows = static_cast<std::size_t>(span.bottom - span.top);
    std::vector<std::uint8_t>& rows = kept.rows;
    rows.assign((spanRows + 4 * reach) * stride, 0);
    for (std::size_t y = 0; y < spanRows; ++y)
        std::copy_n(img.constScanLine(span.top + static_cast<int>(y)), w,
                    rows.begin() + static_cast<std::ptrdiff_t>((y + 2 * reach) * stride));
    for (int y = out.top; y < out.bottom; ++y)
        pass(rows.data() + static_cast<std::size_t>(y - span.top + reachRows) * stride, img.scanLine(y), w,
             static_cast<std::ptrdiff_t>(stride));
    return out;
}

// Both caches are bounded by their bytes (in KiB): a count would let a few window-sized
// shadows hold tens of megabytes.
QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> c(8 * 1024);
    return c;
}

// Tinted copies.
QCache<QString, QImage>& tintedCache() {
    static QCache<QString, QImage> c(8 * 1024);
    return c;
}

qsizetype costOf(const QImage& img) { return std::max<qsizetype>(1, img.sizeInBytes() / 1024); }

QString cacheKey(const QString& key, double radius) { return key + QLatin1Char('|') + QString::number(radius, 'f', 3); }

} // namespace

int OBlur::reach(double radius) { return static_cast<int>(std::ceil(std::clamp(oFinite(radius), 0.0, 400.0) * 1.5)) + 1; }

QImage OBlur::blurred(const QImage& src, double radius) {
    radius = std::clamp(oFinite(radius), 0.0, 400.0);
    const int pad = reach(radius);
    const QSize full(src.width() + 2 * pad, src.height() + 2 * pad);
    // Wide blurs lose nothing visible at half resolution and cost a quarter.
    const int down = radius >= 4 ? 2 : 1;
    QImage img((full.width() + down - 1) / down, (full.height() + down - 1) / down, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(1.0 / down, 1.0 / down);
        p.drawImage(pad, pad, src);
    }
    // Three box passes approximate a Gaussian of sigma = radius / 2.
    const double sigma = radius / 2.0 / down;
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
    OPaint::afterQtPainting();
    for (int i = 0; i < 3; ++i) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    if (down == 1) return img;
    return img.scaled(full, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void OBlur::blurAlpha(QImage& mask, double sigma) { blurAlpha(mask, sigma, Rows{0, mask.height()}); }

OBlur::Rows OBlur::blurAlpha(QImage& mask, double sigma, Rows rows) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8) return rows;
    OPaint::afterQtPainting();
    return blurRows(mask, std::clamp(oFinite(sigma), 0.0, 200.0), rows);
}

QImage OBlur::tinted(const QImage& mask, const QColor& color, int scale, QSize size) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8) return {};
    scale = std::clamp(scale, 1, 2);
    if (!size.isValid()) size = mask.size() * scale;
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    OPaint::afterQtPainting();
    // The colour at each coverage, premultiplied.
    const QRgb c = color.rgba();
    const std::uint32_t ca = static_cast<std::uint32_t>(qAlpha(c));
    std::array<QRgb, 256> lut{};
    for (std::uint32_t v = 0; v < 256; ++v) {
        const std::uint32_t a = (ca * v + 127) / 255;
        const auto ch = [&](int p) { return static_cast<int>((static_cast<std::uint32_t>(p) * a + 127) / 255); };
        lut[v] = qRgba(ch(qRed(c)), ch(qGreen(c)), ch(qBlue(c)), static_cast<int>(a));
    }
    const int w = size.width(), mw = mask.width(), mh = mask.height();
    const auto row = [&](int y) { return mask.constScanLine(std::clamp(y, 0, mh - 1)); };
    if (scale == 1) {
        for (int y = 0; y < size.height(); ++y) {
            const uchar* src = row(y);
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) line[x] = lut[src[std::min(x, mw - 1)]];
        }
        return out;
    }
    // Output pixel 2i sits a quarter pixel before mask pixel i, 2i + 1 a quarter after: three
    // quarters of the nearer pixel and one of the other, each way. A mask row widened that way
    // holds coverage times 4.
    std::vector<std::uint16_t> upper(static_cast<std::size_t>(w)), lower(static_cast<std::size_t>(w));
    const auto widen = [&](int y, std::vector<std::uint16_t>& into) {
        const uchar* src = row(y);
        for (int x = 0; x < w; ++x) {
            const int sx = std::min(x >> 1, mw - 1);
            const int nx = std::clamp((x & 1) ? sx + 1 : sx - 1, 0, mw - 1);
            into[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(3 * src[sx] + src[nx]);
        }
    };
    int upperRow = -2, lowerRow = -2;
    for (int y = 0; y < size.height(); ++y) {
        const int sy = std::min(y >> 1, mh - 1);
        const int ny = std::clamp((y & 1) ? sy + 1 : sy - 1, 0, mh - 1);
        // Consecutive output rows share their mask rows: each is widened once.
        if (upperRow != sy) {
            if (lowerRow == sy)
                std::swap(upper, lower), std::swap(upperRow, lowerRow);
            else
                widen(sy, upper), upperRow = sy;
        }
        if (lowerRow != ny) widen(ny, lower), lowerRow = ny;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = 3u * upper[static_cast<std::size_t>(x)] + lower[static_cast<std::size_t>(x)]; // times 16
            line[x] = lut[(v + 8) >> 4];
        }
    }
    return out;
}

QImage OBlur::cached(const QString& key, double radius, const std::function<QImage()>& makeSource) {
    const QString full = cacheKey(key, radius);
    if (QImage* hit = cache().object(full)) return *hit;
    QImage img = blurred(makeSource(), radius);
    cache().insert(full, new QImage(img), costOf(img));
    return img;
}

QImage OBlur::cachedTinted(const QString& key, double radius, const QColor& color, const std::function<QImage()>& makeSource) {
    const QString full = cacheKey(key, radius) + QLatin1Char('|') + QString::number(color.rgba());
    if (QImage* hit = tintedCache().object(full)) return *hit;
    // Only the coverage is blurred (one channel, not four), at half resolution for wide blurs,
    // then tinted and brought to the full size.
    radius = std::clamp(oFinite(radius), 0.0, 400.0);
    const QImage src = makeSource();
    const int pad = reach(radius);
    const QSize size(src.width() + 2 * pad, src.height() + 2 * pad);
    const int down = radius >= 4 ? 2 : 1;
    QImage mask((size.width() + down - 1) / down, (size.height() + down - 1) / down, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(1.0 / down, 1.0 / down);
        p.drawImage(pad, pad, src);
    }
    blurAlpha(mask, radius / 2.0 / down);
    const QImage result = tinted(mask, color, down, size);
    tintedCache().insert(full, new QImage(result), costOf(result));
    return result;
}

int OBlur::cacheSize() { return static_cast<int>(cache().size() + tintedCache().size()); }

void OBlur::clearCache() {
    cache().clear();
    tintedCache().clear();
}

} // namespace ovra
