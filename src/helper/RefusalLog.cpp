/*
 * Limits how much refusals can write to the log. Both log() and count() first close an interval
 * that has run out, then either open a new one or add to the counts; started_ holds which of the
 * two applies. There is no timer here: a summary is written only during a call, and untilSummary()
 * tells the caller when to make one. One mutex guards the interval and its counts.
 */
#include "helper/RefusalLog.h"

#include <algorithm>
#include <string_view>

namespace ovra {

namespace {

// At most this much of a peer's name goes into a line.
std::string shown(std::string_view text) {
    constexpr std::size_t limit = 256;
    if (text.size() <= limit) return std::string(text);
    return std::string(text.substr(0, limit)) + "…";
}

} // namespace

// The logger is kept by reference and must outlive this object.
RefusalLog::RefusalLog(const Logger& log, std::chrono::seconds interval, Clock clock, Kind kind)
    : log_(log),
      kind_(kind),
      interval_(interval),
      clock_(clock ? std::move(clock) : [] { return std::chrono::steady_clock::now(); }) {}

bool RefusalLog::count(const std::string& why, const std::string& peer) {
    std::lock_guard lock(mutex_);
    // Must precede the test of started_, so that a refusal arriving after the interval's end opens
    // a new one instead of joining the old counts.
    summariseLocked(false);
    if (!started_) {
        started_ = clock_();
        return true;
    }
    countLocked(why, peer);
    return false;
}

// The caller holds the mutex. A place is taken by each pair of reason and peer, so one peer
// refused for two reasons uses two. Once eight pairs are held, known ones still count up and a new
// one goes to others_.
void RefusalLog::countLocked(const std::string& why, const std::string& peer) {
    const auto key = std::make_pair(why, shown(peer));
    if (const auto it = counted_.find(key); it != counted_.end())
        ++it->second;
    else if (counted_.size() < peersNamed)
        counted_.emplace(key, 1);
    else
        ++others_;
}

void RefusalLog::log(LogLevel level, const std::string& why, const std::string& peer, std::optional<pid_t> pid) {
    std::lock_guard lock(mutex_);
    summariseLocked(false);
    if (!started_) {
        started_ = clock_();
        const std::string who = (pid ? "pid " + std::to_string(*pid) + " " : std::string()) + shown(peer);
        const std::string shownWho = who.empty() ? std::string("?") : who;
        if (kind_ == Kind::requests)
            log_.log(level, "拒绝请求（%{public}s）: %{public}s", {why, shownWho});
        else
            log_.log(level, "拒绝连接（%{public}s）: %{public}s", {why, shownWho});
        return;
    }
    countLocked(why, peer);
}

std::optional<std::chrono::milliseconds> RefusalLog::untilSummary() const {
    std::lock_guard lock(mutex_);
    if (!started_ || (counted_.empty() && others_ == 0)) return std::nullopt;
    // Rounded up so that a caller who waits this long does not wake early: 0.4 ms left gives 1 ms.
    // An interval already over gives 0.
    const auto left = *started_ + interval_ - clock_();
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(left));
}

void RefusalLog::summarise(bool force) {
    std::lock_guard lock(mutex_);
    summariseLocked(force);
}

// The caller holds the mutex. With a 600 s interval, nothing happens at 599 s unless forced; at
// 600 s the interval closes.
void RefusalLog::summariseLocked(bool force) {
    if (!started_) return;
    const auto now = clock_();
    if (!force && now < *started_ + interval_) return;
    if (!counted_.empty() || others_ > 0) {
        // The refusal that opened the interval is not included. Pairs counted 5 and 3 with 2
        // others give 10.
        std::int64_t total = others_;
        std::string list;
        for (const auto& [key, count] : counted_) {
            total += count;
            if (!list.empty()) list += "; ";
            list += key.first + ": " + (key.second.empty() ? std::string("?") : key.second) + " ×" + std::to_string(count);
        }
        if (others_ > 0) list += (list.empty() ? "" : "; ") + std::string("其他客户端 ×") + std::to_string(others_);
        // The time really elapsed, which exceeds the interval when no call came at its end.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - *started_).count();
        if (kind_ == Kind::requests)
            log_.error("%d 秒内另拒绝 %d 次请求: %{public}s", {static_cast<long long>(seconds), total, list});
        else
            log_.error("%d 秒内另拒绝 %d 次连接: %{public}s", {static_cast<long long>(seconds), total, list});
    }
    // Also reached when nothing was counted: the interval then ends without a line, and the next
    // refusal is logged in full.
    started_.reset();
    counted_.clear();
    others_ = 0;
}

} // namespace ovra
