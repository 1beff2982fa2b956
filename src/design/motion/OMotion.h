#pragma once

namespace ovra {

// An animation curve: a spring (response, damping fraction) or a timed cubic ease.
struct OAnimation {
    enum class Kind { spring, easeInOut, easeOut, linear };
    Kind kind = Kind::linear;
    double duration = 0; // the response for springs
    double damping = 1;  // damping fraction, springs only
    double blend = 0;

    static constexpr OAnimation spring(double response, double damping, double blend = 0) {
        return {Kind::spring, response, damping, blend};
    }
    static constexpr OAnimation easeInOut(double d) { return {Kind::easeInOut, d, 1, 0}; }
    static constexpr OAnimation easeOut(double d) { return {Kind::easeOut, d, 1, 0}; }
    static constexpr OAnimation linear(double d) { return {Kind::linear, d, 1, 0}; }

    // Progress from 0 towards 1 at t seconds after the start (a spring may overshoot).
    double value(double t) const;
    // Time after which the value stays within 0.1 % of 1.
    double settleTime() const;
};

struct OMotion {
    static constexpr OAnimation snappy = OAnimation::spring(0.3, 0.72);
    static constexpr OAnimation settle = OAnimation::spring(0.5, 0.82);
    static constexpr OAnimation celebrate = OAnimation::spring(0.55, 0.6);
    static constexpr OAnimation gauge = OAnimation::easeInOut(0.5);
    static constexpr OAnimation crossfade = OAnimation::easeInOut(0.3);
    static constexpr OAnimation hover = OAnimation::easeOut(0.12);

    // The desktop's reduce-motion preference, pushed in by the app; off until then.
    static bool reduceMotion();
    static void setReduceMotion(bool on);
};

// A value moving from one target to the next along an animation, read from the frame time.
class OAnimatedValue {
public:
    explicit OAnimatedValue(double initial = 0, OAnimation anim = OAnimation::linear(0))
        : from_(initial), to_(initial), anim_(anim) {}

    void setTarget(double target, double now);
    void jump(double value);
    // setTarget(), or jump() while reduce motion is on.
    void animateTo(double target, double now);
    void setAnimation(OAnimation anim) { anim_ = anim; }
    double value(double now) const;
    double target() const { return to_; }
    bool animating(double now) const;
    // When the value next shows a move of `step` or more from where it is at `now`: the first
    // time on a grid of `tick` seconds from the animation's start, or where it settles if it
    // moves less than that before then (also when it is not moving).
    double nextStepAt(double now, double step, double tick) const;

private:
    double from_;
    double to_;
    double start_ = 0;
    OAnimation anim_;
};

} // namespace ovra
