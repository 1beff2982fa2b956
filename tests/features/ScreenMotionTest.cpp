// The screens' animations on a pinned frame time: where each starts, where it ends and when,
// that reduce motion sets it at once, and that no frame clock runs while hidden or settled.
#include "design/controls/AppBackground.h"
#include "design/controls/OButton.h"
#include "design/motion/OFrameClock.h"
#include "design/motion/OMotion.h"
#include "design/motion/OTransaction.h"
#include "design/motion/RollingText.h"
#include "design/tokens/AppAppearance.h"
#include "design/tokens/OColor.h"
#include "design/tokens/OTheme.h"
#include "domain/ByteCount.h"
#include "features/cleaning/ResultListView.h"
#include "features/kit/TaskCompletionView.h"
#include "features/monitor/MonitorPanels.h"
#include "features/settings/SettingsWidgets.h"
#include "features/settings/ThemeSwatch.h"
#include "features/spacemap/ScanMessagePill.h"
#include "features/spacemap/SunburstView.h"
#include "model/SessionRig.h"
#include "spacemap/SpaceMapTree.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

using namespace ovra;

namespace {

constexpr double t0 = 1000;

// Moves the frame time and lets every frame clock of `w` take its step.
void frameAt(QWidget& w, double t) {
    OFrameClock::pin(t);
    for (auto* ticker : w.findChildren<OTicker*>()) ticker->kick();
    QApplication::processEvents();
}
bool clockRunning(QWidget& w) {
    for (auto* ticker : w.findChildren<OTicker*>())
        if (ticker->running()) return true;
    return false;
}
void moveTo(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}
// Wherever the pointer stood when `w` showed, it is not over it now.
void pointerLeaves(QWidget& w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&w, &leave);
}

class ScreenMotion : public ::testing::Test {
protected:
    void SetUp() override { OFrameClock::pin(t0); }
    void TearDown() override {
        OFrameClock::pin(std::nullopt);
        OMotion::setReduceMotion(false);
    }
};

// A frame of `w` as it stands at the pinned time, on the app canvas in light and in dark, into
// $OVRA_ARTIFACTS (only when that is set).
void shootFrame(QWidget& w, const QString& name) {
    const char* dir = std::getenv("OVRA_ARTIFACTS");
    if (!dir || !*dir) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    for (const bool dark : {false, true}) {
        OAppearance::setChoice(dark ? AppAppearance::dark : AppAppearance::light);
        QApplication::processEvents();
        QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        {
            QPainter p(&image);
            AppBackground::paint(p, QRectF(QPointF(), QSizeF(w.size())), dark);
        }
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(name + (dark ? "-dark.png" : "-light.png")));
    }
    OAppearance::setChoice(AppAppearance::system);
}

// A value at a time after its motion started: strictly between `above` and `below`, or exactly
// there when the two are the same.
struct Checkpoint {
    double t, above, below;
};

// One animated value of a view: how it is made to move, and how to read what is drawn. Either the
// row sets the value itself (`set`), or another change starts its motion (`start`, on a shown
// view at rest, or the first show itself), after which the value runs from `from` to `to`.
struct ValueMotion {
    const char* what;
    std::function<std::unique_ptr<QWidget>()> make;
    std::function<void(QWidget&, double)> set;
    std::function<double(QWidget&)> shown;
    double from = 0, to = 1, duration = 0; // a share, 0 ... 1, unless the row says otherwise
    std::function<void(QWidget&)> start = {};
    bool startsOnShow = false;
    std::function<void(QWidget&)> back = {}; // undoes `start`: the value runs back in the same time
    double overshoot = 0;                    // how far past `to` its spring may swing, as a share of the way
    std::vector<Checkpoint> checkpoints = {};
    double stillAfter = 0; // the same change moves something else until then
};

