#include "helper/IdleExit.h"

namespace ovra {

IdleExit::IdleExit(std::chrono::milliseconds timeout, std::function<void()> action)
    : timeout_(timeout), action_(std::move(action)), deadline_(Clock::now() + timeout) {
    thread_ = std::thread([this] { loop(); });
}

IdleExit::~IdleExit() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void IdleExit::touch() {
    {
        std::lock_guard lock(mutex_);
        deadline_ = Clock::now() + timeout_;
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
        if (--inFlight_ == 0) deadline_ = Clock::now() + timeout_;
    }
    changed_.notify_all();
}

void IdleExit::loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_ && !fired_) {
        if (inFlight_ > 0) {
            changed_.wait(lock);
            continue;
        }
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !stopping_ && inFlight_ == 0 &&
            Clock::now() >= deadline_)
            fired_ = true;
    }
    if (!fired_) return;
    lock.unlock();
    action_();
}

} // namespace ovra
