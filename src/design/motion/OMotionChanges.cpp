#include "design/motion/OMotionChanges.h"

namespace ovra {

OMotionChanges& OMotionChanges::instance() {
    static auto* changes = new OMotionChanges; // lives as long as the GUI thread's widgets
    return *changes;
}

} // namespace ovra