std::vector<ValueMotion> valueMotions() {
    using namespace ovra::test;
    const auto rings = [](double core1) { return ringClusters({0.5, core1, 0.1}, {}); };
    const auto sized = [](auto w, int width, int height) {
        w->resize(width, height);
        return w;
    };
    const auto root = flatFolder({6'000'000, 3'000'000, 1'000'000});
    const auto sunburst = [root, sized] {
        auto v = sized(std::make_unique<SunburstView>(SunburstView::Actions{}, nullptr), 900, 500);
        v->setNode(root, {});
        return v;
    };
    const auto sunburstOf = [](QWidget& w) -> SunburstView& { return static_cast<SunburstView&>(w); };
    const double sunburstIn = OAnimation::spring(0.5, 0.85).settleTime();

    const auto swatch = [] { return std::make_unique<ThemeSwatch>(OTheme::all().front(), true); };
    const auto swatchOf = [](QWidget& w) -> ThemeSwatch& { return static_cast<ThemeSwatch&>(w); };

    const auto pill = [] {
        auto p = std::make_unique<ScanMessagePill>();
        p->setText(QStringLiteral("/fixture-home"));
        return p;
    };
    const auto pillOf = [](QWidget& w) -> ScanMessagePill& { return static_cast<ScanMessagePill&>(w); };

    // Three cards, the first open on its two rows; and a card of a hundred rows with show all.
    const auto rig = Rig::make();
    const auto cards = rig->session(
        providerOf({group("a", {item("/fixture-home/a1", 3'000'000), item("/fixture-home/a2", 2'000'000)}),
                    group("b", {item("/fixture-home/b1", 1'000'000)}), group("c", {item("/fixture-home/c1", 500'000)})}));
    EXPECT_TRUE(scanned(*cards));
    std::vector<CleanableItem> hundred;
    for (int i = 0; i < 100; ++i) hundred.push_back(item("/fixture-home/f" + std::to_string(i), 1'000'000 - i));
    const auto long_ = rig->session(providerOf({group("a", hundred), group("b", {item("/fixture-home/b1", 5)})}));
    EXPECT_TRUE(scanned(*long_));
    const auto list = [rig](std::shared_ptr<ModuleSessionViewModel> s) {
        return [rig, s] {
            auto l = std::make_unique<ResultListView>(s, ResultListView::Actions{});
            l->resize(700, 600);
            l->setExpanded(s->groups()[0].id, true);
            return l;
        };
    };
    const auto listOf = [](QWidget& w) -> ResultListView& { return static_cast<ResultListView&>(w); };
    const auto hoverRow = [listOf](QWidget& w) {
        const auto row = listOf(w).rowRect(0, 0);
        EXPECT_TRUE(row);
        if (row) moveTo(listOf(w).viewport(), row->center());
    };
    const double lifted = OAnimation::spring(0.3, 0.7).settleTime();

    std::vector<ValueMotion> rows = {
        {"core bar eases out over 0.35 s", [sized] { return sized(std::make_unique<CoreBarsView>(), 400, 200); },
         [](QWidget& w, double v) {
             static_cast<CoreBarsView&>(w).setLoads({0.5, v, 0.1});
         },
         [](QWidget& w) { return static_cast<CoreBarsView&>(w).shownLoad(1); }, 0.2, 0.9, 0.35},
        {"core ring eases out over 0.35 s", [sized] { return sized(std::make_unique<CoreRingsView>(), 400, 200); },
         [rings](QWidget& w, double v) { static_cast<CoreRingsView&>(w).setClusters(rings(v)); },
         [](QWidget& w) { return static_cast<CoreRingsView&>(w).shownLoad(1); }, 0.9, 0.3, 0.35},
        {.what = "sunburst enters on a spring",
         .make = sunburst,
         .shown = [sunburstOf](QWidget& w) { return sunburstOf(w).entrance(); },
         .duration = sunburstIn,
         .start = [](QWidget& w) { w.show(); },
         .startsOnShow = true,
         .overshoot = 0.05,
         .checkpoints = {{0.2, 0.3, 1}}},
        {.what = "a lit sunburst segment eases over 0.15 s from the old look",
         .make = sunburst,
         .shown = [sunburstOf](QWidget& w) { return sunburstOf(w).hoverFade(); },
         .duration = 0.15,
         .start =
             [sunburstOf, root](QWidget& w) {
                 moveTo(sunburstOf(w).ring(), sunburstOf(w).ringPoint(0));
                 EXPECT_EQ(sunburstOf(w).hovered(), root->children[0].get());
             },
         .checkpoints = {{0.075, 0.3, 1}},
         .stillAfter = RollingText::curve.duration}, // the centre's figures roll a little longer
        {.what = "a swatch grows under the pointer on its spring",
         .make = swatch,
         .shown = [swatchOf](QWidget& w) { return swatchOf(w).hoverAmount(); },
         .duration = ThemeSwatch::hoverSpring.settleTime(),
         .start = [swatchOf](QWidget& w) { swatchOf(w).setHovered(true); },
         .back = [swatchOf](QWidget& w) { swatchOf(w).setHovered(false); },
         .overshoot = 0.1,
         .checkpoints = {{0.1, 0.3, 1.1}}},
        {.what = "the scan message crossfades to a new folder, ease-out over 0.2 s",
         .make = pill,
         .shown = [pillOf](QWidget& w) { return pillOf(w).fade(); },
         .duration = ScanMessagePill::fadeCurve.duration,
         .start = [pillOf](QWidget& w) { pillOf(w).setText(QStringLiteral("/fixture-home/Documents")); },
         .checkpoints = {{0.1, 0.5, 1}}}, // ease-out: past half way at half time
        {.what = "a result row fades its fill in under the pointer over 0.15 s, and out again",
         .make = list(cards),
         .shown = [listOf](QWidget& w) { return listOf(w).rowHover(0, 0); },
         .duration = 0.15,
         .start = hoverRow,
         .back = pointerLeaves,
         .checkpoints = {{0.075, 0.3, 1}},
         .stillAfter = lifted},
        {.what = "a result card lifts under the pointer on its spring",
         .make = list(cards),
         .shown = [listOf](QWidget& w) { return listOf(w).cardLift(0); },
         .from = 0,
         .to = ResultListView::hoverLiftAmount,
         .duration = lifted,
         .start = hoverRow,
         .back = pointerLeaves,
         .overshoot = 0.1},
        {.what = "show all opens the card in a fifth of a second, ease-out",
         .make = list(long_),
         .shown = [listOf](QWidget& w) { return listOf(w).showAllReveal(0); },
         .duration = 0.2,
         .start =
             [listOf](QWidget& w) {
                 const auto showAll = listOf(w).showAllRect(0);
                 EXPECT_TRUE(showAll);
                 if (showAll) QTest::mouseClick(listOf(w).viewport(), Qt::LeftButton, {}, showAll->center());
             },
         .checkpoints = {{0.1, 0.5, 1}}}, // past half way at half time
    };
    // The result cards fade in and rise 16 pt one after another, 0.05 s apart, on a spring that
    // barely overshoots (less than 2 pt); the frame clock runs until the last is in place. At
    // 0.05 s the first card is under way and the second has not started.
    using Entrance = ResultListLayout::Entrance;
    struct CardPart {
        double Entrance::*value;
        double from, to;
    };
    static const char* const cardNames[3][2] = {
        {"the first result card fades in", "the first result card rises"},
        {"the second card fades in after it", "the second card rises after it"},
        {"the third card fades in last", "the third card rises last"},
    };
    const CardPart cardParts[] = {{&Entrance::opacity, 0, 1}, {&Entrance::offset, 16, 0}};
    for (std::size_t c = 0; c < 3; ++c)
        for (std::size_t part = 0; part < 2; ++part) {
            const auto& p = cardParts[part];
            const Checkpoint early =
                c == 0 ? Checkpoint{0.05, std::min(p.from, p.to), std::max(p.from, p.to)} : Checkpoint{0.05, p.from, p.from};
            rows.push_back({.what = cardNames[c][part],
                            .make = list(cards),
                            .shown = [listOf, c, value = p.value](QWidget& w) { return listOf(w).cardEntrance(c).*value; },
                            .from = p.from,
                            .to = p.to,
                            // A hair past its end: the frame time less the start may fall just short of it.
                            .duration = ResultListLayout::entranceEnd(c + 1) + 1e-9,
                            .start = [](QWidget& w) { w.show(); },
                            .startsOnShow = true,
                            .overshoot = 0.125,
                            .checkpoints = {early},
                            .stillAfter = ResultListLayout::entranceEnd(3)});
        }
    return rows;
}

// From a change made at `start`: the value leaves `from` for `to`, passes each checkpoint, is not
// there before the end of its time (a spring may swing past by its overshoot), and stands at `to`
// from then on, when the frame clock stops.
void runsItsCourse(QWidget& w, const ValueMotion& m, double start, double from, double to,
                   const std::vector<Checkpoint>& checkpoints) {
    EXPECT_DOUBLE_EQ(m.shown(w), from) << "the motion starts from where the value stood";
    EXPECT_TRUE(clockRunning(w));
    struct Step {
        double t;
        const Checkpoint* checkpoint;
    };
    std::vector<Step> steps;
    for (const double f : {0.25, 0.5, 0.75}) steps.push_back({f * m.duration, nullptr});
    for (const auto& c : checkpoints) steps.push_back({c.t, &c});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.t < b.t; });
    const double way = to - from;
    double last = from;
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << "at " << s.t << " s");
        frameAt(w, start + s.t);
        const double v = m.shown(w);
        if (const auto* c = s.checkpoint) {
            if (c->above == c->below) {
                EXPECT_DOUBLE_EQ(v, c->above);
            } else {
                EXPECT_GT(v, c->above);
                EXPECT_LT(v, c->below);
            }
            continue;
        }
        const double progress = (v - from) / way;
        EXPECT_GT(progress, 0) << "under way";
        if (m.overshoot == 0) {
            EXPECT_LT(progress, 1) << "not there yet";
            EXPECT_GT((v - last) * way, 0) << "moves towards the end";
            last = v;
        } else {
            EXPECT_LE(progress, 1 + m.overshoot) << "swings no further than its spring";
        }
    }
    EXPECT_TRUE(clockRunning(w));
    frameAt(w, start + m.duration);
    EXPECT_DOUBLE_EQ(m.shown(w), to);
    if (m.stillAfter > m.duration) {
        frameAt(w, start + m.stillAfter);
        frameAt(w, start + m.stillAfter);
    }
    EXPECT_FALSE(clockRunning(w)) << "settled: the frame clock stops";
}

} // namespace

TEST_F(ScreenMotion, ValuesMoveFromStartToEndInTheirDuration) {
    for (const auto& m : valueMotions()) {
        SCOPED_TRACE(m.what);
        OFrameClock::pin(t0);
        auto w = m.make();
        const double start = t0 + 10;
        if (m.set) {
            w->show();
            m.set(*w, m.from);
            EXPECT_DOUBLE_EQ(m.shown(*w), m.from) << "the first value is drawn at once";
            frameAt(*w, t0 + 1);
            EXPECT_FALSE(clockRunning(*w)) << "nothing moves: no frame clock";
            frameAt(*w, start);
            m.set(*w, m.to);
        } else if (m.startsOnShow) {
            EXPECT_DOUBLE_EQ(m.shown(*w), m.to) << "never shown: renders see the final state";
            frameAt(*w, start);
            m.start(*w);
        } else {
            w->show();
            frameAt(*w, t0 + 1);
            pointerLeaves(*w);
            frameAt(*w, t0 + 2);
            frameAt(*w, t0 + 5);
            EXPECT_FALSE(clockRunning(*w)) << "at rest before the change";
            frameAt(*w, start);
            m.start(*w);
        }
        runsItsCourse(*w, m, start, m.from, m.to, m.checkpoints);
        const double end = start + std::max(m.duration, m.stillAfter);
        if (m.back) {
            frameAt(*w, end + 1);
            m.back(*w);
            runsItsCourse(*w, m, end + 1, m.to, m.from, {});
        }

        const double later = end + 10;
        if (m.set) {
            // Hidden, a change ticks nothing.
            w->hide();
            m.set(*w, m.from);
            EXPECT_FALSE(clockRunning(*w));
            w->show();
            frameAt(*w, later);
            EXPECT_DOUBLE_EQ(m.shown(*w), m.from);
        }
        // Reduce motion sets the value at once.
        OMotion::setReduceMotion(true);
        if (!m.set) {
            w = m.make();
            if (!m.startsOnShow) {
                w->show();
                frameAt(*w, later);
                pointerLeaves(*w);
            }
            m.start(*w);
        } else {
            m.set(*w, m.to);
        }
        EXPECT_DOUBLE_EQ(m.shown(*w), m.to) << "reduce motion: at once";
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

TEST_F(ScreenMotion, CompletionPopsTheCheckMarkCountsTheHeadlineAndFadesTheButtonsIn) {
    const auto make = [] {
        auto v = std::make_unique<TaskCompletionView>(
            1000, [](std::int64_t n) { return QString::number(n); }, QStringLiteral("detail"),
            TaskCompletionView::Button{QStringLiteral("undo"), [] {}}, TaskCompletionView::Button{QStringLiteral("done"), [] {}});
        v->resize(600, 600);
        return v;
    };
    auto view = make();
    view->show();
    struct Frame {
        double t;
        std::int64_t shown;
        double popAtLeast, popAtMost;
    } frames[] = {
        {0, 0, 0, 0},          // the first step runs at once: the headline starts from 0, nothing shows
        {0.45, 875, 0.5, 1.5}, // half the count-up: the ease-out cubic has reached 7/8
        {0.9, 1000, 0.8, 1.2},
        {2.0, 1000, 1, 1},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.t);
        frameAt(*view, t0 + f.t);
        EXPECT_EQ(view->shown(), f.shown);
        EXPECT_EQ(view->headline(), QString::number(f.shown));
        EXPECT_GE(view->popAmount(), f.popAtLeast);
        EXPECT_LE(view->popAmount(), f.popAtMost);
        EXPECT_DOUBLE_EQ(view->buttonOpacity(), std::clamp(view->popAmount(), 0.0, 1.0));
    }
    EXPECT_DOUBLE_EQ(TaskCompletionView::checkScale(0), 0.3);
    EXPECT_DOUBLE_EQ(TaskCompletionView::checkScale(1), 1);
    EXPECT_FALSE(clockRunning(*view)) << "settled: no frame clock";
    EXPECT_TRUE(view->doneButton()->isVisible()) << "settled: the live row is back in place of its fading picture";

    OMotion::setReduceMotion(true);
    auto still = make();
    still->show();
    EXPECT_EQ(still->shown(), 1000);
    EXPECT_DOUBLE_EQ(still->popAmount(), 1);
    EXPECT_DOUBLE_EQ(still->buttonOpacity(), 1);
    EXPECT_FALSE(clockRunning(*still));
}

TEST(ResultCardEntrance, CardsFadeInAndRiseOneAfterAnother) {
    using L = ResultListLayout;
    const double settle = OAnimation::spring(0.5, 0.82).settleTime();
    struct Case {
        std::size_t card;
        double t;
        L::Entrance expected;
    } cases[] = {
        {0, 0, {0, 16}},     // hidden and 16 pt low at the start
        {1, 0.05, {0, 16}},  // the second card starts 0.05 s later
        {10, 0.5, {0, 16}},  // the eleventh starts 0.5 s after appearing
        {0, settle, {1, 0}}, // in place once the spring settles
        {3, 0.2 + settle, {1, 0}}, {0, 100, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "card " << c.card << " at " << c.t);
        EXPECT_EQ(L::entrance(c.card, c.t), c.expected);
    }
    const auto mid = L::entrance(2, 0.1 + 0.2);
    EXPECT_GT(mid.opacity, 0.5);
    EXPECT_LT(mid.offset, 8);
    EXPECT_GT(mid.offset, -2) << "a damped spring barely overshoots";
    EXPECT_DOUBLE_EQ(L::entranceEnd(3), 0.1 + settle);
    EXPECT_DOUBLE_EQ(L::entranceEnd(0), settle);
}

// Only the card under the pointer lifts and casts the lift's shadow.
TEST_F(ScreenMotion, OnlyTheCardUnderThePointerLiftsAndCastsItsShadow) {
    using namespace ovra::test;
    auto rig = Rig::make();
    auto s =
        rig->session(providerOf({group("a", {item("/fixture-home/a1", 3'000'000)}), group("b", {item("/fixture-home/b1", 5)})}));
    ASSERT_TRUE(scanned(*s));
    ResultListView list(s, ResultListView::Actions{});
    list.resize(700, 600);
    list.show();
    const double h0 = t0 + 5;
    frameAt(list, h0);
    ASSERT_FALSE(clockRunning(list));
    moveTo(list.viewport(), QPoint(350, 40));
    EXPECT_EQ(list.cardShadow(0), ResultListLayout::LiftShadow{});
    frameAt(list, h0 + 0.1);
    EXPECT_GT(list.cardShadow(0).opacity, 0);
    frameAt(list, h0 + OAnimation::spring(0.3, 0.7).settleTime());
    EXPECT_DOUBLE_EQ(list.cardLift(0), ResultListView::hoverLiftAmount);
    EXPECT_EQ(list.cardShadow(0), (ResultListLayout::LiftShadow{0.14, 16, 10}));
    shootFrame(list, QStringLiteral("motion-card-lifted"));
    EXPECT_DOUBLE_EQ(list.cardLift(1), 0);
    EXPECT_EQ(list.cardShadow(1), ResultListLayout::LiftShadow{});
}

// Hovering the centre of a chart that can go up eases its back mode in over 0.15 s: at the
// start of the ease the disc still shows the old look (its figures too, and the back arrow does
// not show through), half way it is partly there, at the end the whole back mode; with reduce
// motion at once. What both looks share stays as it is all the way (a ring does not pale half
// way). The pointer comes from outside the ring, or from a segment as it does on the way in:
// one move then leaves the segment and reaches the disc, two hover changes in one event.
TEST_F(ScreenMotion, SunburstCentreEasesItsBackModeIn) {
    const auto root = ovra::test::flatFolder({6'000'000, 3'000'000, 1'000'000});
    // Pixels of the square of half side r around c that differ by more than a rounding step.
    const auto changed = [](const QImage& a, const QImage& b, QPoint c, int r) {
        int n = 0;
        for (int y = c.y() - r; y <= c.y() + r; ++y)
            for (int x = c.x() - r; x <= c.x() + r; ++x) {
                const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                if (std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) +
                        std::abs(p.alpha() - q.alpha()) >
                    8)
                    ++n;
            }
        return n;
    };
    struct Approach {
        const char* from;
        std::optional<int> segment; // the arc the pointer rests on before the disc, which it lights
    } const approaches[] = {{"from outside the ring", std::nullopt}, {"from a segment", 0}};
    for (const bool reduce : {false, true})
        for (const auto& approach : approaches) {
            SCOPED_TRACE(testing::Message() << (reduce ? "reduce motion, " : "motion, ") << approach.from);
            OMotion::setReduceMotion(reduce);
            OFrameClock::pin(t0); // the entrance starts here
            SunburstView view({}, nullptr);
            view.setNode(root, [] {});
            view.resize(900, 500);
            view.show();
            frameAt(view, t0 + 10);
            if (approach.segment) {
                moveTo(view.ring(), view.ringPoint(*approach.segment));
                ASSERT_NE(view.hovered(), nullptr);
            }
            const double at = t0 + 20; // every motion of the approach long settled
            frameAt(view, at);
            frameAt(view, at);
            const QPoint c = view.ringPoint(-1);
            const int r = 20;
            const QImage before = view.ring()->grab().toImage();
            moveTo(view.ring(), c);
            ASSERT_TRUE(view.backMode());
            const QImage start = view.ring()->grab().toImage();
            frameAt(view, at + 0.075);
            const QImage half = view.ring()->grab().toImage();
            frameAt(view, at + 0.2);
            frameAt(view, at + 0.2);
            const QImage end = view.ring()->grab().toImage();
            EXPECT_GT(changed(before, end, c, r), 20) << "the back mode shows";
            if (reduce) {
                EXPECT_EQ(changed(start, end, c, r), 0) << "at once";
            } else {
                EXPECT_EQ(changed(before, start, c, r), 0) << "nothing of the new look at the start";
                EXPECT_GT(changed(before, half, c, r), 0);
                EXPECT_GT(changed(half, end, c, r), 0);
                if (!approach.segment) {
                    EXPECT_EQ(changed(before, half, view.ringPoint(1), 3), 0) << "the unchanged ring half way";
                }
            }
        }
}

// The centre's size and share roll their changed digits (0.35 s, ease-in-out) on a drill, a
// hover and a hover moving on; the rest of the look keeps its 0.15 s crossfade.
TEST_F(ScreenMotion, SunburstCentreRollsItsFiguresWhenTheyChange) {
    const auto root = ovra::test::flatFolder({6'000'000, 3'000'000, 1'000'000});
    const auto bytes = [](std::int64_t n) { return QString::fromStdString(formattedBytes(n)); };
    const QString whole = bytes(root->size), first = bytes(root->children[0]->size), second = bytes(root->children[1]->size);
    ASSERT_NE(whole, first);
    const auto& roll = RollingText::curve;
    const double mid = roll.duration / 2;
    ASSERT_GT(roll.value(mid), 0.3);
    ASSERT_LT(roll.value(mid), 0.7);

    SunburstView view({}, nullptr);
    view.setNode(root, {});
    view.resize(900, 500);
    EXPECT_EQ(view.sizeFigure(), digitRoll(whole, whole, 1)) << "the first figure stands at once";
    view.show();
    const double in = t0 + OAnimation::spring(0.5, 0.85).settleTime();
    frameAt(view, in);
    frameAt(view, in);
    ASSERT_FALSE(clockRunning(view));

    // Each change: (what changes it, the size and share before and after).
    struct Step {
        const char* what;
        std::function<void()> change;
        QString sizeFrom, sizeTo, shareFrom, shareTo;
    };
    const Step steps[] = {
        {"drill into the first child", [&] { view.setNode(root->children[0], [] {}); }, whole, first, {}, {}},
        {"back up", [&] { view.setNode(root, {}); }, first, whole, {}, {}},
        {"hover the first segment", [&] { moveTo(view.ring(), view.ringPoint(0)); }, whole, first, {}, QStringLiteral("60%")},
        {"hover moves on", [&] { moveTo(view.ring(), view.ringPoint(1)); }, first, second, QStringLiteral("60%"),
         QStringLiteral("30%")},
    };
    double at = in + 1;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        frameAt(view, at);
        s.change();
        EXPECT_EQ(view.sizeFigure(), digitRoll(s.sizeFrom, s.sizeTo, 0));
        EXPECT_EQ(view.shareFigure(), digitRoll(s.shareFrom, s.shareTo, 0));
        EXPECT_TRUE(clockRunning(view));
        frameAt(view, at + mid);
        EXPECT_EQ(view.sizeFigure(), digitRoll(s.sizeFrom, s.sizeTo, roll.value(mid)));
        EXPECT_EQ(view.shareFigure(), digitRoll(s.shareFrom, s.shareTo, roll.value(mid)));
        EXPECT_DOUBLE_EQ(view.hoverFade(), 1) << "the rest of the look has long finished its crossfade";
        EXPECT_TRUE(clockRunning(view));
        if (s.shareFrom.isEmpty() && !s.shareTo.isEmpty()) shootFrame(view, QStringLiteral("sunburst-centre-roll"));
        frameAt(view, at + roll.duration);
        EXPECT_EQ(view.sizeFigure(), digitRoll(s.sizeTo, s.sizeTo, 1));
        EXPECT_EQ(view.shareFigure(), digitRoll(s.shareTo, s.shareTo, 1));
        frameAt(view, at + roll.duration);
        EXPECT_FALSE(clockRunning(view)) << "settled: no frame clock";
        at += 1;
    }

    // Reduce motion: a new figure stands at once and nothing ticks.
    OMotion::setReduceMotion(true);
    frameAt(view, at);
    moveTo(view.ring(), view.ringPoint(0));
    EXPECT_EQ(view.sizeFigure(), digitRoll(first, first, 1));
    EXPECT_EQ(view.shareFigure(), digitRoll(QStringLiteral("60%"), QStringLiteral("60%"), 1));
    view.setNode(root->children[0], [] {});
    EXPECT_EQ(view.sizeFigure(), digitRoll(first, first, 1));
    frameAt(view, at);
    EXPECT_FALSE(clockRunning(view));
}

