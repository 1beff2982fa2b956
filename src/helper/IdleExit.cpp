/*
 * Runs an action once after a quiet spell, which a background thread or poll() detects from a
 * deadline, call count and flags under one mutex.
 */
#include "helper/IdleExit.h"

namespace ovra {

IdleExit::IdleExit(std::chrono::milliseconds timeout, std::function<void()> action, Now now)
    : timeout_(timeout), action_(std::move(action)), now_(std::move(now)) {
    const bool ownThread = !now_;
    if (ownThread) now_ = [] { return Clock::now(); };
    deadline_ = now_() + timeout;
    // Started last, because loop() reads the deadline set above.
    if (ownThread) thread_ = std::thread([this] { loop(); });
}

IdleExit::~IdleExit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void IdleExit::touch() {
    {
        std::lock_guard lock(mutex_);
        deadline_ = now_() + timeout_;
    }
    changed_.notify_all();
}

void IdleExit::callStarted() {
    std::lock_guard lock(mutex_);
    ++inFlight_;
}

void IdleExit::callEnded() {
    {
        std::lock_guard lock(mutex_);
        // With two calls running, the first to end leaves 1 and the deadline untouched.
        if (--inFlight_ == 0) deadline_ = now_() + timeout_;
    }
    changed_.notify_all();
}

void IdleExit::poll() {
    {
        std::lock_guard lock(mutex_);
        if (fired_ || stopping_ || inFlight_ > 0 || now_() < deadline_) return;
        fired_ = true;
    }
    // Runs unlocked, so the action may call touch() without deadlocking.
    action_();
}

void IdleExit::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_ && !fired_) {
        if (inFlight_ > 0) {
            changed_.wait(lock);
            continue;
        }
        // A timeout alone proves nothing: touch() may have moved the deadline before this thread
        // got the lock back.
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !stopping_ && inFlight_ == 0 &&
            Clock::now() >= deadline_)
            fired_ = true;
    }
    if (!fired_) return;
    lock.unlock();
    action_();
}

} // namespace ovra
