#pragma once
// The one way from the GUI thread to blocking work and back. Work runs on a worker (a bounded
// shared pool, or a named serial lane when calls must keep their order) with a stop token; its
// result is handed back on the GUI thread, and only to a receiver that is still alive and only
// when the call was not cancelled. Services stay blocking and never see Qt's threads.
//
// Contract: `runInBackground` and `postToGui` may be called from any thread; `receiver` lives
// on the GUI thread; `done` and posted functions run on the GUI thread.
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

namespace ovra {

class SerialQueue;

// A named worker thread that runs its calls one after another, in order.
class BackgroundLane {
public:
    explicit BackgroundLane(std::string name);
    ~BackgroundLane(); // runs what is queued, then joins
    BackgroundLane(const BackgroundLane&) = delete;
    BackgroundLane& operator=(const BackgroundLane&) = delete;

    void submit(std::function<void()> job);

private:
    std::unique_ptr<SerialQueue> queue_;
};

// Lets a lane go without waiting for it on the calling thread: what it has queued still runs,
// and its worker is joined on a pool thread. For lanes owned by a view that is closed on the
// GUI thread while a slow read may still be under way.
void endLaneInBackground(std::unique_ptr<BackgroundLane> lane);

// A handle on one background call. Cancelling asks the work to stop and drops its result.
class BackgroundTicket {
public:
    BackgroundTicket() = default;
    explicit BackgroundTicket(std::stop_source source) : source_(std::move(source)) {}
    void cancel() { source_.request_stop(); }
    bool cancelled() const { return source_.stop_requested(); }
    std::stop_token token() const { return source_.get_token(); }

private:
    std::stop_source source_{std::nostopstate};
};

namespace detail {
// Runs `job` on the shared pool (at most a few threads; never blocks the caller).
void submitToPool(std::function<void()> job);
// Queues `fn` to run on the GUI thread.
void queueOnGui(std::function<void()> fn);
} // namespace detail

// Runs `fn` on the GUI thread if the receiver is still alive by then. Take the guard on the GUI
// thread (where the receiver lives and dies) and hand it to the worker.
template <class T, class Fn>
void postToGui(QPointer<T> guard, Fn fn) {
    detail::queueOnGui([guard = std::move(guard), fn = std::move(fn)]() mutable {
        if (guard) fn();
    });
}

// Runs `work(std::stop_token)` off the GUI thread and `done(result)` (or `done()` for void work)
// on the GUI thread, unless the receiver is gone or the ticket was cancelled first.
template <class Work, class Done>
BackgroundTicket runInBackground(QObject* receiver, Work work, Done done, BackgroundLane* lane = nullptr) {
    std::stop_source source;
    auto job = [guard = QPointer<QObject>(receiver), token = source.get_token(), work = std::move(work),
                done = std::move(done)]() mutable {
        if (token.stop_requested()) return;
        using Result = std::invoke_result_t<Work&, std::stop_token>;
        if constexpr (std::is_void_v<Result>) {
            work(token);
            detail::queueOnGui([guard, token, done = std::move(done)]() mutable {
                if (guard && !token.stop_requested()) done();
            });
        } else {
            auto result = std::make_shared<Result>(work(token));
            detail::queueOnGui([guard, token, done = std::move(done), result]() mutable {
                if (guard && !token.stop_requested()) done(std::move(*result));
            });
        }
    };
    if (lane)
        lane->submit(std::move(job));
    else
        detail::submitToPool(std::move(job));
    return BackgroundTicket(std::move(source));
}

} // namespace ovra