TEST(ResultCardOpening, ShowAllGrowsTheCardFromTheCappedListToTheFullOne) {
    using L = ResultListLayout;
    const auto group = [](std::size_t items, bool visual, double reveal) {
        L::Group g{items, items, true, false, visual};
        g.revealFrom = 80;
        g.reveal = reveal;
        return g;
    };
    const double headerEnd = L::inset + L::padding + L::headerHeight + L::dividerSpace;
    const double columns = static_cast<double>(L::tileColumns(600 - 2 * L::inset - 2 * L::padding));
    const double tileRows80 = std::ceil(80 / columns), tileRows100 = std::ceil(100 / columns);
    const double tileEnd80 = headerEnd + 4 + tileRows80 * (L::tileHeight + L::tileRowGap);
    const double tileEnd100 = headerEnd + 4 + tileRows100 * (L::tileHeight + L::tileRowGap) - L::tileRowGap;
    struct Case {
        const char* what;
        L::Group group;
        double sectionEnd; // where the item section ends (the card's bottom less its padding)
        std::size_t entries;
    } cases[] = {
        {"rows, closed", group(100, false, 0), headerEnd + 80 * L::rowHeight, 1 + 80},
        {"rows, half open", group(100, false, 0.5), headerEnd + 90 * L::rowHeight, 1 + 90},
        {"rows, a part of a row", group(100, false, 0.52), headerEnd + 80.4 * L::rowHeight + 10 * L::rowHeight, 1 + 91},
        {"rows, open", group(100, false, 1), headerEnd + 100 * L::rowHeight, 1 + 100},
        {"tiles, closed", group(100, true, 0), tileEnd80, 1 + static_cast<std::size_t>(tileRows80)},
        {"tiles, open", group(100, true, 1), tileEnd100, 1 + static_cast<std::size_t>(tileRows100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = L::make({c.group, L::Group{1, 1, false, false, false}}, 600);
        EXPECT_NEAR(layout.cards[0].bottom(), c.sectionEnd + L::padding, 1e-9);
        EXPECT_EQ(layout.entries.size(), c.entries + 1);
        // Nothing of the opening card reaches into the next one.
        for (std::size_t i = 0; i + 1 < layout.entries.size(); ++i)
            EXPECT_LE(layout.entries[i].rect.bottom(), layout.entries[i + 1].rect.top()) << i;
        EXPECT_NEAR(layout.cards[1].top(), layout.cards[0].bottom() + L::spacing, 1e-9);
    }
}

TEST(ResultCardLift, TheShadowFollowsTheLift) {
    using L = ResultListLayout;
    struct Case {
        double lift;
        L::LiftShadow shadow;
    } cases[] = {{0, {}}, {-0.2, {}}, {0.5, {0.07, 16, 5}}, {1, {0.14, 16, 10}}, {1.1, {0.14, 16, 10}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lift);
        const auto s = L::liftShadow(c.lift);
        EXPECT_NEAR(s.opacity, c.shadow.opacity, 1e-12);
        EXPECT_DOUBLE_EQ(s.radius, c.shadow.radius);
        EXPECT_NEAR(s.offset, c.shadow.offset, 1e-12);
    }
}

// The card grows with its show-all reveal, and the next card moves along; with reduce motion it
// stands open at once.
TEST_F(ScreenMotion, ShowAllGrowsTheCardWithItsReveal) {
    using namespace ovra::test;
    std::vector<CleanableItem> items;
    for (int i = 0; i < 100; ++i) items.push_back(item("/fixture-home/f" + std::to_string(i), 1'000'000 - i));
    auto rig = Rig::make();
    auto s = rig->session(providerOf({group("a", items), group("b", {item("/fixture-home/b1", 5)})}));
    ASSERT_TRUE(scanned(*s));
    const auto make = [&] {
        auto list = std::make_unique<ResultListView>(s, ResultListView::Actions{});
        list->resize(700, 600);
        list->setExpanded(s->groups()[0].id, true);
        list->show();
        QApplication::processEvents();
        return list;
    };
    using L = ResultListLayout;
    const double headerEnd = L::inset + L::padding + L::headerHeight + L::dividerSpace;
    const double closed = headerEnd + 80 * L::rowHeight + L::padding, open = headerEnd + 100 * L::rowHeight + L::padding;

    auto list = make();
    const double t1 = t0 + 5;
    frameAt(*list, t1);
    ASSERT_FALSE(clockRunning(*list));
    const auto showAll = list->showAllRect(0);
    ASSERT_TRUE(showAll);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, showAll->center());
    EXPECT_TRUE(list->showsAll(s->groups()[0].id));
    EXPECT_DOUBLE_EQ(list->layout().cards[0].bottom(), closed) << "the show-all row gives way, the rows start to come";
    frameAt(*list, t1 + 0.1);
    EXPECT_GT(list->layout().cards[0].bottom(), closed);
    EXPECT_LT(list->layout().cards[0].bottom(), open);
    EXPECT_DOUBLE_EQ(list->layout().cards[1].top(), list->layout().cards[0].bottom() + L::spacing) << "the next card moves along";
    list->verticalScrollBar()->setValue(static_cast<int>(closed) - 300);
    shootFrame(*list, QStringLiteral("motion-show-all-opening"));
    list->verticalScrollBar()->setValue(0);
    frameAt(*list, t1 + 0.2);
    EXPECT_DOUBLE_EQ(list->layout().cards[0].bottom(), open);

    OMotion::setReduceMotion(true);
    auto still = make();
    still->setShowAll(s->groups()[0].id);
    EXPECT_DOUBLE_EQ(still->layout().cards[0].bottom(), open);
}

TEST_F(ScreenMotion, TheCompletionMarkIsFilledWithTheSuccessGradient) {
    TaskCompletionView view(
        1000, [](std::int64_t n) { return QString::number(n); }, QStringLiteral("detail"), std::nullopt, std::nullopt);
    view.resize(600, 600);
    view.show();
    frameAt(view, t0 + 5);
    ASSERT_FALSE(clockRunning(view));
    shootFrame(view, QStringLiteral("motion-completion-mark"));
    // Drawn without the window's background, so only the mark's stroke is fully opaque.
    const qreal dpr = 2;
    QImage shot(view.size() * dpr, QImage::Format_ARGB32);
    shot.setDevicePixelRatio(dpr);
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect mark = QRectF(view.checkMarkRect().topLeft() * dpr, view.checkMarkRect().size() * dpr).toAlignedRect();
    const QColor teal = OColor::accentTeal.resolve(false), success = OColor::success.resolve(false);
    // Fully covered pixels of the stroke: each a mix of the two colours, the left arm nearer the
    // teal of the top-leading corner than the vertex at the bottom.
    std::optional<QPoint> leftmost, lowest;
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.alpha() != 255) continue;
            const double f = double(c.blue() - success.blue()) / (teal.blue() - success.blue());
            EXPECT_NEAR(c.red(), success.red() + f * (teal.red() - success.red()), 3) << x << "," << y;
            EXPECT_NEAR(c.green(), success.green() + f * (teal.green() - success.green()), 3) << x << "," << y;
            if (!leftmost || x < leftmost->x()) leftmost = QPoint(x, y);
            if (!lowest || y > lowest->y()) lowest = QPoint(x, y);
        }
    ASSERT_TRUE(leftmost && lowest) << "the mark is drawn";
    const QColor left = shot.pixelColor(*leftmost), vertex = shot.pixelColor(*lowest);
    EXPECT_NE(left, success) << "not the plain success colour";
    EXPECT_GT(left.blue(), vertex.blue() + 4);
}

