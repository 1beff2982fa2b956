#pragma once
// What the calling thread has had of the processors: the time it ran and the time it stood
// ready in a queue while other work had the processors. Their sum against the wall clock tells
// a thread that was busy or blocked from one the machine kept waiting. Cheap; any thread.
#include <cstdint>

namespace ovra {

struct ThreadTimes {
    std::int64_t runNs = 0;    // on a processor
    std::int64_t queuedNs = 0; // ready to run but not running (0 where the system does not say)
};

ThreadTimes currentThreadTimes();

} // namespace ovra
