#include "DesignTestSupport.h"
#include "design/charts/ODiskBar.h"
#include "design/charts/OLineChart.h"
#include "design/charts/OMiniRing.h"
#include "design/charts/ORingGauge.h"
#include "design/charts/OScanOrb.h"
#include "design/charts/OSegmentBar.h"
#include "design/charts/OSpeedGauge.h"
#include "design/controls/OButton.h"
#include "design/controls/OCelebrationBurst.h"
#include "design/controls/OCheckbox.h"
#include "design/controls/OEmptyState.h"
#include "design/controls/OSegmented.h"
#include "design/controls/OSkeleton.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OHoverState.h"
#include "design/motion/OMotion.h"
#include "design/motion/OPacing.h"
#include "design/paint/OPaint.h"
#include "design/paint/OShadowEffect.h"
#include "design/tokens/OColor.h"

#include <QAbstractButton>
#include <QBackingStore>
#include <QCoreApplication>
#include <QPainter>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ovra;

namespace {

// A clock pinned for the test, released after.
struct PinnedClock {
    double t;
    explicit PinnedClock(double start) : t(start) { OFrameClock::pin(t); }
    ~PinnedClock() { OFrameClock::pin(std::nullopt); }
    void to(double s) { OFrameClock::pin(t = s); }
};

// One control of each animated kind, made at a value and moved to others.
struct Kind {
    const char* name;
    std::function<QWidget*(double)> make;
    std::function<void(QWidget*, double)> set;
    double from;
    double small; // a change the drawing shows by less than half a device pixel
    double large; // one it shows by many
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        // The ring's length is 314 px: half a pixel is 0.0016 of it.
        {"ring gauge", [](double v) { return new ORingGauge(v, {}, {.size = 100, .lineWidth = 10}); },
         [](QWidget* w, double v) { static_cast<ORingGauge*>(w)->setProgress(v); }, 0.5, 0.0012, 0.3},
        // 126 px: 0.004.
        {"small ring", [](double v) { return new OMiniRing(v, {}, {.size = 40, .lineWidth = 5}); },
         [](QWidget* w, double v) { static_cast<OMiniRing*>(w)->setFraction(v); }, 0.5, 0.003, 0.3},
        // A bar 200 px wide: 0.0025.
        {"disk bar", [](double v) { return new ODiskBar(v, QString(), {.height = 8}); },
         [](QWidget* w, double v) { static_cast<ODiskBar*>(w)->setUsedFraction(v); }, 0.5, 0.002, 0.3},
        {"segment bar",
         [](double v) {
             return new OSegmentBar({{1, v, OColor::memApp()}, {2, 0.2, OColor::memWired()}}, 9);
         },
         [](QWidget* w, double v) {
             static_cast<OSegmentBar*>(w)->setSegments({{1, v, OColor::memApp()}, {2, 0.2, OColor::memWired()}});
         },
         0.5, 0.002, 0.2},
        // The dial's arc is 377 px for 100 MB/s: a tenth of a MB/s moves it 0.38 px and reads
        // the same.
        {"speed gauge", [](double v) { return new OSpeedGauge(v, 100, QStringLiteral("Read"), {}, {.size = 160}); },
         [](QWidget* w, double v) { static_cast<OSpeedGauge*>(w)->setValue(v); }, 50, 0.1, 30},
    };
    return all;
}

// A control shown (off screen) in a host of its own, drawn once.
struct Shown {
    QWidget host;
    QWidget* control;
    OTicker* ticker;
    Shown(const Kind& kind, double value) {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        control = kind.make(value);
        control->setParent(&host);
        control->setGeometry(QRect(QPoint(30, 30), control->sizeHint().expandedTo(QSize(200, 8))));
        host.resize(control->width() + 60, control->height() + 60);
        host.show();
        ticker = control->findChild<OTicker*>();
        picture();
    }
    QImage picture() { return ovra::test::renderWidget(host, {}, Qt::white); }
};

} // namespace

