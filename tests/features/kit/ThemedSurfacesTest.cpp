// What the app does not draw itself (message boxes, the file chooser, the scroll bars of its
// lists) takes the app's colours in both appearances, and a rounded dialog never shows black
// corners where the desktop does not composite windows.
#include "design/tokens/AppAppearance.h"
#include "design/tokens/AppPalette.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OContrast.h"
#include "features/kit/ConfirmationDialog.h"
#include "features/kit/FileChooser.h"
#include "features/kit/NoticeDialog.h"
#include "features/kit/PageScrollArea.h"
#include "platform/desktop/WindowCompositing.h"
#include "testkit/Artifacts.h"
#include "testkit/TempDir.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace ovra;

namespace {

// The mean grey of an image (0 black, 255 white).
double brightness(const QImage& source) {
    // Every pixel is 32 bits wide after this, so the cast of a scan line to QRgb below holds
    // whatever format the picture came in.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) sum += qGray(line[x]);
    }
    // A null image gives 0 instead of a division of 0 by 0. The count is multiplied as double, so
    // a large picture cannot overflow int. One black and one white pixel give 255 / 2 = 127.5.
    return image.isNull() ? 0 : sum / (double(image.width()) * image.height());
}

double contrast(const QColor& a, const QColor& b) { return OContrast::ratio(a, b); }

// The appearance and the compositing answer are static settings that outlive a test's own widgets,
// so the tests share this fixture to put them back.
class ThemedSurfaces : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, so a test that stops halfway does not hand its appearance to
    // the next one.
    void TearDown() override {
        OAppearance::setChoice(AppAppearance::system);
        WindowCompositing::setForTesting(std::nullopt);
    }

    // Handling a show can post further events, such as layout and paint ones, so one pass may
    // leave work behind. A shot taken before this could miss them.
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // The result of the save is dropped: a picture that cannot be written fails no test. The
    // suffix in `name` picks the file format.
    static void keep(const QImage& image, const QString& name) { image.save(QDir(test::artifactsDir()).filePath(name)); }
};

} // namespace

TEST_F(ThemedSurfaces, ThePaletteOfEachAppearanceIsTheAppsAndReadable) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Built straight from the flag, so both palettes are checked without switching the
        // application's.
        const QPalette p = AppPalette::of(dark);
        EXPECT_EQ(p.color(QPalette::Window), OColor::canvasTop.resolve(dark));
        EXPECT_EQ(p.color(QPalette::Base), OColor::surface.resolve(dark));
        EXPECT_EQ(p.color(QPalette::Highlight), OColor::brand().resolve(dark));
        // Each pair is a text role and the role it is drawn on. color() without a group reads the
        // palette's current group, so the disabled colours are not covered.
        for (const auto& [text, ground] :
             {std::pair{QPalette::WindowText, QPalette::Window}, std::pair{QPalette::Text, QPalette::Base},
              std::pair{QPalette::ButtonText, QPalette::Button}, std::pair{QPalette::ToolTipText, QPalette::ToolTipBase}})
            EXPECT_GE(contrast(p.color(text), p.color(ground)), 4.5) << text << " on " << ground;
        // One comparison serves both passes: dark needs a lightness of 127 or less, light one of
        // 128 or more.
        EXPECT_EQ(p.color(QPalette::Window).lightness() < 128, dark);
    }

    // The application's palette follows the choice, and "system" still reads the desktop's.
    const QPalette desktop = AppPalette::desktop();
    OAppearance::setChoice(AppAppearance::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), OColor::canvasTop.resolve(true));
    OAppearance::setChoice(AppAppearance::light);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), OColor::canvasTop.resolve(false));
    OAppearance::setChoice(AppAppearance::system);
    // `desktop` was read before the two choices above, so this fails if the app's own dark or
    // light colours leak into what counts as the desktop's.
    EXPECT_EQ(AppPalette::desktop(), desktop);
    // The expected palette is worked out from the desktop at hand, so the test holds on a dark or
    // a light one: a window lightness of 40 asks for of(true), 240 for of(false).
    EXPECT_EQ(QApplication::palette(), AppPalette::of(desktop.color(QPalette::Window).lightness() < 128));
}

