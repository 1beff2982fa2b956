// The preview window opens whole on the screen's free area, centred over the window it came
// from, and is drawn on the app's canvas in either appearance.
#include "design/tokens/AppAppearance.h"
#include "features/kit/ItemPreview.h"
#include "testkit/Artifacts.h"
#include "testkit/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace ovra;

TEST(ItemPreviewPlacement, StaysInsideTheFreeAreaBoundedAndCentredOverItsWindow) {
    constexpr int m = ItemPreview::screenMargin;
    constexpr int t = ItemPreview::titleRoom;
    const QRect screen(0, 28, 1440, 872); // a panel takes the top 28 px
    struct Case {
        const char* name;
        QSize wanted;
        QRect over;
        QRect expected;
    };
    const Case cases[] = {
        {"centred over its window", {600, 400}, {200, 128, 1000, 700}, {400, 278, 600, 400}},
        {"no window: centred on the free area", {600, 400}, {}, {420, 28 + m + t + (872 - 2 * m - t - 400) / 2, 600, 400}},
        // The window sits low: the preview would run past the bottom edge.
        {"moved up from the bottom edge", {760, 649}, {340, 600, 760, 600}, {340, 900 - m - 649, 760, 649}},
        {"moved right from the left edge", {600, 300}, {-400, 300, 400, 300}, {m, 300, 600, 300}},
        {"moved below the panel and the title bar", {600, 300}, {400, 0, 600, 100}, {400, 28 + m + t, 600, 300}},
        {"bounded by the free area", {2000, 1200}, {0, 28, 1440, 872}, {m, 28 + m + t, 1440 - 2 * m, 872 - 2 * m - t}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect place = ItemPreview::placement(c.wanted, screen, c.over);
        EXPECT_EQ(place, c.expected);
        EXPECT_TRUE(screen.contains(place));
    }
    // A screen smaller than the margins: the whole free area, never more.
    const QRect tiny(0, 0, 40, 40);
    EXPECT_TRUE(tiny.contains(ItemPreview::placement({600, 400}, tiny, {})));
}

// A picture much taller than the screen: the preview shows it smaller and stays whole on the
// screen's free area, on the app's dark or light canvas.
TEST(ItemPreviewPlacement, ATallPictureOpensWholeOnTheScreenInEitherAppearance) {
    test::TempDir dir;
    const auto file = dir / "tall.png";
    QImage tall(600, 2400, QImage::Format_RGB32);
    tall.fill(QColor(128, 128, 128));
    ASSERT_TRUE(tall.save(QString::fromStdString(file.string())));

    for (const auto appearance : {AppAppearance::dark, AppAppearance::light}) {
        const bool dark = appearance == AppAppearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        OAppearance::setChoice(appearance);
        QPointer<ItemPreview> window = ItemPreview::show(file);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->content() != ItemPreview::Content::loading; }, 20000));
        ASSERT_EQ(window->content(), ItemPreview::Content::picture);
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        const QRect area = window->screen()->availableGeometry();
        EXPECT_TRUE(area.contains(window->geometry()))
            << window->geometry().y() << "+" << window->geometry().height() << " on " << area.height();
        auto* picture = window->findChild<QLabel*>(QStringLiteral("previewPicture"));
        ASSERT_TRUE(picture);
        EXPECT_LE(picture->pixmap().height(), area.height());
        EXPECT_TRUE(window->rect().contains(picture->geometry()));
        const QImage shot = window->grab().toImage();
        shot.save(QDir(test::artifactsDir()).filePath(QStringLiteral("item-preview-%1.png").arg(dark ? "dark" : "light")));
        // The canvas in a corner, clear of the picture and the texts.
        const int grey = qGray(shot.pixel(4, 4));
        if (dark)
            EXPECT_LT(grey, 50);
        else
            EXPECT_GT(grey, 220);
        window->close();
    }
    OAppearance::setChoice(AppAppearance::system);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A tiling desktop floats a dialog over its owner: the preview opened from a page (no anchor)
// is a dialog of the app's window, not a window of its own that takes a tile of the screen.
TEST(ItemPreviewPlacement, OpensAsADialogOfTheAppsWindow) {
    test::TempDir dir;
    const auto file = dir / "note.txt";
    {
        QFile out(QString::fromStdString(file.string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("hello");
    }
    QWidget main;
    main.resize(900, 600);
    main.show();
    main.activateWindow();
    QPointer<ItemPreview> fromPage = ItemPreview::show(file);
    ASSERT_TRUE(fromPage);
    EXPECT_EQ(fromPage->windowType(), Qt::Dialog);
    EXPECT_EQ(fromPage->parentWidget(), &main);
    ASSERT_TRUE(fromPage->windowHandle());
    EXPECT_EQ(fromPage->windowHandle()->transientParent(), main.windowHandle());
    // Another preview opened while the first is the active window still belongs to the app's window.
    fromPage->activateWindow();
    QApplication::setActiveWindow(fromPage);
    QPointer<ItemPreview> second = ItemPreview::show(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->parentWidget(), &main);
    delete second;
    delete fromPage;
}