TEST(Pacing, HalfADevicePixelOfTheDrawing) {
    const struct {
        double pixelsPerUnit, dpr, step;
    } cases[] = {
        {100, 1, 0.005}, {100, 2, 0.0025}, {314, 1.5, 0.5 / 471}, {1, 1, 0.5}, {100, 0, 0.005}, // no ratio: 1
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(OPacing::step(c.pixelsPerUnit, c.dpr), c.step) << c.pixelsPerUnit;
    EXPECT_FALSE(std::isfinite(OPacing::step(0, 1))); // a value that moves nothing never shows
    EXPECT_FALSE(OPacing::shows(0.5, 0.5049, 100, 1));
    EXPECT_TRUE(OPacing::shows(0.5, 0.505, 100, 1));
    EXPECT_TRUE(OPacing::shows(0.5, 0.5026, 100, 2)); // the same change shows on a display twice as dense
}

// Every animated control: a change worth less than half a device pixel takes no frame (and
// small changes add up until they show), a larger one takes frames, at most one a display
// frame, until it settles; settled, it draws what a control made at its value draws.
TEST(Pacing, EveryAnimatedControlTakesFramesOnlyForVisibleMoves) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        PinnedClock clock(100);
        Shown c(kind, kind.from);
        ASSERT_NE(c.ticker, nullptr);
        const long long before = c.ticker->frames();
        kind.set(c.control, kind.from + kind.small);
        EXPECT_FALSE(c.ticker->running());
        EXPECT_EQ(c.ticker->frames(), before) << "a change below half a device pixel asked for a frame";

        // Small changes that add up to a visible one are shown.
        kind.set(c.control, kind.from + 2 * kind.small);
        kind.set(c.control, kind.from + 3 * kind.small);
        EXPECT_TRUE(c.ticker->running()) << "small changes that add up never showed";
        for (int i = 0; i < 200 && c.ticker->running(); ++i) {
            clock.to(clock.t + c.ticker->nextWakeMs() / 1000.0);
            c.ticker->tick();
        }
        EXPECT_FALSE(c.ticker->running());

        const long long settled = c.ticker->frames();
        kind.set(c.control, kind.from + kind.large);
        EXPECT_TRUE(c.ticker->running());
        int frames = 0;
        for (; frames < 200 && c.ticker->running(); ++frames) {
            EXPECT_GE(c.ticker->nextWakeMs(), 16) << "more than one frame a display frame";
            clock.to(clock.t + c.ticker->nextWakeMs() / 1000.0);
            c.ticker->tick();
        }
        EXPECT_FALSE(c.ticker->running()) << "never settled";
        EXPECT_GE(frames, 3) << "a large move was not animated";
        EXPECT_GT(c.ticker->frames(), settled);

        const QImage drawn = c.picture();
        Shown fresh(kind, kind.from + kind.large);
        EXPECT_EQ(ovra::test::compareImages(drawn, fresh.picture()).worst, 0) << "the settled frame differs";
    }
}

// Where frames are costly, every paced control (and a chart's morph) waits at least the longer
// frame interval between two frames and so takes fewer of them; the interval is never shorter
// than a display frame.
TEST(Pacing, FrameIntervalBoundsEveryControlsFrames) {
    struct Interval {
        explicit Interval(double s) { OPacing::setFrameInterval(s); }
        ~Interval() { OPacing::setFrameInterval(OPacing::frame); }
    };
    const struct {
        double asked, taken;
    } intervals[] = {{0.001, OPacing::frame}, {std::nan(""), OPacing::frame}, {0.048, 0.048}, {5, OPacing::longestWait}};
    for (const auto& i : intervals) {
        Interval set(i.asked);
        EXPECT_DOUBLE_EQ(OPacing::frameInterval(), i.taken) << i.asked;
    }
    auto run = [](QWidget* control, OTicker* ticker, PinnedClock& clock, int leastMs) {
        int frames = 0;
        for (; frames < 200 && ticker->running(); ++frames) {
            EXPECT_GE(ticker->nextWakeMs(), leastMs) << control->metaObject()->className();
            clock.to(clock.t + ticker->nextWakeMs() / 1000.0);
            ticker->tick();
        }
        EXPECT_FALSE(ticker->running());
        return frames;
    };
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        int framesAt[2] = {};
        for (int costly : {0, 1}) {
            Interval set(costly ? OPacing::costlyFrame : OPacing::frame);
            PinnedClock clock(100);
            Shown c(kind, kind.from);
            kind.set(c.control, kind.from + kind.large);
            framesAt[costly] = run(c.control, c.ticker, clock, costly ? 48 : 16);
        }
        EXPECT_LT(framesAt[1], framesAt[0]);
    }
    for (int costly : {0, 1}) {
        Interval set(costly ? OPacing::costlyFrame : OPacing::frame);
        PinnedClock clock(100);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        auto* chart = new OLineChart({1, 2, 3, 4}, {}, {}, {}, &host);
        chart->setGeometry(0, 0, 200, 60);
        host.resize(200, 60);
        host.show();
        chart->setValues({4, 1, 4, 1});
        auto* ticker = chart->findChild<OTicker*>();
        ASSERT_NE(ticker, nullptr);
        EXPECT_GE(run(chart, ticker, clock, costly ? 48 : 16), 1);
    }
}

