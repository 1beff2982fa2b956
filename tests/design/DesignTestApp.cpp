/*
 * Supplies what the design tests share: the application object, offscreen rendering of a widget, a
 * pixel comparison of two images, and guards that switch the theme or appearance for a scope. Each
 * guard saves the current setting before replacing it and puts it back when destroyed, so nested
 * guards unwind in order.
 */
#include "DesignTestSupport.h"
#include "testkit/Artifacts.h"

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

// The design tests paint widgets, so this binary runs a QApplication.
std::unique_ptr<QCoreApplication> ovraTestMakeApp(int& argc, char** argv) { return std::make_unique<QApplication>(argc, argv); }

namespace ovra::test {

QImage renderWidget(QWidget& w, QSize size, const QColor& fill) {
    if (size.isValid()) w.resize(size);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    // DrawChildren without DrawWindowBackground leaves the widget's own window background out, so
    // fill shows behind it.
    w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

ImageDifference compareImages(const QImage& got, const QImage& want) {
    ImageDifference d;
    double total = 0;
    // The loops follow want's size, so got must be at least as large.
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x) {
            const QRgb a = got.pixel(x, y), b = want.pixel(x, y);
            for (const int c : {qAlpha(a) - qAlpha(b), qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b)})
                d.worst = std::max(d.worst, std::abs(c));
            total += std::abs(qAlpha(a) - qAlpha(b));
            d.mass += qAlpha(b);
        }
    // A fully transparent reference has no mass to divide by and reports 0; worst still shows a
    // difference.
    d.relative = d.mass > 0 ? total / d.mass : 0;
    return d;
}

ThemeGuard::ThemeGuard(const OTheme& t) : saved_(OThemeStore::current()) { OThemeStore::setCurrent(t); }
ThemeGuard::~ThemeGuard() { OThemeStore::setCurrent(saved_); }

AppearanceGuard::AppearanceGuard(AppAppearance a) : saved_(OAppearance::choice()) { OAppearance::setChoice(a); }
AppearanceGuard::~AppearanceGuard() { OAppearance::setChoice(saved_); }

} // namespace ovra::test
