#pragma once
// The ring column of the ring display: paints the rings from a cached look, runs the entrance,
// the hover crossfade and the centre's rolling figures, and turns pointer input into hover,
// drill and up actions of its SunburstView. GUI thread only.
#include "design/motion/RollingText.h"
#include "features/spacemap/SunburstLayout.h"
#include "features/spacemap/SunburstPaint.h"

#include <QImage>
#include <QWidget>

#include <vector>

namespace ovra {

class OTicker;
class SunburstView;

class SunburstRing : public QWidget {
public:
    static constexpr OAnimation entranceSpring = OAnimation::spring(0.5, 0.85);
    static constexpr OAnimation hoverFade = OAnimation::easeOut(0.15);

    explicit SunburstRing(SunburstView* view);

    QRectF square() const;
    RingGeometry geometry() const { return {square().width(), 4}; }
    SunburstHit hitAt(const QPointF& pos) const;

    // `fade`: the new look crossfades in from the old one (a hover change).
    void invalidate(bool fade = false);

    std::vector<RolledGlyph> sizeFigure() const;
    std::vector<RolledGlyph> shareFigure() const;

    // 0 ... 1 (a spring) of the entrance: scale 0.94 -> 1 and opacity 0 -> 1.
    double entrance() const;
    // 0 ... 1 of the crossfade from the look before the last hover change.
    double fade() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    // The state drawn: the centre's figures are left to the live layer.
    SunburstPaintState state(bool dark) const;
    void track(const QPointF& pos);
    // Leaving a segment clears the hover only when it still belongs to that segment.
    void leaveArc();
    // Once the new look is painted: the figures it dropped join the old look as it fades out,
    // and figures it gained fade in with it.
    void settleLeavingFigures();

    SunburstView* view_;
    QImage cache_;
    QImage previous_; // the look before the last hover change, while it fades
    // The figures shown with previous_ and their glyphs then, until the new look is painted.
    SunburstCentreFigures leaving_;
    std::vector<RolledGlyph> leavingSize_, leavingShare_;
    bool leavingPending_ = false;
    // The figures that leave with previous_, drawn over it as they were on screen, fading with it.
    SunburstCentreFigures gone_;
    OAnimatedValue fade_{1, hoverFade};
    OAnimatedValue entrance_{0, entranceSpring};
    bool entered_ = false;
    OTicker* ticker_ = nullptr;
    SunburstCentreFigures figures_; // where the figures of the cached look stand
    RollingText sizeRoll_, shareRoll_;
    bool figuresFadeIn_ = false; // the cached look gained the figures in the running fade
    bool dirty_ = true;
    bool cacheDark_ = false;
    const DiskNode* lastArc_ = nullptr;
    SunburstHit pressed_;
};

} // namespace ovra
