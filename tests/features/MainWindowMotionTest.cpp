// The main window's animations, driven frame by frame on a pinned frame time: where each one
// starts, that it settles in its end state, and that every frame clock stops afterwards.
#include "WindowTestBase.h"
#include "design/controls/OSegmented.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OGhost.h"
#include "design/motion/OMotion.h"
#include "design/motion/OTransaction.h"
#include "design/symbols/OSymbol.h"
#include "design/tokens/AppAppearance.h"
#include "features/model/AppEvents.h"
#include "features/shell/AppearanceToggle.h"
#include "features/shell/DetailView.h"
#include "features/shell/MainWindow.h"
#include "features/shell/OnboardingView.h"
#include "features/shell/PermissionBanner.h"
#include "features/shell/RootView.h"
#include "features/shell/SidebarTile.h"
#include "features/shell/SidebarView.h"
#include "infrastructure/ModuleCatalog.h"
#include "testkit/Artifacts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSplitter>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace ovra;
using namespace ovra::test;
using ovra::test::artifactsDir;

namespace {

// Common ground for the animation tests: each test builds its own model and window, pins the time
// at which a change happens, then asks for single frames at later times. Nothing here waits for
// real time, so the values read after a frame depend on the pinned time alone.
class MainWindowMotionTest : public WindowTestBase {
protected:
    // Base of the pinned times, in the same unit as the animations' `duration`, because tests add
    // fractions of a duration to it.
    double t0 = 5000;

    // The clock is pinned before a test builds its window, so an entrance that begins when the
    // window is shown starts at exactly t0.
    void SetUp() override { OFrameClock::pin(t0); }
    // The pinned time and the reduce-motion switch are static state that outlives the window. Both
    // are put back here, also after a failed assertion, or the next test would inherit them.
    void TearDown() override {
        OFrameClock::pin(std::nullopt);
        OMotion::setReduceMotion(false);
    }

