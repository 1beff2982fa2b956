#pragma once
// Reduce motion for the life of a fixture: every change lands at once, so a test reads the
// settled screen without stepping frames.
#include "design/motion/OMotion.h"

namespace ovra::test {

struct ReduceMotion {
    ReduceMotion() { OMotion::setReduceMotion(true); }
    ~ReduceMotion() { OMotion::setReduceMotion(false); }
    ReduceMotion(const ReduceMotion&) = delete;
    ReduceMotion& operator=(const ReduceMotion&) = delete;
};

} // namespace ovra::test
