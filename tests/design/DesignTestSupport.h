#pragma once

#include "design/tokens/AppAppearance.h"
#include "design/tokens/OTheme.h"
#include "testkit/Artifacts.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace ovra::test {

// Shows w offscreen at size and renders it (with children) over fill.
QImage renderWidget(QWidget& w, QSize size = {}, const QColor& fill = Qt::transparent);

// How far a drawing is from a reference of the same size.
struct ImageDifference {
    int worst = 0;       // largest difference of one channel, 0-255
    double relative = 0; // summed alpha differences over the reference's summed alpha
    double mass = 0;     // the reference's summed alpha
};
ImageDifference compareImages(const QImage& got, const QImage& want);

inline int channelDistance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class ThemeGuard {
public:
    explicit ThemeGuard(const OTheme& t);
    ~ThemeGuard();

private:
    OTheme saved_;
};

class AppearanceGuard {
public:
    explicit AppearanceGuard(AppAppearance a);
    ~AppearanceGuard();

private:
    AppAppearance saved_;
};

} // namespace ovra::test
