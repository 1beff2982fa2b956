#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QWidget>

namespace ovra {

class OTicker;

// A capsule split into coloured parts laid from the leading edge over a neutral track.
class OSegmentBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        int id = 0;
        double fraction = 0;
        ODynColor color;
    };

    OSegmentBar(QList<Segment> segments, double height, QWidget* parent = nullptr);

    // A change of any fraction springs the row (0.6 s, damping 0.85); colours alone switch at once.
    void setSegments(const QList<Segment>& segments);
    const QList<Segment>& segments() const { return segments_; }

    // Leading edge and width of each segment in a bar of width w for these fractions.
    static QList<QPair<double, double>> layout(const QList<double>& fractions, double w);
    static double clampFraction(double f);
    // How far the furthest segment edge lies apart in two rows of fractions (a share of the
    // bar's width); infinite for rows of different lengths.
    static double edgeTravel(const QList<double>& from, const QList<double>& to);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> shownFractions() const;

    QList<Segment> segments_;
    double height_;
    QList<double> from_;  // the fractions shown when the bar began to move
    QList<double> to_;    // where it is heading
    OAnimatedValue move_; // 0 at from_, 1 at to_
    OTicker* ticker_;
};

} // namespace ovra
