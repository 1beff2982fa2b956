#pragma once

#include "design/motion/OMotion.h"
#include "design/tokens/ODynColor.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace ovra {

class OTicker;

// The selection box: off, on, or mixed (filled with a dash: some of what it stands for is
// selected). It shows the state its caller passes and reports each click; the caller owns the
// selection and calls setOn / setMixed.
class OCheckbox : public QAbstractButton {
    Q_OBJECT
public:
    OCheckbox(bool isOn, ODynColors colors, std::function<void()> toggle, QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return on_; }
    // Shown while off: drawn filled with a dash instead of empty.
    void setMixed(bool mixed);
    bool isMixed() const { return mixed_ && !on_; }
    // 0 (off) ... 1 (on) at the current frame; jumps with reduce motion on.
    double amount() const;

    static constexpr double side = 19;
    QSize sizeHint() const override { return {19, 19}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void showState();

    bool on_;
    bool mixed_ = false;
    ODynColors colors_;
    std::function<void()> toggle_;
    OAnimatedValue anim_;
    OTicker* ticker_;
};

// The pulsing live dot: a glowing disc and a ring that grows to 2.6 times while fading, every 1.6 s.
class OLiveDot : public QWidget {
    Q_OBJECT
public:
    OLiveDot(ODynColor color, double size, QWidget* parent = nullptr);

    bool pulsing() const { return pulseStart_.has_value(); }
    static constexpr double period = 1.6;
    // Ring scale and opacity at phase 0...1 of a pulse.
    static double ringScale(double phase);
    static double ringOpacity(double phase);
    // The same at the pulse's eased value 0...1 (its ease-out of the phase).
    static double ringScaleAt(double eased) { return 1 + 1.6 * eased; }
    static double ringOpacityAt(double eased) { return 0.55 * (1 - eased); }
    // When (seconds into the pulses) the frame after `elapsed` is due: when the ring has grown
    // half a device pixel more, for a ring that grows `growthPixels` device pixels in a pulse;
    // the next pulse's start once it has grown out.
    static double nextFrame(double elapsed, double growthPixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    double ringGrowth() const; // how far the ring grows in a pulse (logical pixels)

    ODynColor color_;
    double size_;
    std::optional<double> pulseStart_;
    OTicker* ticker_;
};

} // namespace ovra
