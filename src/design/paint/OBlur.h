#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>

namespace ovra {

// Gaussian-like blur (three box passes) of an image's alpha, with a small process-wide cache:
// shadows and glows of unchanged shapes are blurred once. GUI thread only.
class OBlur {
public:
    // A copy of src padded by the blur's reach on every side, then blurred. The result is
    // (src.width() + 2 * pad, src.height() + 2 * pad), pad = reach(radius).
    static QImage blurred(const QImage& src, double radius);
    static int reach(double radius);
    // Blurs a coverage mask (Format_Alpha8) in place by the kernel of three box passes, for a
    // Gaussian of about `sigma` pixels, as one pass of that kernel each way (each value rounded
    // once); no padding is added. Cheaper than blurred(): one channel and no copies, for shadows
    // of content that changes with every frame.
    static void blurAlpha(QImage& mask, double sigma);
    // Rows [top, bottom) of an image, the others known to hold zeros.
    struct Rows {
        int top = 0, bottom = 0;
    };
    // The same where only `rows` may hold anything (the blur of zeros is zero: only the rows
    // it reaches from there are worked out). Returns the rows that may hold anything after.
    static Rows blurAlpha(QImage& mask, double sigma, Rows rows);
    // A coverage mask (Format_Alpha8) as `color` times its coverage, premultiplied, and
    // `scale` (1 or 2) times as large, each pixel taken between its nearest mask pixels as a
    // smooth scaling does. `size`, when given, crops or extends (the edge repeated) the result.
    // One pass over the result; none of Qt's composition or scaling (which would share the
    // work out to its painting threads).
    static QImage tinted(const QImage& mask, const QColor& color, int scale = 1, QSize size = {});

    // blurred() through the cache, keyed by the caller's description of src.
    static QImage cached(const QString& key, double radius, const std::function<QImage()>& makeSource);
    // blurred() tinted in `color` (its alpha times the colour), cached: a shadow drawn every
    // frame is neither blurred nor tinted again. Only src's alpha counts.
    static QImage cachedTinted(const QString& key, double radius, const QColor& color, const std::function<QImage()>& makeSource);
    static int cacheSize(); // blurred images held, tinted or not
    static void clearCache();
};

} // namespace ovra
