/*
 * Converts between changes of a value and device pixels, so that moves too small to show are held
 * back and the next frame is looked for on the shared frame interval.
 */
#include "design/motion/OPacing.h"

#include "design/motion/OMotion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ovra {

namespace {
double frameInterval_ = OPacing::frame;
}

double OPacing::frameInterval() { return frameInterval_; }

void OPacing::setFrameInterval(double seconds) {
    // Held to 0.016...1 s; NaN, an infinity or a shorter time falls back to 0.016.
    frameInterval_ = std::isfinite(seconds) && seconds >= frame ? std::min(seconds, longestWait) : frame;
}

double OPacing::step(double pixelsPerUnit, double dpr) {
    const double devicePixels = std::abs(pixelsPerUnit) * (dpr > 0 ? dpr : 1.0);
    // Zero or NaN pixels give an infinite step, which no finite change reaches; infinite pixels
    // give a tiny one instead.
    if (!(devicePixels > 0) || !std::isfinite(devicePixels))
        return devicePixels > 0 ? std::numeric_limits<double>::min() : std::numeric_limits<double>::infinity();
    // 100 pixels per unit at ratio 2 make 200 device pixels, so the step is 0.5 / 200 = 0.0025.
    return leastMove / devicePixels;
}

bool OPacing::shows(double drawn, double target, double pixelsPerUnit, double dpr) {
    if (drawn == target) return false;
    if (!std::isfinite(drawn) || !std::isfinite(target)) return true;
    return std::abs(target - drawn) >= step(pixelsPerUnit, dpr);
}

bool OPacing::moveTo(OAnimatedValue& value, double target, double now, double pixelsPerUnit, double dpr) {
    if (!shows(value.target(), target, pixelsPerUnit, dpr)) return false;
    value.animateTo(target, now);
    return true;
}

double OPacing::nextFrame(const OAnimatedValue& value, double now, double pixelsPerUnit, double dpr) {
    return value.nextStepAt(now, step(pixelsPerUnit, dpr), frameInterval());
}

} // namespace ovra
