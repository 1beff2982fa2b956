#pragma once
// Every process's counters from /proc/<pid>/stat below an injectable root, read on each call
// through the descriptors kept open since the last call: a kept process costs one pread (the
// kernel makes the file afresh at offset 0) instead of a path lookup, an open and a close.
// /proc is listed on every call, so processes that appear are met at once. A descriptor is
// dropped when its process is no longer listed or its read fails (the process ended; a new
// process with the same identifier is opened afresh: a kept descriptor belongs to the process,
// never to the number). At most `keptLimit` descriptors stay open, so a machine with thousands
// of processes never runs out of them; the processes beyond are opened and closed each time.
// Not thread-safe: its owner reads from one thread at a time.
#include "common/OwnedFd.h"
#include "platform/kernel/ProcFs.h"

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

namespace ovra {

class ProcessTable {
public:
    static constexpr std::size_t defaultKeptLimit = 512;

    explicit ProcessTable(std::filesystem::path root = "/", std::size_t keptLimit = defaultKeptLimit);
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    // Every listed process whose stat file reads and parses, in ascending identifier order;
    // valid until the next call. Processes that end meanwhile are left out.
    const std::vector<std::pair<int, ProcessCounters>>& read();
    // Descriptors open between calls.
    std::size_t keptCount() const { return kept_.size(); }

    // Fills `out` from the text of a /proc/<pid>/stat file (its name's storage is reused);
    // false when the text does not parse.
    static bool countersFrom(std::string_view stat, ProcessCounters& out);

private:
    struct Kept {
        int pid = 0;
        OwnedFd fd;
    };

    std::filesystem::path proc_;
    std::size_t keptLimit_;
    std::vector<Kept> kept_; // ascending pid
    std::vector<Kept> next_;
    std::vector<int> pids_;
    std::vector<std::pair<int, ProcessCounters>> out_;
};

} // namespace ovra
