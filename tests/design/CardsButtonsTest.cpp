/*
 * Tests cards, badges, buttons and the hover lift by rendering them and reading pixels, geometry
 * and the shadow layers of their effects. Card content is compared pixel by pixel with a reference
 * image, painted either by the card itself or by hand with Qt fills. Springs are stepped by
 * pinning OFrameClock, acting, pinning a later time and reading the result; the clock is static
 * state, so those tests release it with std::nullopt.
 */
#include "DesignTestSupport.h"
#include "design/controls/OBadge.h"
#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OMetricCard.h"
#include "design/motion/HoverLift.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OHoverState.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/tokens/OColor.h"

#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace ovra;
using ovra::test::channelDistance;

TEST(Card, SpansItsContainerWithContentAtTheLeadingEdge) {
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    // Without margins the card's coordinates are those of the host, so the image can be sampled
    // directly.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("短"));
    auto* card = new OCard({.padding = 16, .elevated = false}, label);
    layout->addWidget(card);
    const QImage img = ovra::test::renderWidget(host, QSize(400, 120));
    EXPECT_EQ(card->width(), 400);
    EXPECT_EQ(label->x(), 16);
    EXPECT_LT(label->width(), 200);
    EXPECT_EQ(card->shadowEffect(), nullptr);
    // The border lies inside the card: its outermost column is the border, not the outside.
    const QColor edge = img.pixelColor(0, 60);
    EXPECT_GT(edge.alpha(), 0);
    EXPECT_LE(channelDistance(img.pixelColor(200, 60), OColor::surface.resolve(false)), 6);
}

TEST(Card, ContentClearOfTheBorderPaintsTheSurfaceBehindItself) {
    // Content that the toolkit may repaint alone must leave the card looking as the card
    // draws it; content reaching the corners or the border, or under a shadow effect, is left
    // to the card.
    struct Case {
        double padding;
        bool elevated;
        bool dark;
        bool opaque;
    };
    // Only the flat card with padding 16 has content that paints its own background, in light and
    // in dark. At 4 and 0 the content comes too near the border or the corners, and the elevated
    // card is left out in spite of its padding of 16.
    for (const Case c : {Case{16, false, false, true}, Case{16, false, true, true}, Case{4, false, false, false},
                         Case{0, false, false, false}, Case{16, true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "padding " << c.padding << (c.elevated ? " elevated" : "") << (c.dark ? " dark" : ""));
        ovra::test::AppearanceGuard scheme(c.dark ? AppAppearance::dark : AppAppearance::light);
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto* card = new OCard({.padding = c.padding, .elevated = c.elevated}, content);
        layout->addWidget(card);
        const QImage img = ovra::test::renderWidget(host, QSize(320, 140));
        EXPECT_EQ(content->testAttribute(Qt::WA_OpaquePaintEvent), c.opaque);
        // The shadow changes the image, so paintSurface alone is no reference for it.
        if (c.elevated) continue;
        QImage want(img.size(), QImage::Format_ARGB32_Premultiplied);
        want.fill(Qt::transparent);
        {
            QPainter p(&want);
            OCard::paintSurface(p, QRectF(card->rect()), c.dark);
        }
        // The largest difference found, colour and alpha added up for a pixel; a limit of 1 allows
        // for rounding.
        int worst = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                worst = std::max(worst, channelDistance(img.pixelColor(x, y), want.pixelColor(x, y)) +
                                            std::abs(img.pixelColor(x, y).alpha() - want.pixelColor(x, y).alpha()));
        EXPECT_LE(worst, 1);
    }
}

namespace {
// A flat card filling `host`, around content that takes the room it is given.
struct FlatCard {
    // Both pointers belong to the host's object tree and are valid only while the host lives.
    OCard* card;
    QWidget* content;
};
// The host must not have a layout yet, because the new one is installed on it. Adding the card to
// that layout makes it a child of the host.
FlatCard flatCardIn(QWidget& host) {
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* card = new OCard({.padding = 16, .elevated = false}, content);
    layout->addWidget(card);
    return {card, content};
}
} // namespace

// Parts of the content repainted alone (a live figure's rectangle, at any column and wider
// than the rows the surface is copied from) show the pixels the whole card shows there.
TEST(Card, ContentRepaintedInPiecesMatchesTheWholeCard) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ovra::test::AppearanceGuard scheme(dark ? AppAppearance::dark : AppAppearance::light);
        QWidget host;
        QWidget* content = flatCardIn(host).content;
        // The full drawing is the reference. It also lays the content out, 16 px in on each side,
        // so 388 x 148 of the 420 x 180 host.
        const QImage whole = ovra::test::renderWidget(host, QSize(420, 180));
        ASSERT_TRUE(content->testAttribute(Qt::WA_OpaquePaintEvent));
        QImage pieces = whole;
        QRegion region;
        for (const QRect& r : {QRect(3, 5, 150, 40), QRect(70, 60, 17, 9), QRect(200, 0, 180, 148), QRect(0, 100, 1, 1)})
            region += r;
        {
            QPainter p(&pieces);
            // Red marks what has to be repainted: a pixel that the content leaves out stays red
            // and fails the comparison.
            for (const QRect& r : region) p.fillRect(r.translated(content->pos()), Qt::red);
        }
        // QWidget::render puts the top left of the region's bounding box at the given offset. The
        // region touches x 0 and y 0 of the content, so the pieces land where the whole image has
        // them; without such rectangles they would be shifted. With no flags set, neither the
        // window background nor children are drawn.
        content->render(&pieces, content->pos(), region, QWidget::RenderFlags());
        const auto d = ovra::test::compareImages(pieces, whole);
        EXPECT_EQ(d.worst, 0);
    }
}

