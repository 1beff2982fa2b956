// The screens' animations on a pinned frame time: where each starts, where it ends and when,
// that reduce motion sets it at once, and that no frame clock runs while hidden or settled.
#include "spacemap/SpaceMapTree.h"
#include "design/OFrameClock.h"
#include "design/OMotion.h"
#include "features/monitor/MonitorPanels.h"
#include "features/spacemap/SunburstView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace ovra;

namespace {

class ScreenMotion : public ::testing::Test {
protected:
    static constexpr double t0 = 1000;

    void SetUp() override { OFrameClock::pin(t0); }
    void TearDown() override {
        OFrameClock::pin(std::nullopt);
        OMotion::setReduceMotion(false);
    }

    // Moves the frame time and lets every frame clock of `w` take its step.
    static void frameAt(QWidget& w, double t) {
        OFrameClock::pin(t);
        for (auto* ticker : w.findChildren<OTicker*>()) ticker->kick();
        QApplication::processEvents();
    }
    static bool clockRunning(QWidget& w) {
        for (auto* ticker : w.findChildren<OTicker*>())
            if (ticker->running()) return true;
        return false;
    }
};

// One animated value of a view: how to set it, and how to read what is drawn.
struct ValueMotion {
    const char* what;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, double)> set;
    std::function<double(QWidget&)> shown;
    double from, to, duration;
};

std::vector<ValueMotion> valueMotions() {
    const auto rings = [](double core1) { return ringClusters({0.5, core1, 0.1}, {}); };
    return {
        {"core bar eases out over 0.35 s", [] { return std::make_unique<CoreBarsView>(); },
         [](QWidget& w, double v) { static_cast<CoreBarsView&>(w).setLoads({0.5, v, 0.1}); },
         [](QWidget& w) { return static_cast<CoreBarsView&>(w).shownLoad(1); }, 0.2, 0.9, 0.35},
        {"core ring eases out over 0.35 s", [] { return std::make_unique<CoreRingsView>(); },
         [rings](QWidget& w, double v) { static_cast<CoreRingsView&>(w).setClusters(rings(v)); },
         [](QWidget& w) { return static_cast<CoreRingsView&>(w).shownLoad(1); }, 0.9, 0.3, 0.35},
    };
}

} // namespace

TEST_F(ScreenMotion, ValuesMoveFromStartToEndInTheirDuration) {
    for (const auto& m : valueMotions()) {
        SCOPED_TRACE(m.what);
        auto w = m.make();
        w->resize(400, 200);
        w->show();
        m.set(*w, m.from);
        EXPECT_DOUBLE_EQ(m.shown(*w), m.from) << "the first value is drawn at once";
        frameAt(*w, t0 + 1);
        EXPECT_FALSE(clockRunning(*w)) << "nothing moves: no frame clock";

        const double start = t0 + 1;
        m.set(*w, m.to);
        EXPECT_TRUE(clockRunning(*w));
        EXPECT_DOUBLE_EQ(m.shown(*w), m.from);
        double last = m.from;
        for (double f : {0.25, 0.5, 0.75}) {
            frameAt(*w, start + f * m.duration);
            const double v = m.shown(*w);
            EXPECT_LT((v - m.from) * (m.to - m.from), (m.to - m.from) * (m.to - m.from)) << "not there yet at " << f;
            EXPECT_GT((v - last) * (m.to - m.from), 0) << "moves towards the end at " << f;
            last = v;
        }
        EXPECT_TRUE(clockRunning(*w));
        frameAt(*w, start + m.duration);
        EXPECT_DOUBLE_EQ(m.shown(*w), m.to);
        EXPECT_FALSE(clockRunning(*w)) << "settled: the frame clock stops";

        // Hidden, a change ticks nothing; reduce motion sets the value at once.
        w->hide();
        m.set(*w, m.from);
        EXPECT_FALSE(clockRunning(*w));
        w->show();
        frameAt(*w, start + m.duration + 1);
        EXPECT_DOUBLE_EQ(m.shown(*w), m.from);
        OMotion::setReduceMotion(true);
        m.set(*w, m.to);
        EXPECT_DOUBLE_EQ(m.shown(*w), m.to);
        EXPECT_FALSE(clockRunning(*w));
        OMotion::setReduceMotion(false);
    }
}

TEST_F(ScreenMotion, ANewCoreCountLandsAtOnce) {
    CoreBarsView bars;
    bars.show();
    bars.setLoads({0.1, 0.2});
    bars.setLoads({0.9, 0.9, 0.9, 0.9});
    EXPECT_DOUBLE_EQ(bars.shownLoad(3), 0.9);
    EXPECT_DOUBLE_EQ(bars.shownLoad(0), 0.9);
    EXPECT_FALSE(clockRunning(bars));
}

TEST_F(ScreenMotion, SunburstEntersOnASpringAndEasesEachHoverChange) {
    const auto root = ovra::test::flatFolder({6'000'000, 3'000'000, 1'000'000});
    const auto moveTo = [](QWidget* w, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    };
    SunburstView view({}, nullptr);
    view.setNode(root, {});
    view.resize(900, 500);
    EXPECT_DOUBLE_EQ(view.entrance(), 1) << "never shown: renders see the final state";
    view.show();
    EXPECT_DOUBLE_EQ(view.entrance(), 0);
    EXPECT_TRUE(clockRunning(view));
    frameAt(view, t0 + 0.2);
    EXPECT_GT(view.entrance(), 0.3);
    EXPECT_LT(view.entrance(), 1);
    const double settled = t0 + OAnimation::spring(0.5, 0.85).settleTime();
    frameAt(view, settled);
    EXPECT_DOUBLE_EQ(view.entrance(), 1);
    EXPECT_FALSE(clockRunning(view));

    // Lighting a segment eases over 0.15 s from the old look, then the clock stops.
    const double h0 = settled + 1;
    frameAt(view, h0);
    moveTo(view.ring(), view.ringPoint(0));
    ASSERT_EQ(view.hovered(), root->children[0].get());
    EXPECT_DOUBLE_EQ(view.hoverFade(), 0);
    frameAt(view, h0 + 0.075);
    EXPECT_GT(view.hoverFade(), 0.3);
    EXPECT_LT(view.hoverFade(), 1);
    frameAt(view, h0 + 0.16);
    frameAt(view, h0 + 0.16);
    EXPECT_DOUBLE_EQ(view.hoverFade(), 1);
    EXPECT_FALSE(clockRunning(view));

    // Reduce motion: a new chart shows at full size at once, and hover lands at once.
    OMotion::setReduceMotion(true);
    SunburstView still({}, nullptr);
    still.setNode(root, {});
    still.resize(900, 500);
    still.show();
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(still.entrance(), 1);
    moveTo(still.ring(), still.ringPoint(0));
    EXPECT_DOUBLE_EQ(still.hoverFade(), 1);
    EXPECT_FALSE(clockRunning(still));
}
