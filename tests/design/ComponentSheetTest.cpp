/*
 * Renders design components onto one 1000 by 1380 page, once light and once dark, and saves each
 * page as a PNG to be looked at. The builder places widgets at fixed coordinates, renders them at
 * two pinned clock times and returns the second picture. The test checks only the size, the save
 * and the lightness of one background pixel, so a component that is drawn wrongly does not fail
 * it. The frame clock is global, so its pin is released before the builder returns.
 */
#include "DesignTestSupport.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/OMiniRing.h"
#include "design/charts/ORingGauge.h"
#include "design/charts/OScanOrb.h"
#include "design/charts/OSegmentBar.h"
#include "design/charts/OSpeedGauge.h"
#include "design/controls/AppBackground.h"
#include "design/controls/OBadge.h"
#include "design/controls/OButton.h"
#include "design/controls/OCard.h"
#include "design/controls/OCelebrationBurst.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OHeaderBar.h"
#include "design/controls/OIconTile.h"
#include "design/controls/OMetricCard.h"
#include "design/controls/OSkeleton.h"
#include "design/controls/OSpinner.h"
#include "design/controls/OStatCard.h"
#include "design/controls/OThumbnail.h"
#include "design/controls/ThumbnailCache.h"
#include "design/motion/OFrameClock.h"
#include "design/tokens/OColor.h"

#include <QLabel>
#include <QPainter>

#include <cmath>
#include <gtest/gtest.h>

using namespace ovra;

namespace {

// A canvas with the app background under every component, placed by hand.
class Sheet : public QWidget {
public:
    // The scheme is looked up from the sheet at each paint, so the background follows the same
    // forced property as the components on it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        AppBackground::paint(p, rect(), OAppearance::isDark(this));
    }
    // Adopts the widget, so the sheet deletes it and callers can pass a bare new.
    // QWidget::setParent moves a widget to (0, 0), so move has to come after it. A width or height
    // that is not positive falls back to the size hint. The concrete type is returned so callers
    // can go on to read its width or call its own methods.
    template <class W>
    W* put(W* w, int x, int y, int width = -1, int height = -1) {
        w->setParent(this);
        w->move(x, y);
        w->resize(width > 0 ? width : w->sizeHint().width(), height > 0 ? height : w->sizeHint().height());
        return w;
    }
};

