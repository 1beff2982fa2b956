/*
 * Measures the calling thread's running and queued time from the scheduler's file, falling back to
 * the thread's CPU clock, which knows only the running time.
 */
#include "platform/kernel/ThreadTimes.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace ovra {

ThreadTimes currentThreadTimes() {
    ThreadTimes t;
    // "run-ns queued-ns slices" of this thread, kept by the scheduler.
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char text[96] = {};
        // One byte is held back so the zeroed buffer stays terminated for sscanf.
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        long long run = 0, queued = 0;
        if (n > 0 && std::sscanf(text, "%lld %lld", &run, &queued) == 2) {
            t.runNs = run;
            t.queuedNs = queued;
            return t;
        }
    }
    timespec ts{};
    // queuedNs keeps its initial value on this path.
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0) t.runNs = std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return t;
}

} // namespace ovra
