#pragma once
// Runs work(i) for i in [0, count) on at most `width` threads and hands each result to
// consume(i, result) on the calling thread, in the order the work finishes. The caller's thread
// alone runs consume, so it needs no lock. Work must not throw.
#include "common/ParallelFor.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace ovra {

template <class Work, class Consume>
void runWindowed(std::size_t count, std::size_t width, Work work, Consume consume) {
    using Result = decltype(work(std::size_t{}));
    if (count == 0) return;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::pair<std::size_t, Result>> done;
    ParallelFor::run(
        count, {.width = std::max<std::size_t>(1, std::min(width, count)), .callerTakes = false},
        [&](const ParallelFor::Next& next) {
            for (std::size_t i = 0, end = 0; next(i, end);) {
                Result r = work(i);
                {
                    std::lock_guard lock(mutex);
                    done.emplace_back(i, std::move(r));
                }
                ready.notify_one();
            }
        },
        [&] {
            for (std::size_t finished = 0; finished < count; ++finished) {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] { return !done.empty(); });
                auto item = std::move(done.front());
                done.pop_front();
                lock.unlock();
                consume(item.first, std::move(item.second));
            }
        });
}

} // namespace ovra