QImage componentSheet(bool dark) {
    Sheet sheet;
    // Forces the scheme on this sheet alone and leaves the application's choice untouched; the
    // components reach it through their parent.
    sheet.setProperty(OAppearance::schemeProperty, dark ? "dark" : "light");
    sheet.put(new OHeaderBar(QStringLiteral("系统监控"), QStringLiteral("实时数据"),
                             new OBadge(QStringLiteral("实时"), OColor::success)),
              0, 0, 1000);
    sheet.put(new OMetricCard(QStringLiteral("42%"), QStringLiteral("CPU"), 0.42, OColor::metricCPU()), 24, 90, 220);
    // 0.81 lies between the gauge limits 0.78 and 0.9, so this card shows the warning colours.
    sheet.put(new OMetricCard(QStringLiteral("81%"), QStringLiteral("内存"), 0.81, OColor::gauge(0.81)), 260, 90, 220);
    sheet.put(new OStatCard("bolt.fill", {}, QStringLiteral("12.4 GB"), QStringLiteral("已释放")), 500, 90, 200);
    auto* card =
        sheet.put(new OCard({.padding = 16, .elevated = true}, new QLabel(QStringLiteral("卡片内容"))), 720, 90, 250, 80);
    Q_UNUSED(card);
    int x = 24;
    // Primary and secondary styles are different types; wrapping each in OButtonStyle gives the
    // list a single element type.
    for (const OButtonStyle& style :
         {OButtonStyle(OPrimaryButtonStyle{true, true, false}), OButtonStyle(OPrimaryButtonStyle{}),
          OButtonStyle(OPrimaryButtonStyle{true, false, true}), OButtonStyle(OPrimaryButtonStyle{false, false, false}),
          OButtonStyle(OSecondaryButtonStyle{}), OButtonStyle(OSecondaryButtonStyle{true})}) {
        auto* b = sheet.put(new OButton(QStringLiteral("开始扫描"), style), x, 230);
        x += b->width() + 16;
    }
    x = 24;
    // Only the first entry names std::pair. It fixes the element type, and the plain braces after
    // it are converted to that type, so it must stay first.
    for (auto [text, color] :
         {std::pair{"安全", OColor::success}, {"注意", OColor::warning}, {"危险", OColor::danger}, {"信息", OColor::info}}) {
        auto* b = sheet.put(new OBadge(QString::fromUtf8(text), color), x, 310);
        x += b->width() + 8;
    }
    // The fraction and the "68" in the centre are separate arguments; changing one means changing
    // the other by hand.
    sheet.put(new ORingGauge(0.68, {}, {.size = 160, .lineWidth = 14, .a11yLabel = QStringLiteral("健康")},
                             new QLabel(QStringLiteral("68"))),
              24, 360);
    sheet.put(new ORingGauge(0.35, OColor::metricMemory(), {.size = 110, .lineWidth = 10, .spinning = true}), 210, 385);
    sheet.put(new OSpinner({.size = 40, .lineWidth = 4}), 340, 420);
    x = 400;
    // Covers each gauge band: 0.0 and 0.3 take the theme's ring colours, 0.8 the warning colours
    // and 1.0 the danger colours.
    for (double f : {0.0, 0.3, 0.8, 1.0}) {
        sheet.put(new OMiniRing(f, OColor::gauge(f), {.size = 46, .lineWidth = 5.5}), x, 420);
        x += 60;
    }
    // x carries on from the rings: 400 + 4 * 60 = 640, so the tiles start at 660 and the sixth
    // ends at 660 + 5 * 48 + 36 = 936, inside the page.
    for (const char* name : {"folder.fill", "doc.fill", "film.fill", "music.note", "trash.fill", "gearshape.fill"}) {
        sheet.put(new OIconTile(name, {}, {.size = 36, .flat = false}), x + 20, 380);
        sheet.put(new OIconTile(name, {OColor::info}, {.size = 36, .flat = true}), x + 20, 430);
        x += 48;
    }
    sheet.put(new ODiskBar(0.45, QStringLiteral("已用 45%"), {.height = 8}), 24, 560, 300);
    sheet.put(new ODiskBar(0.8, QString(), {.height = 8}), 24, 610, 300);
    sheet.put(new ODiskBar(0.95, QString(), {.height = 8}), 24, 630, 300);
    // The shares add up to 0.8, which leaves a fifth of the bar that no segment claims.
    sheet.put(new OSegmentBar({{1, 0.35, OColor::memApp()},
                               {2, 0.2, OColor::memWired()},
                               {3, 0.15, OColor::memCompressed},
                               {4, 0.1, OColor::memCached()}},
                              12),
              24, 660, 300);
    int toggles = 0;
    sheet.put(new OCheckbox(true, OColor::brandGradientColors(), [&] { ++toggles; }), 24, 700);
    sheet.put(new OCheckbox(false, OColor::brandGradientColors(), [&] { ++toggles; }), 54, 700);
    sheet.put(new OLiveDot(OColor::success, 7), 94, 706);
    sheet.put(new OSkeletonRows(3), 360, 560, 280);
    sheet.put(new OSkeleton({.width = 120.0, .height = 14, .cornerRadius = 6}), 360, 640);
    std::vector<double> history;
    // A fixed sine gives the same curve on each run. It stays between 0.15 and 0.75, and 60
    // samples at a sixth of a radian cover about one and a half waves.
    for (int i = 0; i < 60; ++i) history.push_back(0.45 + 0.3 * std::sin(i / 6.0));
    auto* chart =
        sheet.put(new OLineChart(history, OColor::metricCPU(), {.fill = true, .dot = true, .grid = true, .lineWidth = 2},
                                 [](int k) { return QStringLiteral("%1%").arg(k); }),
                  660, 540, 320, 160);
    // Sets the hover position directly, because no mouse moves over a widget that is only
    // rendered.
    chart->setHoverFraction(0.6);
    sheet.put(new OEmptyState("checkmark.circle.fill", QStringLiteral("清理完成"),
                              QStringLiteral("已释放 12.4 GB 空间，系统运行更加流畅。"), OEmptyState::Kind::success),
              24, 740, 460, 300);
    sheet.put(new OEmptyState("exclamationmark.triangle.fill", QStringLiteral("扫描失败"), QStringLiteral("无法读取部分文件夹。"),
                              OEmptyState::Kind::error),
              500, 740, 460, 300);
    sheet.put(new OScanOrb(QStringLiteral("3.2 GB"), QStringLiteral("已找到"), {}, 260, 0.42), 40, 1090);
    sheet.put(new OSpeedGauge(1834, 3000, QStringLiteral("写入"), OColor::metricDisk(), {.size = 160, .active = true}), 340,
              1100);
    sheet.put(new OSpeedGauge(612, 3000, QStringLiteral("读取"), OColor::metricDisk(), {.size = 160, .active = false}), 520,
              1100);
    sheet.put(new OCometSpinner(28, OColor::metricDisk()), 700, 1100);
    QImage photo(64, 64, QImage::Format_ARGB32);
    photo.fill(QColor(0x46, 0xB3, 0xAC));
    // Seeds the cache under the very path the thumbnails below are given, so the photo needs no
    // file on disk. The key must match theirs exactly.
    ThumbnailCache::shared().insert(QStringLiteral("/sheet/photo.jpg"), photo);
    x = 700;
    for (const char* loc : {"/sheet/photo.jpg", "/sheet/folder/", "/sheet/song.mp3", "/sheet/a.zip", "/sheet/notes.txt"}) {
        sheet.put(new OThumbnail(QString::fromUtf8(loc), {.side = 30, .corner = 6}), x, 1160);
        x += 40;
    }
    sheet.put(new OThumbnail(QStringLiteral("/sheet/photo.jpg"), {.side = 104, .corner = 12}), 700, 1210);
    sheet.put(new OThumbnail(QStringLiteral("/sheet/movie.mp4"), {.side = 104, .corner = 12}), 820, 1210);
    // Time stands still from here, so the gap between the two renders is exactly 0.42 s however
    // slow the machine is. The burst is added after the pin and last of all, which also stacks it
    // above the siblings it overlaps.
    OFrameClock::pin(1000.0);
    sheet.put(new OCelebrationBurst({OColor::success, OColor::accentTeal, OColor::brand()}), 320, 1000, 360, 360);
    // Gives the page its size and a first frame at the starting time; that picture is dropped. The
    // second call passes no size, yet the caller still expects 1000 by 1380.
    const QImage first = ovra::test::renderWidget(sheet, QSize(1000, 1380));
    Q_UNUSED(first);
    OFrameClock::pin(1000.0 + 0.42); // mid-spin, entrances finished
    const QImage img = ovra::test::renderWidget(sheet);
    // Without this the clock would stay fixed at 1000.42 for whatever runs next in the process.
    OFrameClock::pin(std::nullopt);
    return img;
}

} // namespace

TEST(ComponentSheet, LightAndDarkSheetsAreWritten) {
    for (bool dark : {false, true}) {
        const QImage img = componentSheet(dark);
        // Stops the test before the pixel lookup below, which needs an image at least this large.
        // A failure on the light sheet also skips the dark one.
        ASSERT_EQ(img.size(), QSize(1000, 1380));
        const QString path = ovra::test::artifactPath(dark ? "design-components-dark.png" : "design-components-light.png");
        ASSERT_TRUE(img.save(path)) << path.toStdString();
        // Ten pixels in from the bottom right corner, below the burst, which ends at y = 1360, so
        // this should be bare background.
        const QColor canvas = img.pixelColor(990, 1370);
        // Lightness runs from 0 to 255, and the comparison works both ways: a dark page must be
        // under 60 and a light one must not. For scale, OColor::canvasBottom has lightness 242 in
        // light (0xEDEFF7) and 11 in dark (0x07080F).
        EXPECT_EQ(canvas.lightness() < 60, dark);
    }
}