    // Draws one frame at the given time: every frame clock of the window runs its step.
    void frameAt(QWidget& window, double t) {
        // The time has to be pinned before the tickers are kicked, since their step works from the
        // pinned time.
        OFrameClock::pin(t);
        // The search is recursive, so tickers owned by nested widgets step too.
        for (auto* ticker : window.findChildren<OTicker*>()) ticker->kick();
        settle();
        // Objects released with deleteLater() can survive plain event processing when no event
        // loop is running. Sending these events by hand removes them within this frame, which lets
        // a test see through a QPointer that a finished ghost is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }

    // The live page sits where it settles, and neither it nor anything that holds it is drawn
    // through an opacity effect: that would render the whole page again on every frame.
    static void expectLiveInPlace(DetailView& detail) {
        // A fatal assertion leaves only this helper; the calling test carries on with its next
        // line.
        ASSERT_NE(detail.page(), nullptr);
        const QWidget* slot = detail.pageHolder()->parentWidget();
        // Mapping to the slot adds up the offsets of the page and of every widget between, so a
        // shifted holder is caught as well as a shifted page.
        EXPECT_EQ(detail.page()->mapTo(slot, QPoint(0, 0)), QPoint(0, 0));
        EXPECT_EQ(detail.page()->size(), slot->size());
        // The walk goes from the page up to the top-level window, because an effect on any
        // ancestor would draw the page through it too.
        for (const QWidget* w = detail.page(); w; w = w->parentWidget()) {
            // A fade effect may stay installed as long as it is disabled.
            const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(w->graphicsEffect());
            EXPECT_TRUE(!fade || !fade->isEnabled()) << w->metaObject()->className();
        }
    }

    // One running ticker anywhere below the window is enough for true, so false means the whole
    // window is at rest.
    static bool anyClockRunning(QWidget& window) {
        for (auto* ticker : window.findChildren<OTicker*>())
            if (ticker->running()) return true;
        return false;
    }
};

} // namespace

// Follows one row click from the frame of the click through the middle to rest, then tries three
// other ways to change the page: the gear, two selections in a row with no frame between, and the
// app-wide settings request.
TEST_F(MainWindowMotionTest, RowClickSpringsTheHighlightAndCrossfadesThePage) {
    f.fullDiskAccess = true;
    auto m = model();
    MainWindow window(*m);
    showAtMinimum(window);
    // Lets whatever started with the window run out first. Otherwise a clock still running from
    // the opening would be mistaken for one started by the click.
    frameAt(window, t0 + 5);
    ASSERT_FALSE(anyClockRunning(window));
    auto* sidebar = window.root()->sidebar();
    auto* detail = window.root()->detail();
    auto* home = sidebar->tile(ModuleID::smartScan);
    auto* hardware = sidebar->tile(ModuleID::hardware);

    const double start = t0 + 10;
    // Only the time is pinned, no ticker is kicked: the click takes this as its starting time, and
    // the values read right after it are those before any step.
    OFrameClock::pin(start);
    QTest::mouseClick(hardware, Qt::LeftButton);
    EXPECT_EQ(m->selection(), ModuleID::hardware);
    EXPECT_EQ(std::string(pageName(detail->route().kind)), "HardwareView");
    // The frame of the click: nothing has moved yet.
    EXPECT_DOUBLE_EQ(hardware->highlight(), 0.0);
    EXPECT_DOUBLE_EQ(home->highlight(), 1.0);
    EXPECT_DOUBLE_EQ(detail->pageEntrance(), 0.0);
    // Held in a QPointer because the ghost is destroyed during the test; the pointer then turns
    // null by itself, which is checked further down.
    QPointer<OGhost> leaving = detail->leavingPage();
    ASSERT_FALSE(leaving.isNull());
    EXPECT_TRUE(anyClockRunning(window));
    // The new page is in place and drawn as it is from the start, under the fading snapshot.
    frameAt(window, start);
    EXPECT_DOUBLE_EQ(leaving->progress(), 0.0);
    expectLiveInPlace(*detail);

    // Half way through the crossfade the spring has most of the way behind it.
    frameAt(window, start + OMotion::crossfade.duration / 2);
    EXPECT_GT(hardware->highlight(), 0.5);
    EXPECT_LT(home->highlight(), 0.5);
    // The crossfade eases in and out, so half its duration gives a value near 0.5. The wide bounds
    // prove that it is under way without fixing the exact curve.
    EXPECT_GT(detail->pageEntrance(), 0.2);
    EXPECT_LT(detail->pageEntrance(), 0.8);
    EXPECT_GT(leaving->progress(), 0.2);
    EXPECT_LT(leaving->progress(), 0.8);
    expectLiveInPlace(*detail);

    // Far past the end of both animations, so the values must be exactly 0 or 1, not merely close.
    frameAt(window, start + 5);
    EXPECT_DOUBLE_EQ(hardware->highlight(), 1.0);
    EXPECT_DOUBLE_EQ(home->highlight(), 0.0);
    EXPECT_DOUBLE_EQ(detail->pageEntrance(), 1.0);
    expectLiveInPlace(*detail);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_FALSE(anyClockRunning(window));

    // The gear has no animation of its own: the rows let go at once, the page still crossfades.
    OFrameClock::pin(start + 10);
    QTest::mouseClick(sidebar->settingsButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(hardware->highlight(), 0.0);
    EXPECT_DOUBLE_EQ(detail->pageEntrance(), 0.0);
    frameAt(window, start + 15);
    EXPECT_FALSE(anyClockRunning(window));

    // Passing through a page before it was ever drawn: the drawn page leaves as a snapshot, the
    // undrawn one without any, and the page chosen last still rises in.
    OFrameClock::pin(start + 16);
    // No frame is drawn between this selection and the next one, so the trash page is replaced
    // before it was ever painted.
    m->setSelection(ModuleID::trash);
    const QPointer<OGhost> drawn = detail->leavingPage();
    ASSERT_FALSE(drawn.isNull());
    m->setSelection(ModuleID::largeFiles);
    // The second change keeps the ghost of the first instead of replacing it or stacking another
    // on top.
    EXPECT_EQ(detail->leavingPage(), drawn);
    EXPECT_EQ(detail->findChildren<OGhost*>().size(), 1);
    EXPECT_DOUBLE_EQ(detail->pageEntrance(), 0.0);
    frameAt(window, start + 17);
    EXPECT_DOUBLE_EQ(detail->pageEntrance(), 1.0);

    // The app-wide settings request springs: from another page the old row fades out.
    m->setSelection(ModuleID::monitor);
    // Finishes the change to the monitor page, begun at start + 17, so that the settings request
    // starts from a window at rest.
    frameAt(window, start + 20);
    OFrameClock::pin(start + 20);
    AppEvents::shared().postOpenSettings();
    EXPECT_EQ(m->selection(), ModuleID::settings);
    // Still full right after the request, whereas the gear dropped the highlight to 0 at once:
    // this is how the two routes to settings differ.
    EXPECT_DOUBLE_EQ(sidebar->tile(ModuleID::monitor)->highlight(), 1.0);
    frameAt(window, start + 25);
    EXPECT_DOUBLE_EQ(sidebar->tile(ModuleID::monitor)->highlight(), 0.0);
    EXPECT_FALSE(anyClockRunning(window));
}

// Filmed frame by frame, a page change in either appearance never shows the column brighter
// than the brighter of the two pages it joins, nor darker than the darker: the leaving page
// fades away with the canvas it was drawn on, not over a sheet of the palette's colour.
TEST_F(MainWindowMotionTest, PageChangeFramesStayBetweenTheTwoPagesBrightness) {
    f.fullDiskAccess = true;
    for (const auto appearance : {AppAppearance::dark, AppAppearance::light}) {
        const std::string name = AppAppearanceInfo::rawValue(appearance);
        SCOPED_TRACE(name);
        auto m = model();
        m->setAppearance(appearance);
        MainWindow window(*m);
        showAtMinimum(window);
        auto* detail = window.root()->detail();
        // Grabs only the detail column, in window coordinates, so the moving highlight in the
        // sidebar has no part in the brightness. The conversion gives 32-bit pixels, which the
        // QRgb cast on each scan line relies on.
        const auto film = [&] {
            return window.grab(QRect(detail->mapTo(&window, QPoint(0, 0)), detail->size()))
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        // Mean grey value of a frame, from 0 for black to 255 for white.
        const auto brightness = [](const QImage& frame) {
            double sum = 0;
            for (int y = 0; y < frame.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
                for (int x = 0; x < frame.width(); ++x) sum += qGray(line[x]);
            }
            // The cast comes before the multiplication, so the pixel count is computed in double
            // and cannot overflow an int.
            return sum / (double(frame.width()) * frame.height());
        };
        const double start = t0 + 10;
        frameAt(window, start - 5);
        const QImage before = film();

        OFrameClock::pin(start);
        QTest::mouseClick(window.root()->sidebar()->tile(ModuleID::hardware), Qt::LeftButton);
        ASSERT_NE(detail->leavingPage(), nullptr);
        std::vector<QImage> frames;
        // Nine frames at eighths of the crossfade: i = 0 is the moment of the click, i = 4 the
        // middle and i = 8 the full duration.
        for (int i = 0; i <= 8; ++i) {
            frameAt(window, start + OMotion::crossfade.duration * i / 8);
            frames.push_back(film());
        }
        // The ghost has to be gone before the last picture is taken, so that `after` shows the new
        // page alone.
        frameAt(window, start + 5);
        ASSERT_EQ(detail->leavingPage(), nullptr);
        const QImage after = film();

        const double from = brightness(before), to = brightness(after);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const double b = brightness(frames[i]);
            // The margin is two grey levels: between pages of 30 and 40, a frame may measure from
            // 28 to 42.
            EXPECT_LE(b, std::max(from, to) + 2) << "frame " << i << ": " << b << " between pages of " << from << " and " << to;
            EXPECT_GE(b, std::min(from, to) - 2) << "frame " << i << ": " << b << " between pages of " << from << " and " << to;
        }
        // The film, a quarter of the size: the page before, every frame, the page after.
        frames.insert(frames.begin(), before);
        frames.push_back(after);
        const QSize cell = before.size() / 4;
        // One column of eleven cells: nine frames plus the page before and the page after. The
        // image starts uninitialised, but the cells cover it completely.
        QImage strip(cell.width(), cell.height() * int(frames.size()), QImage::Format_RGB32);
        QPainter paint(&strip);
        for (std::size_t i = 0; i < frames.size(); ++i)
            paint.drawImage(QRect(QPoint(0, cell.height() * int(i)), cell), frames[i]);
        // The painter has to let go of the image before it is saved.
        paint.end();
        // The brightness checks do not stop the test, so the strip is written even when one of
        // them fails and can be looked at then.
        strip.save(QDir(artifactsDir()).filePath(QStringLiteral("page-change-film-%1.png").arg(QString::fromStdString(name))));
        m->setAppearance(AppAppearance::system);
    }
}

// Follows the highlight of two segments, the one chosen at the start and the one clicked, from one
// end state to the other.
TEST_F(MainWindowMotionTest, AppearanceSegmentEasesToTheChoice) {
    auto m = model();
    MainWindow window(*m);
    showAtMinimum(window);
    auto* toggle = window.root()->sidebar()->appearanceToggle();
    EXPECT_DOUBLE_EQ(toggle->highlight(AppearanceToggle::index(AppAppearance::system)), 1.0);
    const double start = t0 + 10;
    OFrameClock::pin(start);
    QTest::mouseClick(toggle->segment(AppearanceToggle::index(AppAppearance::dark)), Qt::LeftButton);
    EXPECT_EQ(m->appearance(), AppAppearance::dark);
    // The model already has the new appearance, but no frame has run since the click, so the
    // highlight has not moved yet.
    EXPECT_DOUBLE_EQ(toggle->highlight(AppearanceToggle::index(AppAppearance::dark)), 0.0);
    frameAt(window, start + AppearanceToggle::choiceAnimation.duration / 2);
    EXPECT_GT(toggle->highlight(AppearanceToggle::index(AppAppearance::dark)), 0.0);
    EXPECT_LT(toggle->highlight(AppearanceToggle::index(AppAppearance::dark)), 1.0);
    frameAt(window, start + 1);
    EXPECT_DOUBLE_EQ(toggle->highlight(AppearanceToggle::index(AppAppearance::dark)), 1.0);
    EXPECT_DOUBLE_EQ(toggle->highlight(AppearanceToggle::index(AppAppearance::system)), 0.0);
    EXPECT_FALSE(anyClockRunning(window));
    m->setAppearance(AppAppearance::system);
}

// The banner is taken out at once and a ghost of it plays the exit, while the page below moves
// from y = height to y = 0.
TEST_F(MainWindowMotionTest, ClosedBannerSlidesUpAndThePageFollows) {
    auto m = model();
    MainWindow window(*m);
    showAtMinimum(window);
    auto* detail = window.root()->detail();
    ASSERT_NE(detail->banner(), nullptr);
    // Read before the click, because banner() is null once it is closed and the later positions
    // are measured against this height.
    const int height = detail->banner()->height();
    ASSERT_GT(height, 0);
    EXPECT_EQ(detail->pageHolder()->parentWidget()->y(), height);

    const double start = t0 + 10;
    OFrameClock::pin(start);
    QTest::mouseClick(detail->banner()->closeButton(), Qt::LeftButton);
    // Events are processed here while the time stays at `start`, so the layout may update but the
    // slide has covered no distance.
    settle();
    EXPECT_EQ(detail->banner(), nullptr);
    QPointer<OGhost> leaving = detail->leavingBanner();
    ASSERT_FALSE(leaving.isNull());
    EXPECT_EQ(leaving->geometry().height(), height);
    // Until the first frame the page keeps its place under the leaving banner.
    EXPECT_EQ(detail->pageHolder()->parentWidget()->y(), height);

    // A moment early in the slide; the strict bounds below fail both if the page jumped to its end
    // and if it never left.
    frameAt(window, start + 0.06);
    const int midway = detail->pageHolder()->parentWidget()->y();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, height);

    frameAt(window, start + 5);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_EQ(detail->pageHolder()->parentWidget()->y(), 0);
    EXPECT_FALSE(anyClockRunning(window));
}

TEST_F(MainWindowMotionTest, OnboardingRisesInOnceAndFadesOutWhenDone) {
    // Passing false gives a model whose window opens with the onboarding overlay.
    auto m = model(false);
    MainWindow window(*m);
    showAtMinimum(window);
    auto* overlay = window.root()->onboarding();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->appeared());
    EXPECT_DOUBLE_EQ(overlay->entrance(), 0.0);
    // At an entrance of 0 the content sits lower by the full rise; y is a whole pixel, hence the
    // cast.
    EXPECT_EQ(overlay->content()->y(), static_cast<int>(OnboardingView::entranceRise));