TEST(ThemeSwatchLook, SelectionAndHoverScaleFadeAndShadow) {
    using Look = ThemeSwatch::Look;
    struct Case {
        double selection, hover;
        Look look;
    } cases[] = {
        {0, 0, {0.95, 0.8, 0}},                // another theme: shrunk and faded
        {1, 0, {1.06, 1, 0}},                  // the selected one
        {0, 1, {0.95 * 1.04, 0.8, 0.3}},       // hovered: 4 % more and the accent shadow
        {1, 1, {1.06 * 1.04, 1, 0.3}},         // both scales together
        {1.05, 0, {0.95 + 0.11 * 1.05, 1, 0}}, // the spring's overshoot shows in the scale only
        {0.5, 0.5, {1.005 * 1.02, 0.9, 0.15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selection << " / " << c.hover);
        const Look l = ThemeSwatch::look(c.selection, c.hover);
        EXPECT_NEAR(l.scale, c.look.scale, 1e-12);
        EXPECT_NEAR(l.opacity, c.look.opacity, 1e-12);
        EXPECT_NEAR(l.shadowOpacity, c.look.shadowOpacity, 1e-12);
    }
}

// A choice among tiles or swatches: made inside its spring it moves over; outside a transaction,
// with reduce motion on, or hidden it lands at once.
TEST_F(ScreenMotion, ChoicesSpringBetweenTheirLooks) {
    struct Choice {
        const char* what;
        std::function<std::unique_ptr<QWidget>()> make;
        std::function<void(QWidget&, bool)> select;
        std::function<double(QWidget&)> amount;
        OAnimation spring;
    } choices[] = {
        {"style tile, snappy", [] { return std::make_unique<SettingsStyleTile>("graph", "cpu", OColor::brand()); },
         [](QWidget& w, bool on) { static_cast<SettingsStyleTile&>(w).setSelected(on); },
         [](QWidget& w) { return static_cast<SettingsStyleTile&>(w).selectionAmount(); }, OMotion::snappy},
        {"theme swatch, spring 0.4 / 0.75", [] { return std::make_unique<ThemeSwatch>(OTheme::all().back(), false); },
         [](QWidget& w, bool on) { static_cast<ThemeSwatch&>(w).setSelected(on); },
         [](QWidget& w) { return static_cast<ThemeSwatch&>(w).selectionAmount(); }, OAnimation::spring(0.4, 0.75)},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.what);
        auto w = c.make();
        w->show();
        const double start = t0 + 1;
        frameAt(*w, t0 + 0.1); // the pointer's enter event, if any, is taken and settles before the start
        frameAt(*w, start);
        EXPECT_DOUBLE_EQ(c.amount(*w), 0);
        EXPECT_FALSE(clockRunning(*w));
        OTransaction::withAnimation(c.spring, [&] { c.select(*w, true); });
        EXPECT_DOUBLE_EQ(c.amount(*w), 0);
        EXPECT_TRUE(clockRunning(*w));
        frameAt(*w, start + c.spring.duration / 4);
        EXPECT_GT(c.amount(*w), 0.1);
        EXPECT_LT(c.amount(*w), 0.95);
        frameAt(*w, start + c.spring.settleTime() + 1e-9);
        EXPECT_DOUBLE_EQ(c.amount(*w), 1);
        frameAt(*w, start + c.spring.settleTime() + 0.02);
        EXPECT_FALSE(clockRunning(*w)) << "settled: the frame clock stops";

        c.select(*w, false);
        EXPECT_DOUBLE_EQ(c.amount(*w), 0) << "outside a transaction: at once";
        w->hide();
        OTransaction::withAnimation(c.spring, [&] { c.select(*w, true); });
        EXPECT_FALSE(clockRunning(*w)) << "hidden: no frame clock";
        w->show();
        frameAt(*w, start + 10);
        EXPECT_DOUBLE_EQ(c.amount(*w), 1);
        OMotion::setReduceMotion(true);
        OTransaction::withAnimation(c.spring, [&] { c.select(*w, false); });
        EXPECT_DOUBLE_EQ(c.amount(*w), 0) << "reduce motion: at once";
        EXPECT_FALSE(clockRunning(*w));
        OMotion::setReduceMotion(false);
    }
}

