#pragma once
// Ends the daemon after a quiet spell: the countdown restarts on every accepted connection
// and is armed only while no call is in flight, so a long removal or maintenance run is
// never cut short. Thread-safe; the action runs on the countdown's own thread, or, when the
// caller gives the time, on the thread that calls poll().
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace ovra {

class IdleExit {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{90'000};
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // `now` empty: the steady clock, counted down by a thread of its own. Given: the caller's
    // time, and nothing fires until poll() finds the countdown over.
    IdleExit(std::chrono::milliseconds timeout, std::function<void()> action, Now now = {});
    ~IdleExit();
    IdleExit(const IdleExit&) = delete;
    IdleExit& operator=(const IdleExit&) = delete;

    // Restarts the countdown (at start and on every accepted connection).
    void touch();
    void callStarted();
    // The last call to end arms the countdown again.
    void callEnded();
    // Runs the action when the countdown is over and no call is in flight (once).
    void poll();

    // RAII for one call.
    class Call {
    public:
        explicit Call(IdleExit& idle) : idle_(idle) { idle_.callStarted(); }
        ~Call() { idle_.callEnded(); }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        IdleExit& idle_;
    };

private:
    void loop();

    const std::chrono::milliseconds timeout_;
    std::function<void()> action_;
    Now now_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Clock::time_point deadline_;
    int inFlight_ = 0;
    bool fired_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace ovra
