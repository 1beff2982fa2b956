#pragma once

#include "design/motion/OMotion.h"

#include <functional>
#include <optional>

namespace ovra {

// The animation a state change is made under. A view that reacts to the change while `body`
// runs (signals delivered directly) reads it and moves to the new state along that animation;
// outside a transaction, and with reduce motion on, changes land at once. GUI thread only.
class OTransaction {
public:
    static void withAnimation(const OAnimation& animation, const std::function<void()>& body);
    // The animation of the running transaction; none outside one or with reduce motion on.
    static std::optional<OAnimation> animation();
    // Sends `value` to `target` along the running transaction's animation, or sets it at once.
    static void moveTo(OAnimatedValue& value, double target);
};

} // namespace ovra