TEST_F(ScreenMotion, AHoveredSelectedSwatchSettlesOnTheLookOfBoth) {
    ThemeSwatch swatch(OTheme::all().front(), true);
    swatch.show();
    const double h0 = t0 + 1;
    frameAt(swatch, h0);
    swatch.setHovered(true);
    frameAt(swatch, h0 + ThemeSwatch::hoverSpring.settleTime());
    EXPECT_EQ(ThemeSwatch::look(swatch.selectionAmount(), swatch.hoverAmount()), ThemeSwatch::look(1, 1));
    shootFrame(swatch, QStringLiteral("motion-swatch-hovered"));
}

// The scan message keeps the folder it fades from until the fade ends; the first message, and
// any while hidden, show at once.
TEST_F(ScreenMotion, TheScanMessageCrossfadesFromTheFolderBefore) {
    ScanMessagePill pill;
    pill.setText(QStringLiteral("/fixture-home"));
    pill.show();
    EXPECT_DOUBLE_EQ(pill.fade(), 1) << "the first message shows at once";
    EXPECT_TRUE(pill.previousText().isEmpty());
    const double start = t0 + 1;
    frameAt(pill, start);
    pill.setText(QStringLiteral("/fixture-home/Documents"));
    EXPECT_EQ(pill.previousText(), QStringLiteral("/fixture-home"));
    frameAt(pill, start + 0.1);
    EXPECT_EQ(pill.previousText(), QStringLiteral("/fixture-home"));
    shootFrame(pill, QStringLiteral("motion-scan-message-fading"));
    frameAt(pill, start + ScanMessagePill::fadeCurve.duration);
    frameAt(pill, start + ScanMessagePill::fadeCurve.duration);
    EXPECT_TRUE(pill.previousText().isEmpty());

    pill.hide();
    pill.setText(QStringLiteral("/fixture-home/Pictures"));
    EXPECT_DOUBLE_EQ(pill.fade(), 1) << "hidden: replaced at once";
    EXPECT_FALSE(clockRunning(pill));
}
