#pragma once
#include "design/tokens/ODynColor.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <optional>
#include <vector>

namespace ovra {

// The live badge's dot with its pulse ring, drawn inside its own square. The ring's growth and
// fade are both linear in the eased value of the pulse, so it is shown in steps of that value:
// a frame is shown exactly when the pulse reaches its step and draws the ring where the pulse
// has it halfway through the step, so the ring shown is never further from the pulse's own
// than half a step. The steps keep that distance alike: the ring's offset weighed by its
// opacity, 0.7 pixel of radius at full strength. So the steps are short early, where the ring
// is strong and moves fast, and long late, where it has mostly faded; none while it has faded
// (about the last fifth) or while the window is covered. Four repaints a pulse: on X each
// costs the program three wake-ups (the timer, and the display server's answer that the last
// frame was taken, to the program's two threads). Each frame is a copy of a drawing made
// once, and only the ring's own square is repainted. Still with reduce motion on, also when it
// is turned on while the dot pulses (the desktop's answer comes after the window shows). On the app's
// canvas (nothing painted between) the drawings hold the canvas beneath the dot and the dot is
// opaque: a frame repaints nothing else. While the history charts morph, their frames (one
// wake-up and one repaint for them all) bring the ring's frames too, each shown on the charts'
// frame nearest its start, and the dot's own timer sleeps.
class PulseDot : public QWidget {
    Q_OBJECT
public:
    PulseDot(ODynColor color, double size, QWidget* parent = nullptr);
    static constexpr int idleMs = 1000; // while the window is covered or minimised
    // The first step of the eased value (later ones grow as the ring fades), and the drawn
    // frames of one pulse.
    static constexpr double easedStep = 0.25;
    static constexpr int ringFrames = 3;
    // The eased value at which frame k begins (ringFrames: where the ring has faded).
    static double frameEased(int k);
    // The eased value whose ring frame k draws: halfway through its step.
    static double drawnEased(int k);
    bool pulsing() const;
    // Whether the ring is seen at `phase` (0 to 1) of a pulse: it has faded out near the end.
    static bool ringShows(double phase);
    // The frame shown at `phase`: 0 to ringFrames - 1 while the ring shows, ringFrames (the dot
    // alone) once it has faded.
    static int frameAt(double phase);
    // The phase at which frame k begins (ringFrames: where the ring has faded; 0 to 1).
    static double frameStart(int k);
    // The wait after `phase` until the next frame begins (the next pulse once the ring has faded).
    static int nextFrameMs(double phase);
    // The square the ring of frame k covers, about `centre` (the dot alone for ringFrames).
    static QRectF frameRect(int k, QPointF centre, double size);
    // A ring frame is shown this much early or late on the charts' frames (ms): half their interval.
    static int foldMs();
    // Whether the frame due in `dueMs` is left to the charts' frames, next due in `chartsMs`
    // (none while they do not run): they come before it is more than foldMs late.
    static bool leftToChartFrames(int dueMs, std::optional<int> chartsMs);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The phase `aheadMs` from now.
    double phaseNow(int aheadMs = 0) const;
    void step();
    // On the charts' frames: the ring's frame that begins within foldMs shown with them.
    void chartFrame();
    // Reduce motion turned on (the pulse stops, the dot stays) or off (the pulse starts again)
    // while the dot is shown.
    void followMotion(bool reduce);
    // The next frame, due in `dueMs`: the dot's own timer set for it, or left to the charts' frames.
    void arm(int dueMs);
    // Frame k made the one shown: the square to paint for the change (empty when it was shown).
    QRect showFrame(int k);
    // One drawing per frame, made on first use for the appearance below.
    const QImage& frame(int k, bool dark, qreal dpr);
    // On the canvas: frame k copied straight into the window's image within `region`; false,
    // touching nothing, where it cannot be.
    bool copyIntoWindow(const QRegion& region, int k, bool dark);

    ODynColor color_;
    double size_;
    double start_ = 0;
    int shownFrame_ = -1; // the frame last asked to be painted
    QTimer* timer_;
    bool riding_ = false;        // the next frame is left to the charts' frames
    std::vector<QImage> frames_; // 0..ringFrames-1 with the ring, ringFrames: the dot alone
    // What the drawings were made for: the appearance, and where the dot lies on the canvas
    // (its offset and the canvas's size; empty without a canvas) with the canvas's glow colours.
    struct FramesFor {
        bool dark = false;
        qreal dpr = 0;
        QSize size;
        QRect onCanvas;
        std::array<QRgb, 2> glows{};
        bool operator==(const FramesFor&) const = default;
    };
    FramesFor framesFor_;
    QPointer<QWidget> canvas_;
};

} // namespace ovra
