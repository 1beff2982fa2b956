#pragma once
#include <cstdint>
#include <mutex>

namespace ovra {

// A counter shared by the parallel children of one scan to add up bytes found.
class AtomicInt {
public:
    std::int64_t value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }
    std::int64_t add(std::int64_t delta) {
        std::lock_guard lock(mutex_);
        value_ += delta;
        return value_;
    }
    void set(std::int64_t v) {
        std::lock_guard lock(mutex_);
        value_ = v;
    }

private:
    mutable std::mutex mutex_;
    std::int64_t value_ = 0;
};

} // namespace ovra
