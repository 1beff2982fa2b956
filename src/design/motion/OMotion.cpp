/*
 * Evaluates animation curves as progress over elapsed time and applies them to values moving
 * between two ends. OAnimatedValue stores no running position: value() works it out from the ends,
 * the start time and the curve, so reads may come at any rate. From the curve's settleTime() on,
 * the target itself is returned and animating() is false.
 */
#include "design/motion/OMotion.h"

#include "design/motion/OMotionChanges.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace ovra {

namespace {

std::atomic<bool> gReduceMotion{false};

// Cubic bezier timing curve with end points (0,0) and (1,1); solves x(s) = t for s.
double bezier(double x1, double y1, double x2, double y2, double t) {
    auto coord = [](double a, double b, double s) {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Halving the interval forty times closes in on s because x(s) never falls while x1 and x2 lie
    // within 0...1, as they do for both curves used here.
    double lo = 0, hi = 1, s = t;
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        if (coord(x1, x2, s) < t)
            lo = s;
        else
            hi = s;
    }
    return coord(y1, y2, s);
}

} // namespace

double OAnimation::value(double t) const {
    if (!(t > 0)) return 0;
    if (duration <= 0) return 1;
    switch (kind) {
    case Kind::spring: {
        const double w0 = 2 * std::numbers::pi / duration;
        const double z = std::max(damping, 0.0);
        if (z < 1) {
            const double wd = w0 * std::sqrt(1 - z * z);
            return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + z * w0 / wd * std::sin(wd * t));
        }
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    }
    case Kind::easeInOut: return t >= duration ? 1 : bezier(0.42, 0, 0.58, 1, t / duration);
    case Kind::easeOut: return t >= duration ? 1 : bezier(0, 0, 0.58, 1, t / duration);
    case Kind::linear: break;
    }
    return std::min(t / duration, 1.0);
}

double OAnimation::settleTime() const {
    if (kind != Kind::spring) return duration;
    if (duration <= 0) return 0;
    const double w0 = 2 * std::numbers::pi / duration;
    // The floor of 0.05 keeps the time finite for an undamped spring. Response 0.3 with damping
    // 0.72 gives 6.91 / (0.72 * 20.94), about 0.46 s.
    const double z = std::clamp(damping, 0.05, 1.0);
    return std::log(1000.0) / (z * w0) + (z >= 1 ? duration : 0);
}

bool OMotion::reduceMotion() { return gReduceMotion.load(); }
void OMotion::setReduceMotion(bool on) {
    // exchange() returns the old value, so setting the same preference again emits nothing.
    if (gReduceMotion.exchange(on) != on) emit OMotionChanges::instance().reduceMotionChanged(on);
}

void OAnimatedValue::setTarget(double target, double now) {
    if (target == to_) return;
    // Read before to_ and start_ change, since value() depends on both; a new target midway thus
    // starts from the current position.
    from_ = value(now);
    to_ = target;
    start_ = now;
}

void OAnimatedValue::jump(double v) { from_ = to_ = v; }

void OAnimatedValue::animateTo(double target, double now) {
    if (OMotion::reduceMotion())
        jump(target);
    else
        setTarget(target, now);
}

double OAnimatedValue::value(double now) const {
    if (from_ == to_) return to_;
    const double t = now - start_;
    if (t >= anim_.settleTime()) return to_;
    return from_ + (to_ - from_) * anim_.value(t);
}

bool OAnimatedValue::animating(double now) const { return from_ != to_ && now - start_ < anim_.settleTime(); }

double OAnimatedValue::nextStepAt(double now, double step, double tick) const {
    const double end = start_ + anim_.settleTime();
    if (!animating(now) || !(tick > 0) || !(step > 0)) return end;
    const double at = value(now);
    // Starts at the first grid point after now: 0.040 s in with a tick of 0.016, floor(2.5) + 1 =
    // 3 gives 0.048.
    for (double t = start_ + (std::floor((now - start_) / tick) + 1) * tick; t < end; t += tick)
        if (std::abs(value(t) - at) >= step) return t;
    return end;
}

} // namespace ovra