// Behind its content the card shows exactly Qt's fill of its surface and then its sheen, in
// the format of the image it is drawn into (Qt rounds a gradient's blend by the format).
TEST(Card, ContentBackgroundIsQtsFillInTheTargetsFormat) {
    for (const auto format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (const bool dark : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << (dark ? " dark" : " light"));
            ovra::test::AppearanceGuard scheme(dark ? AppAppearance::dark : AppAppearance::light);
            QWidget host;
            const auto [card, content] = flatCardIn(host);
            ovra::test::renderWidget(host, QSize(400, 300));
            ASSERT_TRUE(content->testAttribute(Qt::WA_OpaquePaintEvent));
            QImage got(content->size(), format);
            got.fill(Qt::red);
            // An empty region means the whole widget.
            content->render(&got, QPoint(), QRegion(), QWidget::RenderFlags());
            QImage want(content->size(), format);
            {
                QPainter p(&want);
                // The card's rectangle in the content's coordinates. The content starts 16 px in,
                // so the gradient begins at y -16, above the image, and for a 300 px high card
                // ends at 134, the card's middle.
                const QRectF r = QRectF(card->rect()).translated(-content->pos());
                QLinearGradient sheen(r.topLeft(), QPointF(r.left(), r.center().y()));
                sheen.setColorAt(0, OPaint::withAlpha(Qt::white, 0.06));
                sheen.setColorAt(1, OPaint::withAlpha(Qt::white, 0));
                p.fillRect(want.rect(), OColor::surface.resolve(dark));
                // The order matters: the nearly clear sheen is blended over the surface, and the
                // surface fill would cover it the other way round.
                p.fillRect(want.rect(), sheen);
            }
            EXPECT_EQ(ovra::test::compareImages(got, want).worst, 0);
        }
}

TEST(Card, ElevatedCardsCastTheRaisedShadow) {
    OCard card({.padding = 0, .elevated = true});
    ASSERT_NE(card.shadowEffect(), nullptr);
    const auto layers = card.shadowEffect()->layers();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_DOUBLE_EQ(layers[0].radius, 20);
    EXPECT_DOUBLE_EQ(layers[0].offset.y(), 10);
    EXPECT_NEAR(layers[0].color.alphaF(), 0.12, 0.005);
}

