#pragma once
// "--probe-sensors": prints what every monitoring reader sees on this machine, in twelve
// "===" sections, each line written to `err` as soon as it is made.
#include <ostream>

namespace ovra {

struct ProbeSensors {
    // Blocks for a few seconds (two sampling intervals and the connectivity probes).
    static void run(std::ostream& err);
};

} // namespace ovra
