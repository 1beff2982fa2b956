#pragma once
// One fork-join over the items [0, count): the calling thread and helpers take the items in
// batches, in order, until none is left, and run() returns when every item is done. A helper is
// started through `start`, or on a thread of its own, joined before run() returns. A helper that
// cannot be started (start throws) leaves its share to the others and no further helper is
// started; one that starts only after the run has ended finds nothing left and touches nothing
// of the caller's.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>

namespace ovra {

class ParallelFor {
public:
    // Runs a job elsewhere (a pool, a thread); throws when it cannot.
    using Start = std::function<void(std::function<void()>)>;
    struct Shape {
        std::size_t width = 1;   // takers at once; the calling thread is one of them when it takes
        std::size_t batch = 1;   // items taken at a time
        Start start{};           // empty: each helper is a thread of its own
        bool callerTakes = true; // false: the calling thread runs `meanwhile` instead of taking items
    };
    // Gives a taker its next batch [begin, end); false when none is left.
    using Next = std::function<bool(std::size_t& begin, std::size_t& end)>;
    // Called once by each taker, with the taker's own `next`.
    using Take = std::function<void(const Next& next)>;

    // `meanwhile` runs on the calling thread while the helpers take (only when the caller does
    // not take itself). When the caller does not take and no helper can be started, the
    // starting failure is thrown.
    static void run(std::size_t count, const Shape& shape, Take take, const std::function<void()>& meanwhile = {});
};

// Runs work(i) for i in [0, count) as `shape` says.
template <class Work>
void parallelFor(std::size_t count, const ParallelFor::Shape& shape, Work work) {
    ParallelFor::run(count, shape, [&](const ParallelFor::Next& next) {
        for (std::size_t begin = 0, end = 0; next(begin, end);)
            for (std::size_t i = begin; i < end; ++i) work(i);
    });
}

// Runs work(i, scratch) for i in [0, count) as `shape` says; each taker makes its own scratch
// state, *makeScratch() (a pointer: the state need not move), before its first item, so the work
// needs no allocation per item.
template <class MakeScratch, class Work>
void parallelFor(std::size_t count, const ParallelFor::Shape& shape, MakeScratch makeScratch, Work work) {
    ParallelFor::run(count, shape, [&](const ParallelFor::Next& next) {
        std::optional<decltype(makeScratch())> scratch;
        for (std::size_t begin = 0, end = 0; next(begin, end);) {
            if (!scratch) scratch.emplace(makeScratch());
            for (std::size_t i = begin; i < end; ++i) work(i, **scratch);
        }
    });
}

// A shape for `count` items of short work: at most `width` takers, each with about sixteen
// batches of neighbouring items (for the work's state to carry over) and the takers still ending
// together; no helper for fewer than `smallest` items a taker.
inline ParallelFor::Shape batchedShape(std::size_t count, std::size_t width, std::size_t smallest = 32) {
    width = std::max<std::size_t>(1, std::min(width, (count + smallest - 1) / smallest));
    return {.width = width, .batch = std::max(smallest, count / (width * 16))};
}

} // namespace ovra
