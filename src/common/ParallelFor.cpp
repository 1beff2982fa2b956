/*
 * Hands out item ranges from one atomic counter and waits until they are all done. Each taker
 * enters the shared Run, draws batches through its own next function and reports each one finished
 * when it asks for another. run() returns only when every item is done and no taker is still
 * inside, then closes the Run. Helpers hold it by shared_ptr, so a late one can still lock it, see
 * that it is closed and leave.
 */
#include "common/ParallelFor.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ovra {

namespace {

// Shared by the caller and every helper, so that a helper that starts late still has it.
struct Run {
    std::size_t count = 0;
    std::size_t batch = 1;
    ParallelFor::Take take; // valid until closed
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t done = 0;   // items finished
    std::size_t inside = 0; // takers in take()
    bool closed = false;

    void finished(std::size_t items) {
        if (items == 0) return;
        std::lock_guard lock(mutex);
        done += items;
        if (done == count) changed.notify_all();
    }

    void enter() {
        {
            // Checking closed and counting the taker under one lock keeps run() from clearing take
            // in between.
            std::lock_guard lock(mutex);
            if (closed) return;
            ++inside;
        }
        std::size_t held = 0;
        const ParallelFor::Next next = [&](std::size_t& begin, std::size_t& end) {
            // Asking again means the previous batch is done. With 10 items in batches of 4, takers
            // get [0,4), [4,8) and [8,10); the next draw starts at 12 and ends the loop.
            finished(std::exchange(held, 0));
            begin = this->next.fetch_add(batch);
            if (begin >= count) return false;
            end = std::min(count, begin + batch);
            held = end - begin;
            return true;
        };
        take(next);
        // Counts the last batch of a take that returned without asking for another.
        finished(held);
        std::lock_guard lock(mutex);
        --inside;
        changed.notify_all();
    }
};

} // namespace

void ParallelFor::run(std::size_t count, const Shape& shape, Take take, const std::function<void()>& meanwhile) {
    if (count == 0) return;
    const auto run = std::make_shared<Run>();
    run->count = count;
    run->batch = std::max<std::size_t>(1, shape.batch);
    run->take = std::move(take);

    const std::size_t width = std::max<std::size_t>(1, shape.width);
    const std::size_t helpers = shape.callerTakes ? width - 1 : width;
    std::vector<std::jthread> threads;
    const Start start =
        shape.start ? shape.start : Start([&threads](std::function<void()> job) { threads.emplace_back(std::move(job)); });
    std::size_t started = 0;
    std::exception_ptr failure;
    for (; started < helpers; ++started) {
        try {
            start([run] { run->enter(); });
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    // Without the caller there is at least one helper to start, so none started means failure is
    // set.
    if (!shape.callerTakes && started == 0) std::rethrow_exception(failure);

    if (shape.callerTakes)
        run->enter();
    else if (meanwhile)
        meanwhile();
    std::unique_lock lock(run->mutex);
    // Finished items alone are not enough: a taker may still be running code inside take, which
    // can refer to the caller's variables.
    run->changed.wait(lock, [&] { return run->done == run->count && run->inside == 0; });
    run->closed = true;
    run->take = nullptr;
}

} // namespace ovra