    frameAt(window, t0 + 0.15);
    EXPECT_GT(overlay->entrance(), 0.0);
    EXPECT_LT(overlay->content()->y(), static_cast<int>(OnboardingView::entranceRise));
    frameAt(window, t0 + 5);
    EXPECT_DOUBLE_EQ(overlay->entrance(), 1.0);
    EXPECT_EQ(overlay->content()->geometry(), overlay->rect());
    // The fade effect is still installed at the end but switched off, so the settled content is
    // not drawn through it.
    EXPECT_FALSE(overlay->content()->graphicsEffect()->isEnabled());
    EXPECT_FALSE(anyClockRunning(window));

    // Shown again (the window closed and reopened), it does not play its entrance again.
    window.hide();
    window.show();
    settle();
    // The time is still pinned at t0 + 5, so an entrance started over by show() would read 0 here.
    EXPECT_DOUBLE_EQ(overlay->entrance(), 1.0);

    OFrameClock::pin(t0 + 10);
    QTest::mouseClick(overlay->startButton(), Qt::LeftButton);
    settle();
    // The real overlay leaves the window at once; only its ghost remains for the fade.
    EXPECT_EQ(window.root()->onboarding(), nullptr);
    QPointer<OGhost> leaving = window.root()->leavingOnboarding();
    ASSERT_FALSE(leaving.isNull());
    EXPECT_DOUBLE_EQ(leaving->progress(), 0.0);
    // Half of the exit spring's own duration, counted from the click at t0 + 10.
    frameAt(window, t0 + 10 + AppModel::onboardingExitSpring.duration / 2);
    EXPECT_GT(leaving->progress(), 0.0);
    frameAt(window, t0 + 15);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_FALSE(anyClockRunning(window));
}

