// Every kind of focusable control draws its focus in either appearance: the theme's colour on
// its outer edge with a line of the surface's colour inside it, and only while it has the focus.
#include "DesignTestSupport.h"
#include "design/controls/OButton.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OFocusRing.h"
#include "design/controls/OSegmented.h"
#include "design/controls/OSwitch.h"
#include "design/tokens/OColor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace ovra {
namespace {

struct Control {
    const char* name;
    QWidget* focus; // what takes the focus and draws it
};

QImage crop(const QImage& image, const QWidget& host, const QWidget& w) {
    return image.copy(QRect(w.mapTo(&host, QPoint(0, 0)), w.size()));
}

TEST(FocusRing, EveryKindOfControlDrawsItsFocusInBothAppearances) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        test::AppearanceGuard scheme(dark ? AppAppearance::dark : AppAppearance::light);
        QWidget host;
        auto* row = new QHBoxLayout(&host);
        row->setSpacing(16);
        auto* primary = new OButton(QStringLiteral("Start"), OPrimaryButtonStyle{}, &host);
        auto* secondary = new OButton(QStringLiteral("Cancel"), OSecondaryButtonStyle{}, &host);
        auto* checkOff = new OCheckbox(false, OColor::brandGradientColors(), {}, &host);
        auto* checkOn = new OCheckbox(true, OColor::brandGradientColors(), {}, &host);
        auto* solid = new OSwitch(&host);
        solid->setChecked(true);
        auto* gradient = new OSwitch({.look = OSwitch::Look::gradient}, &host);
        auto* segmented = new OSegmented(QStringList{"Light", "Dark", "System"}, 0, {}, &host);
        for (QWidget* w : std::initializer_list<QWidget*>{primary, secondary, checkOff, checkOn, solid, gradient, segmented})
            row->addWidget(w);
        const Control controls[] = {
            {"primary button", primary},
            {"secondary button", secondary},
            {"checkbox off", checkOff},
            {"checkbox on", checkOn},
            {"switch on", solid},
            {"gradient switch off", gradient},
            {"segment", segmented->segment(1)},
        };
        const QColor fill = OColor::surface.resolve(dark);
        const QImage plain = test::renderWidget(host, QSize(640, 60), fill);
        QApplication::setActiveWindow(&host);
        // The window gave its first control the focus on its own, which draws no ring until the
        // keyboard is in use: a key says it is.
        QTest::keyClick(&host, Qt::Key_Shift);
        const QColor brand = OColor::brand().resolve(dark);
        QImage sheet(240 * 2, 80 * int(std::size(controls)), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(fill);
        QPainter sp(&sheet);
        int n = 0;
        for (const auto& c : controls) {
            SCOPED_TRACE(c.name);
            c.focus->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(c.focus->hasFocus());
            const QImage focused = test::renderWidget(host, QSize(640, 60), fill);
            const QImage before = crop(plain, host, *c.focus), after = crop(focused, host, *c.focus);
            const int mid = after.height() / 2;
            // The ring: the theme's colour at the outer edge, the surface's just inside it.
            EXPECT_LT(test::channelDistance(after.pixelColor(1, mid), brand), 40)
                << after.pixelColor(1, mid).name().toStdString();
            EXPECT_LT(test::channelDistance(after.pixelColor(2, mid), fill), 60) << after.pixelColor(2, mid).name().toStdString();
            // Without the focus, not both.
            EXPECT_FALSE(test::channelDistance(before.pixelColor(1, mid), brand) < 40 &&
                         test::channelDistance(before.pixelColor(2, mid), fill) < 60);
            // Nothing else on the row changed (the primary button's glow, drawn from the button,
            // spreads around it).
            QImage rest = focused, restPlain = plain;
            for (QImage* img : {&rest, &restPlain}) {
                QPainter p(img);
                p.fillRect(QRect(c.focus->mapTo(&host, QPoint(0, 0)), c.focus->size()).adjusted(-12, -12, 12, 12), Qt::black);
            }
            int changed = 0;
            QPoint at;
            for (int y = 0; y < rest.height(); ++y)
                for (int x = 0; x < rest.width(); ++x)
                    if (rest.pixel(x, y) != restPlain.pixel(x, y)) {
                        if (!changed) at = {x, y};
                        ++changed;
                    }
            EXPECT_EQ(changed, 0) << "first at " << at.x() << "," << at.y();
            sp.drawImage(QRectF(0, 80 * n, 2 * before.width(), 2 * before.height()), before);
            sp.drawImage(QRectF(240, 80 * n, 2 * after.width(), 2 * after.height()), after);
            ++n;
        }
        sp.end();
        sheet.save(test::artifactPath(QStringLiteral("focus-rings-%1.png").arg(dark ? "dark" : "light")));
        host.clearFocus();
    }
}

// A click leaves no ring behind on the control that keeps the focus (a Tab-only control clicked
// does not take it); the keyboard brings the ring back.
TEST(FocusRing, AClickHidesTheRingAndTheKeyboardBringsItBack) {
    test::AppearanceGuard scheme(AppAppearance::light);
    QWidget host;
    auto* row = new QHBoxLayout(&host);
    auto* first = new OButton(QStringLiteral("Start"), OSecondaryButtonStyle{}, &host);
    auto* second = new OButton(QStringLiteral("Cancel"), OSecondaryButtonStyle{}, &host);
    row->addWidget(first);
    row->addWidget(second);
    const QColor fill = OColor::surface.resolve(false), brand = OColor::brand().resolve(false);
    QApplication::setActiveWindow(&host);
    const auto ringOn = [&](QWidget& w) {
        const QImage shot = crop(test::renderWidget(host, QSize(400, 60), fill), host, w);
        return test::channelDistance(shot.pixelColor(1, shot.height() / 2), brand) < 40;
    };
    // The window gave its first control the focus on its own; a key puts the keyboard in use.
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClick(&host, Qt::Key_Shift);
    EXPECT_TRUE(ringOn(*first)) << "the keyboard's focus shows";
    QTest::mouseClick(second, Qt::LeftButton);
    ASSERT_TRUE(first->hasFocus()) << "a Tab-only control takes no focus from a click";
    EXPECT_FALSE(ringOn(*first)) << "a click hides the ring";
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    EXPECT_TRUE(ringOn(*second)) << "Tab brings it back";
}

} // namespace
} // namespace ovra
