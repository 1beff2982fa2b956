#pragma once
// One worker thread that runs submitted jobs one after another, in order. Destruction runs
// the jobs still queued, then joins; never destroy a queue from one of its own jobs.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace ovra {

class SerialQueue {
public:
    explicit SerialQueue(std::string name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    // Any thread. A job that throws is contained on the worker.
    void submit(std::function<void()> job);
    // Blocks until every job submitted before the call has run. Not from a job.
    void drain();

private:
    void run();

    std::string name_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace ovra