// A new theme leaves a ghost of the old columns to fade over the new ones, while a new language
// takes effect without one.
TEST_F(MainWindowMotionTest, ThemeChangeCrossfadesTheColumnsLanguageChangeDoesNot) {
    auto m = model();
    MainWindow window(*m);
    showAtMinimum(window);
    frameAt(window, t0 + 5);
    OFrameClock::pin(t0 + 10);
    m->setThemeID("ocean");
    settle();
    QPointer<OGhost> leaving = window.root()->leavingColumns();
    ASSERT_FALSE(leaving.isNull());
    // The ghost has to cover exactly the area of the splitter, or parts of the old and new columns
    // would show side by side.
    EXPECT_EQ(leaving->geometry(), window.root()->split()->geometry());
    frameAt(window, t0 + 15);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_FALSE(anyClockRunning(window));

    m->setLanguage(OLang::en);
    settle();
    EXPECT_EQ(window.root()->leavingColumns(), nullptr);
    m->setLanguage(OLang::system);
    m->setThemeID("aurora");
    settle();
}

TEST_F(MainWindowMotionTest, ReduceMotionLandsEveryChangeAtOnce) {
    // Set before the window exists, so that the onboarding entrance is covered as well. No frame
    // is requested in this test: each value must be final right after its change.
    OMotion::setReduceMotion(true);
    auto m = model(false);
    MainWindow window(*m);
    showAtMinimum(window);
    EXPECT_DOUBLE_EQ(window.root()->onboarding()->entrance(), 1.0);
    QTest::mouseClick(window.root()->onboarding()->startButton(), Qt::LeftButton);
    EXPECT_EQ(window.root()->leavingOnboarding(), nullptr);

    auto* tile = window.root()->sidebar()->tile(ModuleID::trash);
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(tile->highlight(), 1.0);
    EXPECT_DOUBLE_EQ(window.root()->detail()->pageEntrance(), 1.0);
    EXPECT_EQ(window.root()->detail()->leavingPage(), nullptr);
    QTest::mouseClick(window.root()->detail()->banner()->closeButton(), Qt::LeftButton);
    EXPECT_EQ(window.root()->detail()->leavingBanner(), nullptr);
    // A transaction under reduce motion carries no animation.
    OTransaction::withAnimation(OMotion::snappy, [] { EXPECT_FALSE(OTransaction::animation().has_value()); });
}

