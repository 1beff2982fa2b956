/*
 * Jobs wait in a deque under one mutex; the worker thread takes them from the front and runs them
 * with the mutex released, so a job may itself submit more. wake_ tells the worker of a new job or
 * of stopping, and idle_ tells drain() that the deque is empty and nothing runs.
 */
#include "common/SerialQueue.h"

#include "common/OvraLog.h"

#include <exception>
#include <pthread.h>

namespace ovra {

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
    worker_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard g(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SerialQueue::submit(std::function<void()> job) {
    {
        std::lock_guard g(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void SerialQueue::drain() {
    std::unique_lock g(mutex_);
    idle_.wait(g, [this] { return jobs_.empty() && !running_; });
}

void SerialQueue::run() {
    // Thread names are capped at 15 bytes.
    ::pthread_setname_np(::pthread_self(), name_.substr(0, 15).c_str());
    std::unique_lock g(mutex_);
    for (;;) {
        wake_.wait(g, [this] { return stopping_ || !jobs_.empty(); });
        // stopping_ ends the loop only once the deque is empty, which is how jobs still queued at
        // destruction get run.
        if (jobs_.empty()) {
            if (stopping_) return;
            continue;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set before unlocking: the deque may already be empty while this job runs, and drain()
        // would return too early.
        running_ = true;
        g.unlock();
        // A job's failure stays on the worker, logged; the queue goes on.
        try {
            job();
        } catch (const std::exception& e) {
            OvraLog::app().error("队列 %{public}s 的任务异常结束: %{public}s", {name_, std::string(e.what())});
        } catch (...) {
            OvraLog::app().error("队列 %{public}s 的任务异常结束", {name_});
        }
        g.lock();
        running_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

} // namespace ovra