TEST(MetricCard, EmptyColoursTakeTheGradientAndHoverGrowsAndGlows) {
    ovra::test::ThemeGuard theme(OTheme::ocean());
    OMetricCard card(QStringLiteral("42%"), QStringLiteral("CPU 一个很长很长很长的说明文字"), 0.42, {});
    EXPECT_EQ(card.colors(), OTheme::ocean().gradient);
    ovra::test::renderWidget(card, QSize(220, 78));
    OFrameClock::pin(100.0);
    card.hover()->setHovered(true);
    OFrameClock::pin(100.0 + 5);
    // The hover is set again after the time has moved, because no event loop runs here to advance
    // the effect. By then the spring has settled at a scale of 1.02.
    card.hover()->setHovered(true);
    EXPECT_NEAR(card.effect()->scale(), 1.02, 1e-4);
    ASSERT_EQ(card.effect()->extraLayers().size(), 1);
    const OShadowLayer glow = card.effect()->extraLayers()[0];
    EXPECT_NEAR(glow.color.alphaF(), 0.28, 0.01);
    // The glow takes the first gradient colour; the mask leaves its own alpha out of the
    // comparison.
    EXPECT_EQ(glow.color.rgb() & 0xFFFFFF, OTheme::ocean().gradient[0].resolve(false).rgb() & 0xFFFFFF);
    EXPECT_DOUBLE_EQ(glow.offset.y(), 8);
    card.hover()->setHovered(false);
    OFrameClock::pin(100.0 + 10);
    card.hover()->setHovered(false);
    EXPECT_NEAR(card.effect()->scale(), 1.0, 1e-4);
    EXPECT_TRUE(card.effect()->extraLayers().isEmpty());
    OFrameClock::pin(std::nullopt);
}

TEST(MetricCard, PointerEnterAndLeaveDriveTheHover) {
    QWidget host;
    auto* card = new OMetricCard(QStringLiteral("1"), QStringLiteral("x"), 0.1, {}, &host);
    card->setGeometry(10, 10, 200, 78);
    ovra::test::renderWidget(host, QSize(300, 120));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->hover()->hovered());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->hover()->hovered());
}

TEST(Badge, TintIsTheColourAtFifteenPercent) {
    OBadge badge(QStringLiteral("安全"), OColor::success);
    const QImage img = ovra::test::renderWidget(badge, QSize(), Qt::white);
    const QSize hint = badge.sizeHint();
    EXPECT_EQ(img.size(), hint);
    // The colour mixed at 15 percent into white, channel by channel. For red, 0x1F is 31, so 1 -
    // 0.15 * (1 - 31 / 255) is 0.868, or about 221 of 255.
    const QColor expected =
        QColor::fromRgbF(1 - 0.15 * (1 - 0x1F / 255.0), 1 - 0.15 * (1 - 0xB8 / 255.0), 1 - 0.15 * (1 - 0x7A / 255.0));
    EXPECT_LE(channelDistance(img.pixelColor(hint.width() / 2, 1), expected), 8);
}

TEST(Buttons, SizeVariantsAndPressedValues) {
    struct Case {
        OButtonStyle style;
        double size, ph, pv, opacity;
    };
    // The first two rows show that the second flag wins over the third: with both set the font is
    // 22, with the third but not the second it is 13. Secondary styles share the sizes of the
    // matching primary ones but fade to 0.8 instead of 0.85.
    const Case cases[] = {
        {OPrimaryButtonStyle{true, true, true}, 22, 32, 16, 0.85},
        {OPrimaryButtonStyle{true, false, true}, 13, 12, 8, 0.85},
        {OPrimaryButtonStyle{false, false, false}, 15, 24, 12, 0.85},
        {OSecondaryButtonStyle{true}, 13, 12, 8, 0.8},
        {OSecondaryButtonStyle{false}, 15, 24, 12, 0.8},
    };
    for (const auto& c : cases) {
        const OButtonLook look = OButtonLook::of(c.style);
        EXPECT_DOUBLE_EQ(look.font.size, c.size);
        EXPECT_DOUBLE_EQ(look.paddingH, c.ph);
        EXPECT_DOUBLE_EQ(look.paddingV, c.pv);
        EXPECT_DOUBLE_EQ(look.pressedOpacity, c.opacity);
        EXPECT_DOUBLE_EQ(look.pressedScale, 0.97);
    }
    EXPECT_DOUBLE_EQ(OButtonLook::of(OPrimaryButtonStyle{}).pressedGlowRadius, 4);
}

TEST(Buttons, PressSpringsAndClickReachesTheCaller) {
    OButton button(QStringLiteral("开始扫描"), OPrimaryButtonStyle{true, false, false});
    ovra::test::renderWidget(button);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    OFrameClock::pin(10.0);
    QTest::mousePress(&button, Qt::LeftButton);
    OFrameClock::pin(12.0);
    EXPECT_NEAR(button.pressAmount(), 1, 1e-3);
    // The clock still stands at 12.0, so the release springs from there and 0.1 later is between
    // both ends. The click is sent during the release, not after the spring.
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    OFrameClock::pin(12.1);
    const double mid = button.pressAmount();
    EXPECT_GT(mid, 0.0);
    EXPECT_LT(mid, 1.0);
    OFrameClock::pin(std::nullopt);
}