// A notice, the file chooser and a list's full scroll bar, filmed in each appearance: dark
// surfaces in dark mode, light ones in light mode.
TEST_F(ThemedSurfaces, ToolkitDialogsAndScrollBarsFollowTheAppearance) {
    for (const auto appearance : {AppAppearance::dark, AppAppearance::light}) {
        const bool dark = appearance == AppAppearance::dark;
        const QString name = QString::fromStdString(AppAppearanceInfo::rawValue(appearance));
        SCOPED_TRACE(name.toStdString());
        // Chosen before the widgets of this pass are built: the shots cover widgets made under an
        // appearance, not open ones that live through a switch.
        OAppearance::setChoice(appearance);
        // The two bounds leave a wide gap, so a half-themed surface fails either way: a mean of
        // 120 is too light for dark and too dark for light.
        const auto expectShade = [&](const QImage& shot, const char* what) {
            const double b = brightness(shot);
            if (dark)
                EXPECT_LT(b, 80) << what;
            else
                EXPECT_GT(b, 180) << what;
        };

        NoticeDialog notice(QStringLiteral("标题"), QStringLiteral("正文"), QStringLiteral("notice"), nullptr);
        notice.show();
        settle();
        const QImage noticeShot = notice.grab().toImage();
        keep(noticeShot, QStringLiteral("themed-notice-%1.png").arg(name));
        expectShade(noticeShot, "notice");
        // Hidden, not closed: the notice is a local object, which a close would delete if
        // WA_DeleteOnClose were set on it.
        notice.hide();

        // Declared before the chooser and so destroyed after it: the folder exists as long as the
        // dialog that lists it.
        test::TempDir folder;
        folder.write("笔记.txt", "a few words\n");
        FileChooser chooser(nullptr, QStringLiteral("选择"), folder.path(), FileChooser::Pick::folder);
        chooser.resize(640, 420);
        chooser.show();
        settle();
        const QImage chooserShot = chooser.grab().toImage();
        keep(chooserShot, QStringLiteral("themed-file-chooser-%1.png").arg(name));
        expectShade(chooserShot, "file chooser");
        chooser.hide();

        // The full bar a long list keeps (the uninstaller's), its track and handle.
        auto* content = new QWidget;
        // Ten times the height of the list below, so there is something to scroll and the bar has
        // a reason to show.
        content->setMinimumHeight(2000);
        PageScrollArea list(content, {.slimBar = false});
        list.resize(300, 200);
        list.show();
        settle();
        QScrollBar* bar = list.verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QImage barShot = bar->grab().toImage();
        keep(barShot, QStringLiteral("themed-scroll-bar-%1.png").arg(name));
        expectShade(barShot, "scroll bar");
    }
}

// Rounded corners are clear where the desktop composites windows; elsewhere the dialog is a
// square card whose corners show its own surface, never a black that nothing blends away.
TEST_F(ThemedSurfaces, ADialogsCornersAreClearOnlyWhereWindowsAreComposited) {
    // Functions rather than finished dialogs, because each combination below needs a new dialog
    // built under its own settings.
    const std::function<std::unique_ptr<QDialog>()> dialogs[] = {
        [] {
            return std::make_unique<ConfirmationDialog>(
                ConfirmationTexts{QStringLiteral("确认"), QStringLiteral("删除"), QStringLiteral("说明")},
                ConfirmationDialog::Names{.dialog = QStringLiteral("confirm")}, nullptr);
        },
        [] {
            return std::make_unique<NoticeDialog>(QStringLiteral("标题"), QStringLiteral("正文"), QStringLiteral("notice"),
                                                  nullptr);
        },
    };
    for (const auto& make : dialogs)
        for (const bool composited : {true, false}) {
            for (const auto appearance : {AppAppearance::dark, AppAppearance::light}) {
                const bool dark = appearance == AppAppearance::dark;
                // This and the appearance must be set before make(), so that the dialog is built
                // under both.
                WindowCompositing::setForTesting(composited);
                OAppearance::setChoice(appearance);
                const auto dialog = make();
                // The unique_ptr owns the dialog; with this attribute on, a close would delete it
                // a second time.
                dialog->setAttribute(Qt::WA_DeleteOnClose, false);
                SCOPED_TRACE(dialog->objectName().toStdString() + (composited ? " composited " : " not composited ") +
                             (dark ? "dark" : "light"));
                dialog->show();
                settle();
                EXPECT_EQ(dialog->testAttribute(Qt::WA_TranslucentBackground), composited);
                // grab() renders the dialog alone, without the desktop behind it, so the alpha
                // read below is the dialog's own.
                const QImage shot = dialog->grab().toImage();
                keep(shot, QStringLiteral("%1-%2-%3.png")
                               .arg(dialog->objectName(), composited ? QStringLiteral("rounded") : QStringLiteral("square"),
                                    QString::fromStdString(AppAppearanceInfo::rawValue(appearance))));
                const QColor corner = shot.pixelColor(0, 0);
                if (composited) {
                    EXPECT_EQ(corner.alpha(), 0);
                } else {
                    EXPECT_EQ(corner.alpha(), 255);
                    // The border's colour, or the surface's: the card's own.
                    const QColor inside = shot.pixelColor(shot.width() / 2, 2);
                    // Read at the middle of the top edge, two rows down, away from the corners,
                    // and it must match exactly.
                    EXPECT_EQ(inside, OColor::surface.resolve(dark));
                    // Only the grey values are compared, with some tolerance: for a border grey of
                    // 60, a corner of 53 to 67 passes and 68 fails. A black corner fails wherever
                    // the border's grey is 8 or more.
                    EXPECT_LT(std::abs(qGray(corner.rgb()) - qGray(OColor::border.resolve(dark).rgb())), 8);
                }
                dialog->hide();
            }
        }
}
