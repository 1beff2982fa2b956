#include "design/OBlur.h"

#include "design/OFinite.h"

#include <QCache>
#include <QPainter>
#include <cmath>
#include <vector>

namespace ovra {

namespace {

// One horizontal box pass of half-width r on premultiplied ARGB rows.
void boxPass(QImage& img, int r, bool horizontal) {
    if (r <= 0) return;
    const int w = img.width(), h = img.height();
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    std::vector<quint32> line(static_cast<size_t>(len));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto px = [&](int i) -> quint32& {
            return horizontal ? reinterpret_cast<quint32*>(img.scanLine(l))[i]
                              : reinterpret_cast<quint32*>(img.scanLine(i))[l];
        };
        for (int i = 0; i < len; ++i) line[static_cast<size_t>(i)] = px(i);
        long sum[4] = {0, 0, 0, 0};
        auto add = [&](int i, int sign) {
            if (i < 0 || i >= len) return;
            const quint32 v = line[static_cast<size_t>(i)];
            for (int c = 0; c < 4; ++c) sum[c] += sign * static_cast<long>((v >> (8 * c)) & 0xFF);
        };
        for (int i = -r; i <= r; ++i) add(i, 1);
        for (int i = 0; i < len; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c) out |= static_cast<quint32>(sum[c] / window) << (8 * c);
            px(i) = out;
            add(i - r, -1);
            add(i + r + 1, 1);
        }
    }
}

QCache<QString, QImage>& cache() {
    static QCache<QString, QImage> c(64);
    return c;
}

}  // namespace

int OBlur::reach(double radius) {
    return static_cast<int>(std::ceil(std::clamp(oFinite(radius), 0.0, 400.0) * 1.5)) + 1;
}

QImage OBlur::blurred(const QImage& src, double radius) {
    radius = std::clamp(oFinite(radius), 0.0, 400.0);
    const int pad = reach(radius);
    QImage img(src.width() + 2 * pad, src.height() + 2 * pad, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.drawImage(pad, pad, src);
    }
    // Three box passes approximate a Gaussian of sigma = radius / 2.
    const double sigma = radius / 2.0;
    const int r = static_cast<int>(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0 - 0.5));
    for (int i = 0; i < 3; ++i) {
        boxPass(img, r, true);
        boxPass(img, r, false);
    }
    return img;
}

QImage OBlur::cached(const QString& key, double radius, const std::function<QImage()>& makeSource) {
    const QString full = key + QLatin1Char('|') + QString::number(radius, 'f', 3);
    if (QImage* hit = cache().object(full)) return *hit;
    QImage img = blurred(makeSource(), radius);
    cache().insert(full, new QImage(img));
    return img;
}

int OBlur::cacheSize() { return static_cast<int>(cache().size()); }

void OBlur::clearCache() { cache().clear(); }

}  // namespace ovra
