#pragma once
// The scanning view's message: the folder being measured in a capsule, shortened in the middle.
// A new message crossfades in over the old one (0.2 s, ease-out); with reduce motion on, or
// while hidden, it is replaced at once. Ticks only while a crossfade runs. GUI thread only.
#include "design/motion/OMotion.h"

#include <QWidget>

namespace ovra {

class OTicker;

class ScanMessagePill : public QWidget {
    Q_OBJECT
public:
    static constexpr OAnimation fadeCurve = OAnimation::easeOut(0.2);
    static constexpr double maxWidth = 420;

    explicit ScanMessagePill(QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The text fading out (empty once the crossfade is over) and how far the new one has come
    // in (0 ... 1, 1 at rest).
    const QString& previousText() const { return previous_; }
    double fade() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString previous_;
    OAnimatedValue fade_{1, fadeCurve};
    OTicker* ticker_;
};

} // namespace ovra
