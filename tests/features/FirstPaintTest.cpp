/*
 * Checks when work handed to FirstPaint::then runs: once after the window's first drawn frame,
 * once at the limit if no frame comes, and not at all if the window is destroyed first. Each test
 * counts the calls in a local variable while it turns the event loop.
 */
#include "app/FirstPaint.h"

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace ovra;

namespace {

// Covers its window entirely and draws opaquely, so the window itself may never get a paint
// event of its own: only the child shows that the frame was drawn.
class CountingChild : public QWidget {
public:
    explicit CountingChild(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

TEST(FirstPaint, DeferredWorkRunsOnceAfterTheWindowsFirstFrame) {
    QWidget window;
    window.resize(200, 120);
    auto* child = new CountingChild(&window);
    (new QVBoxLayout(&window))->addWidget(child);
    // Starting at -1 keeps "never ran" apart from "ran before a paint", which would be 0.
    int calls = 0, paintsSeen = -1;
    // The limit of 60'000 lies far beyond the 10'000 waited below, so a call seen there comes from
    // the frame.
    FirstPaint::then(
        &window,
        [&] {
            ++calls;
            paintsSeen = child->paints;
        },
        60'000);

    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0) << "ran before the window was shown";

    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10'000));
    EXPECT_GE(paintsSeen, 1) << "ran before the first frame was drawn";

    // A second frame must not run the work again.
    child->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return child->paints > paintsSeen; }, 10'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(FirstPaint, AWindowThatNeverDrawsHoldsTheWorkBackOnlyUntilTheLimit) {
    QWidget window; // never shown
    int calls = 0;
    FirstPaint::then(
        &window, [&] { ++calls; }, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 10'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(FirstPaint, NothingRunsForAWindowThatIsGone) {
    int calls = 0;
    {
        QWidget window;
        // With a limit of 0 the work would be due in the event passes below if it outlived the
        // window.
        FirstPaint::then(
            &window, [&] { ++calls; }, 0);
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 0);
}
