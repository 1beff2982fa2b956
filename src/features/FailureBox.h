#pragma once
// The titles of the modules that failed during one smart scan, in the order they failed.
// Module failures arrive from the coordinator's threads at the same time, hence the lock.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ovra {

class FailureBox {
public:
    void add(const std::string& name);
    void clear();
    // Nothing when no module failed since the last clear(); otherwise the warning that
    // names them, looked up in the current interface language.
    std::optional<std::string> summary() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> names_;
};

} // namespace ovra
