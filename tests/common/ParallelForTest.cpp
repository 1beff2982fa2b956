#include "common/ParallelFor.h"
#include "common/WindowedWork.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

using namespace ovra;

namespace {

// How a pool treats the helpers it is asked to start.
enum class Pool { ownThreads, runsAtOnce, runsAfterTheRun, refuses };

struct Helpers {
    Pool pool;
    std::vector<std::jthread> started;
    std::vector<std::function<void()>> later;
    int asked = 0;

    ParallelFor::Start start() {
        if (pool == Pool::ownThreads) return {};
        return [this](std::function<void()> job) {
            ++asked;
            if (pool == Pool::refuses) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            if (pool == Pool::runsAfterTheRun)
                later.push_back(std::move(job));
            else
                started.emplace_back(std::move(job));
        };
    }
};

} // namespace

// Every item is worked exactly once, whatever the count, width, batch and pool, and run()
// returns only once every item is done; a helper that starts after the run finds nothing.
TEST(ParallelFor, EveryItemOnceForEveryShapeAndPool) {
    struct Case {
        std::size_t count, width, batch;
    };
    const Case cases[] = {{0, 4, 1}, {1, 4, 1}, {3, 8, 1}, {100, 1, 7}, {100, 4, 1}, {1000, 4, 33}, {5, 2, 100}};
    for (const Pool pool : {Pool::ownThreads, Pool::runsAtOnce, Pool::runsAfterTheRun, Pool::refuses}) {
        for (const Case& c : cases) {
            Helpers helpers{pool};
            auto seen = std::make_unique<std::atomic<int>[]>(c.count + 1);
            parallelFor(c.count, {.width = c.width, .batch = c.batch, .start = helpers.start()},
                        [&](std::size_t i) { seen[i].fetch_add(1); });
            for (std::size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(seen[i].load(), 1) << "pool " << static_cast<int>(pool) << " count " << c.count << " item " << i;
            helpers.started.clear(); // joined
            for (auto& job : helpers.later) job();
            if (pool == Pool::refuses) {
                EXPECT_LE(helpers.asked, 1); // no second try after a refusal
            }
            if (pool == Pool::runsAtOnce || pool == Pool::runsAfterTheRun) {
                EXPECT_EQ(helpers.asked, c.count == 0 ? 0 : static_cast<int>(c.width - 1));
            }
        }
    }
}

// A taker makes its scratch state once, before its first item, and not at all when it takes none.
TEST(ParallelFor, ScratchOncePerTakerThatWorks) {
    Helpers helpers{Pool::runsAfterTheRun}; // the caller takes everything
    int made = 0;
    std::vector<int> order;
    parallelFor(
        10, {.width = 3, .batch = 4, .start = helpers.start()},
        [&] {
            ++made;
            return std::make_unique<int>(0);
        },
        [&](std::size_t i, int& scratch) {
            order.push_back(static_cast<int>(i));
            ++scratch;
        });
    EXPECT_EQ(made, 1);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9})); // batches in order
    for (auto& job : helpers.later) job();
    EXPECT_EQ(made, 1);
}

// Short work is spread only where each taker gets a fair share of batches.
TEST(ParallelFor, BatchedShape) {
    struct Case {
        std::size_t count, width, expectWidth, expectBatch;
    };
    for (const Case& c :
         {Case{0, 4, 1, 32}, Case{31, 4, 1, 32}, Case{33, 4, 2, 32}, Case{4096, 4, 4, 64}, Case{100000, 4, 4, 1562}}) {
        const auto shape = batchedShape(c.count, c.width);
        EXPECT_EQ(shape.width, c.expectWidth) << c.count;
        EXPECT_EQ(shape.batch, c.expectBatch) << c.count;
    }
}

// Without the caller taking, a run that cannot start a single helper says so.
TEST(ParallelFor, NoTakerAtAllThrows) {
    Helpers helpers{Pool::refuses};
    EXPECT_THROW(
        ParallelFor::run(3, {.width = 2, .start = helpers.start(), .callerTakes = false}, [](const ParallelFor::Next&) {}),
        std::system_error);
}

// Results come back on the calling thread, each exactly once.
TEST(WindowedWork, EveryResultOnTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    for (const std::size_t width : {1u, 3u, 50u}) {
        std::vector<int> got(40, 0);
        runWindowed(
            got.size(), width, [](std::size_t i) { return static_cast<int>(i) * 2; },
            [&](std::size_t i, int result) {
                EXPECT_EQ(std::this_thread::get_id(), caller);
                EXPECT_EQ(result, static_cast<int>(i) * 2);
                ++got[i];
            });
        EXPECT_EQ(got, std::vector<int>(40, 1)) << width;
    }
}