TEST(Buttons, PrimaryFollowsTheThemeAndDisabledLooksNeutral) {
    ovra::test::ThemeGuard theme(OTheme::terminal());
    // Effects draw only inside a parent, as buttons always are.
    QWidget host;
    auto* primary = new OButton(QStringLiteral("清理"), OPrimaryButtonStyle{true, false, false}, &host);
    auto* disabled = new OButton(QStringLiteral("清理"), OPrimaryButtonStyle{false, false, false}, &host);
    primary->move(20, 20);
    disabled->move(20, 100);
    primary->resize(primary->sizeHint());
    disabled->resize(disabled->sizeHint());
    const QImage img = ovra::test::renderWidget(host, QSize(300, 200), Qt::white);
    const int mid = primary->height() / 2;
    // 8 px in from the left edge is side padding, so the sample is fill and no label.
    const QColor fill = img.pixelColor(20 + 8, 20 + mid);
    EXPECT_GT(fill.green(), fill.red() + 40);
    // Below the button the host is white, so a lightness under 255 can come only from the glow.
    EXPECT_LT(img.pixelColor(20 + primary->width() / 2, 20 + primary->height() + 4).lightness(), 255); // the glow
    EXPECT_LE(channelDistance(img.pixelColor(20 + 8, 100 + mid), OColor::surfaceAlt.resolve(false)), 8);
    // A disabled button keeps its effect object but gives it no layers.
    EXPECT_EQ(qobject_cast<OShadowEffect*>(disabled->graphicsEffect())->layers().size(), 0);
}

TEST(Buttons, AButtonSwitchedOffLooksSwitchedOffWhateverItsStyle) {
    QWidget host;
    struct Case {
        const char* name;
        OButtonStyle style;
        QColor enabledLabel;
    } cases[] = {{"primary", OPrimaryButtonStyle{true, false, false}, OColor::onAccent.resolve(false)},
                 {"secondary", OSecondaryButtonStyle{}, OColor::textPrimary.resolve(false)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* button = new OButton(QStringLiteral("检查更新"), c.style, &host);
        button->resize(button->sizeHint());
        EXPECT_TRUE(button->looksEnabled());
        EXPECT_EQ(button->labelColor(false), c.enabledLabel);
        // Here Qt's own enabled flag is switched, not the first flag of the style. Label colour
        // and glow must follow it at once, with no render in between, and the colour must return
        // when it is switched back.
        button->setEnabled(false);
        EXPECT_FALSE(button->looksEnabled());
        EXPECT_EQ(button->labelColor(false), OColor::textTertiary.resolve(false));
        // The effect is optional for a style, so its layers are checked only when there is one.
        if (auto* glow = qobject_cast<OShadowEffect*>(button->graphicsEffect())) {
            EXPECT_TRUE(glow->layers().empty());
        }
        button->setEnabled(true);
        EXPECT_EQ(button->labelColor(false), c.enabledLabel);
    }
}

TEST(HoverLift, RisesWithAShadowAndSettlesBack) {
    QWidget w;
    HoverLift* lift = hoverLift(&w, 2);
    auto* fx = qobject_cast<OShadowEffect*>(w.graphicsEffect());
    ASSERT_NE(fx, nullptr);
    OFrameClock::pin(50.0);
    lift->hover()->setHovered(true);
    OFrameClock::pin(55.0);
    // As with the metric card, the repeated call brings the effect to the new time.
    lift->hover()->setHovered(true);
    EXPECT_NEAR(fx->shift().y(), -2, 1e-3);
    ASSERT_EQ(fx->extraLayers().size(), 1);
    EXPECT_NEAR(fx->extraLayers()[0].offset.y(), 10, 1e-3);
    EXPECT_NEAR(fx->extraLayers()[0].color.alphaF(), 0.14, 0.005);
    lift->hover()->setHovered(false);
    OFrameClock::pin(60.0);
    lift->hover()->setHovered(false);
    EXPECT_NEAR(fx->shift().y(), 0, 1e-3);
    // Once settled, the layer is removed and not kept at zero opacity.
    EXPECT_TRUE(fx->extraLayers().isEmpty());
    OFrameClock::pin(std::nullopt);
}
