/*
 * Paints a tile with three sparks in fixed canvas coordinates and offers it as a widget, an image
 * and a window icon. The static paint does all the drawing: the widget calls it on itself, and
 * render calls it on a scaled transparent image. windowIcon calls render for several sizes, but
 * only when the icon theme lacks the icon.
 */
#include "design/symbols/OAppIcon.h"

#include "design/paint/OFinite.h"
#include "design/paint/OPaint.h"
#include "design/symbols/OBrand.h"

#include <QPainter>

#include <cmath>

namespace ovra {

namespace {

QColor white(double a) { return OPaint::withAlpha(Qt::white, a); }

// A radial gradient from inner colour at startRadius to outer at endRadius.
QRadialGradient radial(const QPointF& c, double startRadius, double endRadius, const QColor& from, const QColor& to) {
    // The first two stops share a colour, so the gradient stays flat up to startRadius: radii of
    // 0.2 s and 0.95 s put the second stop at about 0.21. endRadius must not be zero.
    QRadialGradient g(c, endRadius);
    g.setColorAt(0, from);
    g.setColorAt(startRadius / endRadius, from);
    g.setColorAt(1, to);
    return g;
}

} // namespace

OAppIcon::OAppIcon(QWidget* parent) : QWidget(parent) {
    setFixedSize(static_cast<int>(canvas), static_cast<int>(canvas));
    setAttribute(Qt::WA_TranslucentBackground);
}

void OAppIcon::paint(QPainter& p) {
    const double s = tileSide;
    const double m = (canvas - s) / 2;
    const QRectF tile(m, m, s, s);
    const QPainterPath T = OPaint::continuousRect(tile, cornerRadius);
    const QPointF c = tile.center();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    OPaint::drawShadow(p, T, OShadowLayer{OPaint::withAlpha(Qt::black, 0.22), 26, {0, 16}});

    p.fillPath(T, OBrand::tileGradient(tile));
    p.fillPath(T, radial(OPaint::unit(tile, 0.27, 0.15), 0, s * 0.82, white(0.4), white(0)));
    const QColor cyan(56, 214, 224);
    p.fillPath(T, radial(OPaint::unit(tile, 0.9, 0.08), 0, s * 0.6, OPaint::withAlpha(cyan, 0.3), OPaint::withAlpha(cyan, 0)));
    // The gradient line ends at the tile's centre and the white is gone halfway along it, so only
    // the top left corner shines.
    QLinearGradient gloss(tile.topLeft(), tile.center());
    gloss.setColorAt(0, white(0.14));
    gloss.setColorAt(0.5, white(0));
    gloss.setColorAt(1, white(0));
    p.fillPath(T, gloss);
    p.fillPath(T, radial(OPaint::unit(tile, 0.62, 1.05), s * 0.2, s * 0.95, OPaint::withAlpha(Qt::black, 0),
                         OPaint::withAlpha(Qt::black, 0.22)));

    const FacetedSpark big = FacetedSpark::of(CrossMarkShape{0.15}, s * 0.58, true);
    const QPainterPath bigOutline = big.outline(c);
    OPaint::drawShadow(p, bigOutline, OShadowLayer{OPaint::withAlpha(Qt::black, 0.2), s * 0.03, {0, s * 0.014}});
    OPaint::drawShadow(p, bigOutline, OShadowLayer{white(0.5), s * 0.055, {0, 0}});
    OPaint::drawShadow(p, bigOutline, OShadowLayer{OPaint::withAlpha(OBrand::c1(), 0.35), s * 0.02, {0, s * 0.006}});
    big.paint(p, c);

    const FacetedSpark upper = FacetedSpark::of(SparkleShape{0.14, 0}, s * 0.135, false);
    const QPointF upperCentre = c + QPointF(s * 0.255, s * -0.235);
    OPaint::drawShadow(p, upper.outline(upperCentre), OShadowLayer{white(0.7), s * 0.02, {0, 0}});
    upper.paint(p, upperCentre);

    const FacetedSpark lower = FacetedSpark::of(SparkleShape{0.14, 0}, s * 0.06, false);
    const QPointF lowerCentre = c + QPointF(s * -0.26, s * 0.205);
    // The opacity dims the shadow and the spark alike, and is set back before the rim is stroked,
    // which would otherwise be dimmed too.
    p.setOpacity(0.9);
    OPaint::drawShadow(p, lower.outline(lowerCentre), OShadowLayer{white(0.6), s * 0.012, {0, 0}});
    lower.paint(p, lowerCentre);
    p.setOpacity(1);

    OPaint::strokeInside(p, tile, cornerRadius, white(0.18), 2);
    p.restore();
}

QImage OAppIcon::render(double scale) {
    // After the clamp the image side lies between 10 pixels (1024 x 0.01, rounded) and 8192, so
    // the image is never empty by its size.
    scale = std::clamp(oFinite(scale), 0.01, 8.0);
    const int side = static_cast<int>(std::lround(canvas * scale));
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(scale, scale);
    paint(p);
    p.end();
    return img;
}

QIcon OAppIcon::windowIcon() {
    const QString name = QString::fromLatin1(themeName);
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    QIcon icon;
    // The canvas is a double, so the division keeps its fraction: 16 / 1024 is 0.015625, above
    // render's lower limit, and gives exactly 16 pixels.
    for (const int side : {16, 24, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(render(side / canvas)));
    return icon;
}

void OAppIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p);
}

} // namespace ovra