// The ring's glow is blurred once for each drawn end: repaints of a ring at rest take it from
// the cache, a new end blurs it again.
TEST(Pacing, RingGlowIsBlurredOncePerDrawnValue) {
    PinnedClock clock(100);
    ORingGauge ring(0.4, {}, {.size = 100, .lineWidth = 10});
    ovra::test::renderWidget(ring, {}, Qt::white);
    const long long first = OPaint::shadowsBlurred();
    for (int i = 0; i < 3; ++i) ovra::test::renderWidget(ring, {}, Qt::white);
    EXPECT_EQ(OPaint::shadowsBlurred(), first) << "the glow of a ring at rest was blurred again";

    OMotion::setReduceMotion(true); // straight to the new end
    ring.setProgress(0.7);
    OMotion::setReduceMotion(false);
    const QImage moved = ovra::test::renderWidget(ring, {}, Qt::white);
    EXPECT_EQ(OPaint::shadowsBlurred(), first + 1);
    ovra::test::renderWidget(ring, {}, Qt::white);
    EXPECT_EQ(OPaint::shadowsBlurred(), first + 1);

    // Taken from the cache, the glow is the one blurred for it.
    ORingGauge fresh(0.7, {}, {.size = 100, .lineWidth = 10});
    EXPECT_EQ(ovra::test::compareImages(moved, ovra::test::renderWidget(fresh, {}, Qt::white)).worst, 0);
}

// A ring's frames repaint the part of it that moved, not the whole ring and its glow.
TEST(Pacing, RingFramesDamageOnlyWhereTheArcMoved) {
    PinnedClock clock(100);
    ORingGauge ring(0.5, {}, {.size = 200, .lineWidth = 12});
    ovra::test::renderWidget(ring);
    EXPECT_TRUE(ring.damage().isEmpty()) << "a ring at rest repaints";
    ring.setProgress(0.52); // the arc's end moves 12 px near 6 o'clock
    clock.to(clock.t + 0.2);
    const QRect box = ring.damage();
    EXPECT_LT(box.width() * box.height(), ring.width() * ring.height() / 10) << "the whole ring was repainted";
    EXPECT_TRUE(box.contains(QPoint(100, 194))) << "the moved end was not repainted";
    EXPECT_TRUE(box.contains(QPoint(88, 194)));
    ovra::test::renderWidget(ring);
    clock.to(clock.t + 1);
    ovra::test::renderWidget(ring);
    EXPECT_TRUE(ring.damage().isEmpty()) << "a settled ring repaints";
}

// The live dot's ring pulses for as long as it is shown: a frame each half device pixel the
// ring grows, and one to start each pulse, not one every display frame.
TEST(Pacing, LiveDotPulseTakesAFrameEachHalfPixelOfGrowth) {
    const struct {
        double growthPixels;
        int least, most; // frames in one pulse
    } cases[] = {
        {5.6, 10, 13},  // a 7 px dot on a display of ratio 1
        {11.2, 21, 25}, // the same at ratio 2
        {0.4, 1, 1},    // a ring that grows less than half a pixel: only the pulse's start
    };
    for (const auto& c : cases) {
        int frames = 0;
        double t = 0;
        while (t < OLiveDot::period && frames < 1000) {
            const double next = OLiveDot::nextFrame(t, c.growthPixels);
            EXPECT_GT(next, t);
            t = next;
            ++frames;
        }
        EXPECT_GE(frames, c.least) << c.growthPixels;
        EXPECT_LE(frames, c.most) << c.growthPixels;
        EXPECT_NEAR(t, OLiveDot::period, 1e-9) << "the next pulse starts with a frame";
    }
}

