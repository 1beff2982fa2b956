#include "design/OBlur.h"

#include "design/OFinite.h"
#include "design/OPaint.h"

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

// One box pass of half-width r over a one-byte-per-pixel image, rows or columns.
void boxPassAlpha(QImage& img, int r, bool horizontal) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const qsizetype stride = img.bytesPerLine();
    uchar* base = img.bits();
    const qsizetype step = horizontal ? 1 : stride;
    const qsizetype next = horizontal ? stride : 1;
    const int window = 2 * r + 1;
    // sum / window as a multiply and shift: never above 255 for windows this small.
    const std::uint32_t mul = (65536u + static_cast<std::uint32_t>(window) - 1) / static_cast<std::uint32_t>(window);
    std::vector<uchar> line(static_cast<size_t>(len) + static_cast<size_t>(2 * r) + 1, 0);
    for (int l = 0; l < lines; ++l) {
        uchar* px = base + l * next;
        // The line with r zeros on each side, so the window never leaves it.
        for (int i = 0; i < len; ++i) line[static_cast<size_t>(i + r)] = px[i * step];
        std::uint32_t sum = 0;
        for (int i = 0; i < window - 1; ++i) sum += line[static_cast<size_t>(i)];
        for (int i = 0; i < len; ++i) {
            sum += line[static_cast<size_t>(i + window - 1)];
            px[i * step] = static_cast<uchar>(std::min<std::uint32_t>((sum * mul) >> 16, 255u));
            sum -= line[static_cast<size_t>(i)];
        }
    }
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

void OBlur::blurAlpha(QImage& mask, double sigma) {
    if (mask.isNull() || mask.format() != QImage::Format_Alpha8) return;
    sigma = std::clamp(oFinite(sigma), 0.0, 200.0);
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
    OPaint::afterQtPainting();
    for (int i = 0; i < 3; ++i) {
        boxPassAlpha(mask, r, true);
        boxPassAlpha(mask, r, false);
    }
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
            if (lowerRow == sy) std::swap(upper, lower), std::swap(upperRow, lowerRow);
            else widen(sy, upper), upperRow = sy;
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
