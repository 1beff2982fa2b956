#pragma once
// The titles of the modules that failed during one smart scan, in the order they failed.
// Module failures arrive from the coordinator's threads at the same time, hence the lock.
// Each scan starts a new generation: a late failure of a superseded scan never reaches the
// warning of the scan that replaced it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class FailureBox {
public:
    // Forgets the names so far and starts a scan; its failures are added under the answer.
    std::uint64_t begin();
    // Ignored when `scan` is not the latest scan begun.
    void add(std::uint64_t scan, const std::string& name);
    void add(const std::string& name);
    void clear();
    // Nothing when no module failed since the last clear(); otherwise the warning that
    // names them, looked up in the current interface language.
    std::optional<std::string> summary() const;

private:
    mutable std::mutex lock_;
    std::uint64_t generation_ = 0;
    std::vector<std::string> names_;
};

} // namespace ovra
