#pragma once

#include "design/tokens/ODynColor.h"

#include <QPointF>
#include <QWidget>

namespace ovra {

class OTicker;

// A one-shot ring of 30 coloured sparks that flies out, rises and fades over 1.4 s; drawn about
// the centre, transparent to clicks, nothing at all with reduce motion on.
class OCelebrationBurst : public QWidget {
    Q_OBJECT
public:
    // An empty colour list becomes the current theme's accent. The burst starts now.
    explicit OCelebrationBurst(ODynColors colors, QWidget* parent = nullptr);

    static constexpr int sparkCount = 30;
    static constexpr double lifetime = 1.4;

    struct Spark {
        QPointF centre;
        double radius = 0;
        double alpha = 0;
        int colorIndex = 0;
    };
    // The sparks t seconds after the start in a w x h surface.
    static QList<Spark> sparks(double t, double w, double h, int colorCount);
    const ODynColors& colors() const { return colors_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ODynColors colors_;
    double start_;
    OTicker* ticker_;
};

} // namespace ovra