namespace {

// One looping control of each kind and how fast its fastest drawn point travels.
struct Loop {
    const char* name;
    std::function<QWidget*()> make;
    double pixelsPerSecond;
};

const std::vector<Loop>& loops() {
    static const std::vector<Loop> all = {
        // The band crosses 1.6 widths a sweep: fast enough for every display frame.
        {"skeleton", [] { return new OSkeleton({.width = 300, .height = 11}); }, OSkeleton::sweepSpeed(300)},
        // A 10 px block's band travels 12 px a second: a frame each 41 ms.
        {"small skeleton", [] { return new OSkeleton({.width = 10, .height = 11}); }, OSkeleton::sweepSpeed(10)},
        {"scan orb", [] { return new OScanOrb(QStringLiteral("1 GB"), QStringLiteral("Found"), {}, 300, std::nullopt); },
         OScanOrb::turnSpeed(300)},
        {"small scan orb", [] { return new OScanOrb(QString(), QString(), {}, 8, std::nullopt); }, OScanOrb::turnSpeed(8)},
        {"spinner", [] { return new OCometSpinner(14, {}); }, OCometSpinner::turnSpeed(14)},
        {"tiny spinner", [] { return new OCometSpinner(2, {}); }, OCometSpinner::turnSpeed(2)},
    };
    return all;
}

} // namespace

// A looping control takes a frame each half device pixel its drawing travels, at most one a
// frame interval; hidden, or clipped out of sight by its parent, it takes none until it is
// painted again; with reduce motion on, none at all.
TEST(Pacing, LoopingControlsTakeFramesOnlyWhileTheyMoveInSight) {
    for (const Loop& loop : loops()) {
        SCOPED_TRACE(loop.name);
        PinnedClock clock(100);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(400, 400);
        QWidget* control = loop.make();
        control->setParent(&host);
        control->move(20, 20);
        host.show();
        ovra::test::renderWidget(host);
        auto* ticker = control->findChild<OTicker*>();
        ASSERT_NE(ticker, nullptr);
        ASSERT_TRUE(ticker->running());

        const int wantMs = static_cast<int>(std::ceil(1000 * OTicker::loopWait(loop.pixelsPerSecond)));
        for (int i = 0; i < 5; ++i) {
            const long long before = ticker->frames();
            EXPECT_EQ(ticker->nextWakeMs(), wantMs);
            EXPECT_GE(ticker->nextWakeMs(), 16) << "more than one frame a display frame";
            EXPECT_GE(loop.pixelsPerSecond * ticker->nextWakeMs() / 1000.0, OPacing::leastMove - 1e-9)
                << "a frame for a move under half a device pixel";
            clock.to(clock.t + ticker->nextWakeMs() / 1000.0);
            ticker->tick();
            EXPECT_EQ(ticker->frames(), before + 1);
            EXPECT_TRUE(ticker->running());
        }

        // Scrolled out of the parent's sight: the next tick draws nothing and stops.
        control->move(500, 20);
        long long before = ticker->frames();
        clock.to(clock.t + 0.1);
        ticker->tick();
        EXPECT_EQ(ticker->frames(), before) << "a frame for a control out of sight";
        EXPECT_FALSE(ticker->running());
        // Back in sight, its first paint starts the frames again.
        control->move(20, 20);
        ovra::test::renderWidget(host);
        EXPECT_TRUE(ticker->running()) << "back in sight, it stayed still";

        // Hidden with its page: no timer, no frame.
        host.hide();
        EXPECT_FALSE(ticker->running());
        before = ticker->frames();
        ticker->kick();
        EXPECT_FALSE(ticker->running());

        OMotion::setReduceMotion(true);
        host.show();
        EXPECT_FALSE(ticker->running()) << "a loop ran with reduce motion on";
        OMotion::setReduceMotion(false);
    }
    // A loop that stands still takes at most one frame a second; a fast one, one a frame interval.
    EXPECT_DOUBLE_EQ(OTicker::loopWait(0), OPacing::longestWait);
    EXPECT_DOUBLE_EQ(OTicker::loopWait(1e6), OPacing::frameInterval());
    EXPECT_DOUBLE_EQ(OTicker::loopWait(10), 0.05);
}

