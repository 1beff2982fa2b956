#pragma once
// The latest progress message of a headless scan, written from any thread.
#include <mutex>
#include <string>

namespace ovra {

class AtomicMessage {
public:
    void set(std::string text) {
        std::lock_guard guard(lock_);
        v_ = std::move(text);
    }
    std::string get() const {
        std::lock_guard guard(lock_);
        return v_;
    }

private:
    mutable std::mutex lock_;
    std::string v_;
};

} // namespace ovra