// Runs without the fixture and needs reduce motion to be off, because animation() would otherwise
// be empty inside the blocks and could not be dereferenced.
TEST(OTransaction, NestsAndRestoresTheOuterAnimation) {
    EXPECT_FALSE(OTransaction::animation().has_value());
    OTransaction::withAnimation(OMotion::snappy, [] {
        EXPECT_EQ(OTransaction::animation()->duration, OMotion::snappy.duration);
        OTransaction::withAnimation(OMotion::crossfade,
                                    [] { EXPECT_EQ(OTransaction::animation()->kind, OAnimation::Kind::easeInOut); });
        // The inner block set an ease-in-out, so reading a spring here shows that the outer
        // animation came back and not merely that some animation is set.
        EXPECT_EQ(OTransaction::animation()->kind, OAnimation::Kind::spring);
    });
    EXPECT_FALSE(OTransaction::animation().has_value());
}

TEST(MainWindowSymbols, EverySymbolTheWindowNamesIsDrawnNotThePlaceholder) {
    std::vector<std::string> names;
    for (const auto& meta : ModuleCatalog::all()) names.push_back(meta.systemImage);
    for (const auto a : AppAppearanceInfo::allCases) names.push_back(AppAppearanceInfo::icon(a));
    // These names come from neither the module catalogue nor the appearances, so the list has to
    // be kept up by hand.
    for (const char* n : {"gearshape.fill", "xmark", "lock.shield.fill", "sparkles", "circle.hexagongrid.fill",
                          "checkmark.shield.fill", "externaldrive.fill.badge.checkmark"})
        names.emplace_back(n);

    // Draws in black on a fully transparent image, so the alpha of a pixel alone tells whether it
    // was inked.
    const auto render = [](const std::string& name) {
        QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        OSymbol::draw(p, QRectF(0, 0, 48, 48), name, Qt::black);
        return img;
    };
    // An unknown name yields the placeholder, which serves as the picture that no real symbol may
    // equal.
    const QImage placeholder = render("no.such.symbol");
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(OSymbol::has(name));
        const QImage img = render(name);
        EXPECT_NE(img, placeholder);
        // Counts pixels with an alpha above 128; each comparison adds 1 or 0, so faint antialiased
        // edges are left out.
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) inked += qAlpha(img.pixel(x, y)) > 128;
        // Something recognisable: neither a speck nor a filled square.
        EXPECT_GT(inked, 48 * 48 / 20);
        EXPECT_LT(inked, 48 * 48 * 3 / 4);
    }
}
