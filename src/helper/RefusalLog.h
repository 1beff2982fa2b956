#pragma once
// Logs the connections (or the requests) the daemon turns away without letting a flood of them
// fill its size-capped log and push the removal records out. The first refusal of an interval is
// logged in full as it comes; the ones after it are counted per peer and reason and written
// as one summary line once the interval has ended (or at summarise(force)). The summary
// names at most `peersNamed` peers and counts the rest together, so a flood writes two lines
// an interval whatever its size or the number of its peers. Thread-safe.
#include "common/OvraLog.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>

namespace ovra {

class RefusalLog {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds defaultInterval{600};
    static constexpr std::size_t peersNamed = 8;
    enum class Kind { connections, requests };

    // `clock` empty: the steady clock.
    explicit RefusalLog(const Logger& log, std::chrono::seconds interval = defaultInterval, Clock clock = {},
                        Kind kind = Kind::connections);

    // One connection turned away for `why`. `peer` names who asked ("uid 1000 /usr/bin/x",
    // empty when unknown) and is what refusals are counted by; `pid` only goes into the line
    // logged in full.
    void log(LogLevel level, const std::string& why, const std::string& peer, std::optional<pid_t> pid = std::nullopt);
    // Counts one refusal as log() does, but leaves the interval's first to the caller, who logs
    // it in full its own way: true for that first one (nothing written), false when counted.
    bool count(const std::string& why, const std::string& peer);
    // How long until the counted refusals are due to be written; nothing when none are counted.
    std::optional<std::chrono::milliseconds> untilSummary() const;
    // Writes the counted refusals as one line when their interval has ended, or at once with
    // `force` (the daemon on its way out).
    void summarise(bool force = false);

private:
    void summariseLocked(bool force);
    void countLocked(const std::string& why, const std::string& peer);

    const Logger& log_;
    Kind kind_;
    mutable std::mutex mutex_;
    std::chrono::seconds interval_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> started_;        // the interval's first refusal
    std::map<std::pair<std::string, std::string>, std::int64_t> counted_; // (why, peer) -> count
    std::int64_t others_ = 0;                                             // refusals of peers beyond the named ones
};

} // namespace ovra
