// Makes the app icon at the icon theme's sizes:
//   ovra-icon-sizes <icon-master.png> <output folder> <size>...
// writes <output folder>/<size>x<size>/apps/com.ovra.app.png for every size. Sizes from 48 up
// are the master drawing (the "--icon" render) scaled down; the small ones are drawn for their
// pixel grid, since scaling the master's tile, shadow, glow and sparkles to a few pixels only
// blurs them.
#include "design/paint/OPaint.h"
#include "design/symbols/OBrand.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

using namespace ovra;

// How a small size is drawn: the tile inset by whole pixels, its corner radius, and the spark's
// reach from the centre to each tip (along each axis), so the tips fall on pixel centres.
struct SmallIcon {
    int size;
    int margin;
    double radius;
    double reach;
    double waist; // the arms' control points, as a fraction of the spark's radius
};

std::optional<SmallIcon> smallIcon(int size) {
    static constexpr SmallIcon tuned[] = {
        {16, 1, 3, 4.5, 0.08},
        {22, 1, 4.5, 4.5, 0.15},
        {24, 1, 5, 5.5, 0.15},
        {32, 2, 6.5, 6.5, 0.15},
    };
    for (const auto& t : tuned)
        if (t.size == size) return t;
    return std::nullopt;
}

// The tile in the brand's gradient, edges on pixel boundaries, and the spark (the master's
// cross turned into a four-point star) in its fill, without shadow or glow.
QImage drawSmall(const SmallIcon& t) {
    QImage img(t.size, t.size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(t.margin, t.margin, t.size - 2 * t.margin, t.size - 2 * t.margin);
    QPainterPath rounded;
    rounded.addRoundedRect(tile, t.radius, t.radius);
    p.fillPath(rounded, OBrand::tileGradient(tile));
    const QPointF centre = tile.center();
    const double radius = t.reach * std::sqrt(2.0);
    const QRectF square(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    const QPainterPath spark = CrossMarkShape{t.waist}.path(square);
    p.fillPath(spark, OBrand::sparkFill(QRectF(centre - QPointF(t.reach, t.reach), centre + QPointF(t.reach, t.reach))));
    p.end();
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <icon-master.png> <output folder> <size>...\n", argv[0]);
        return 2;
    }
    const QImage master(QString::fromLocal8Bit(argv[1]));
    if (master.isNull() || master.width() != master.height()) {
        std::fprintf(stderr, "%s: %s is not a square image\n", argv[0], argv[1]);
        return 1;
    }
    const QString out = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size <= 0 || size > master.width()) {
            std::fprintf(stderr, "%s: bad size %s\n", argv[0], argv[i]);
            return 1;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(out).arg(size);
        // Area-averaged down-scaling keeps the tile's edge and corners smooth at the larger sizes.
        const auto small = smallIcon(size);
        const QImage icon =
            small ? drawSmall(*small) : master.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (!QDir().mkpath(folder) || !icon.save(folder + QStringLiteral("/com.ovra.app.png"), "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
