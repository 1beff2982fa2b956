#pragma once
// The maintenance jobs that need administrator rights and run inside the daemon. Both
// programs know the same list; the commands live in the daemon only.
#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class MaintenanceTask {
public:
    enum Value { freeMemory, flushDNS, rebuildSearchIndex, deleteLocalSnapshots };

    constexpr MaintenanceTask(Value value) : value_(value) {}

    static const std::array<MaintenanceTask, 4>& allCases();
    // Exact, case-sensitive match of a raw value (or of the name a task had before); anything
    // else gives no task.
    static std::optional<MaintenanceTask> fromRawValue(std::string_view raw);

    constexpr Value value() const { return value_; }
    std::string_view rawValue() const;
    std::string_view title() const;
    std::string_view detail() const;
    std::string_view systemImage() const;
    bool needsConfirmation() const { return value_ == deleteLocalSnapshots; }
    std::optional<std::string_view> confirmationMessage() const;

    friend constexpr bool operator==(MaintenanceTask a, MaintenanceTask b) { return a.value_ == b.value_; }

private:
    Value value_;
};

} // namespace ovra

// Coded as its raw value; decoding any other text is a decoding error (nlohmann::json::exception).
template <>
struct nlohmann::adl_serializer<ovra::MaintenanceTask> {
    static ovra::MaintenanceTask from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, ovra::MaintenanceTask task);
};

template <>
struct std::hash<ovra::MaintenanceTask> {
    std::size_t operator()(ovra::MaintenanceTask t) const noexcept { return std::hash<int>()(t.value()); }
};
