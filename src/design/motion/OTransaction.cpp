/*
 * Keeps the current animation in a per-thread variable while a callback runs, where moveTo() picks
 * it up to choose between animating a value and setting it.
 */
#include "design/motion/OTransaction.h"

#include "design/motion/OFrameClock.h"

namespace ovra {

namespace {

// Nested transactions restore the outer animation when they end.
thread_local std::optional<OAnimation> gCurrent;

} // namespace

void OTransaction::withAnimation(const OAnimation& animation, const std::function<void()>& body) {
    const auto outer = gCurrent;
    gCurrent = animation;
    // A destructor does the restoring, so the outer animation comes back even if body throws.
    struct Restore {
        std::optional<OAnimation> outer;
        ~Restore() { gCurrent = outer; }
    } restore{outer};
    body();
}

std::optional<OAnimation> OTransaction::animation() {
    if (OMotion::reduceMotion()) return std::nullopt;
    return gCurrent;
}

void OTransaction::moveTo(OAnimatedValue& value, double target) {
    if (const auto running = animation()) {
        value.setAnimation(*running);
        value.setTarget(target, OFrameClock::now());
    } else {
        value.jump(target);
    }
}

} // namespace ovra