namespace {

// A transition the user starts on one control of each kind.
struct Transition {
    const char* name;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> start;
};

const std::vector<Transition>& transitions() {
    static const std::vector<Transition> all = {
        {"button press", [] { return new OButton(QStringLiteral("Go"), OPrimaryButtonStyle{}); },
         [](QWidget* w) { emit static_cast<OButton*>(w)->pressed(); }},
        {"checkbox", [] { return new OCheckbox(false, {}, [] {}); }, [](QWidget* w) { static_cast<OCheckbox*>(w)->setOn(true); }},
        {"segmented",
         [] {
             return new OSegmented(QStringList{QStringLiteral("A"), QStringLiteral("B")}, 0, {.animation = OMotion::settle});
         },
         [](QWidget* w) { w->findChildren<QAbstractButton*>().at(1)->click(); }},
        {"hover",
         [] {
             auto* w = new QWidget;
             w->resize(40, 40);
             new OHoverState(w, OMotion::settle, nullptr);
             return w;
         },
         [](QWidget* w) { w->findChild<OHoverState*>()->setHovered(true); }},
        {"empty state",
         [] { return new OEmptyState("checkmark", QStringLiteral("Done"), QString(), OEmptyState::Kind::success); },
         [](QWidget* w) {
             w->hide();
             w->show();
         }},
        // Bursts from the moment it is made.
        {"celebration", [] { return new OCelebrationBurst({}); }, nullptr},
    };
    return all;
}

} // namespace

// A transition takes frames until it settles and then none: its ticker stops, and a clock
// that runs on asks for nothing more.
TEST(Pacing, TransitionsStopOnceSettled) {
    for (const Transition& kind : transitions()) {
        SCOPED_TRACE(kind.name);
        PinnedClock clock(100);
        QWidget host;
        host.setAttribute(Qt::WA_DontShowOnScreen);
        host.resize(300, 200);
        QWidget* control = kind.make();
        control->setParent(&host);
        control->resize(control->sizeHint().expandedTo(QSize(40, 40)));
        host.show();
        auto* ticker = control->findChild<OTicker*>();
        ASSERT_NE(ticker, nullptr);
        if (kind.start) {
            for (int i = 0; i < 300 && ticker->running(); ++i) {
                clock.to(clock.t + 0.016);
                ticker->tick();
            }
            ASSERT_FALSE(ticker->running());
            kind.start(control);
        }
        EXPECT_TRUE(ticker->running()) << "the transition was not animated";
        int frames = 0;
        for (; frames < 300 && ticker->running(); ++frames) {
            clock.to(clock.t + ticker->nextWakeMs() / 1000.0);
            ticker->tick();
        }
        EXPECT_FALSE(ticker->running()) << "still ticking after " << frames << " frames";
        EXPECT_GE(frames, 2);
        const long long settled = ticker->frames();
        clock.to(clock.t + 5);
        ovra::test::renderWidget(host);
        EXPECT_FALSE(ticker->running()) << "a settled control started ticking again";
        EXPECT_EQ(ticker->frames(), settled);
    }
}

// A figure changing inside a card repaints its own box: the card's shadow effect draws its
// source again only there, and the screen shows what a whole redraw shows.
TEST(Pacing, CardShadowRedrawsOnlyTheChangedPart) {
    struct Plate : QWidget {
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), QColor(250, 250, 252, 200)); // a translucent card
        }
    };
    struct Figure : QWidget {
        int value = 0;
        void paintEvent(QPaintEvent*) override {
            QPainter p(this);
            p.fillRect(rect(), Qt::white); // a chip whose coverage stays as its bar moves
            p.fillRect(QRect(0, 0, 4 * value, height()), QColor(40, 120, 220));
        }
    };
    QWidget window;
    window.resize(320, 220);
    window.setAutoFillBackground(true);
    auto* plate = new Plate;
    plate->setParent(&window);
    plate->setGeometry(40, 40, 240, 140);
    auto* fx = new OShadowEffect(plate);
    fx->setLayers({OShadowLayer{QColor(0, 0, 0, 60), 12, {0, 4}}});
    plate->setGraphicsEffect(fx);
    auto* figure = new Figure;
    figure->setParent(plate);
    figure->setGeometry(20, 60, 200, 20);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    auto* screen = dynamic_cast<QImage*>(window.backingStore()->paintDevice());
    ASSERT_NE(screen, nullptr);

    const long long whole = OShadowEffect::wholeSources();
    for (int v : {3, 17, 9}) {
        figure->value = v;
        figure->repaint();
        EXPECT_EQ(OShadowEffect::wholeSources(), whole) << "the whole card was drawn again for a figure";
    }
    EXPECT_EQ(ovra::test::compareImages(screen->copy(), window.grab().toImage()).worst, 0);
    // A repaint that reaches past the card takes the whole source.
    const long long before = OShadowEffect::wholeSources();
    window.repaint();
    EXPECT_GT(OShadowEffect::wholeSources(), before);
}
