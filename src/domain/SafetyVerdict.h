#pragma once
#include <optional>
#include <string>

namespace ovra {

// Whether a location may be deleted with an intent; a denial carries a user-facing reason.
class SafetyVerdict {
public:
    static SafetyVerdict allow() { return SafetyVerdict(std::nullopt); }
    static SafetyVerdict deny(std::string reason) { return SafetyVerdict(std::move(reason)); }

    bool isAllowed() const { return !denyReason_.has_value(); }
    // The reason of a denial; empty for an allowance.
    const std::string& reason() const {
        static const std::string none;
        return denyReason_ ? *denyReason_ : none;
    }

    friend bool operator==(const SafetyVerdict&, const SafetyVerdict&) = default;

private:
    explicit SafetyVerdict(std::optional<std::string> reason) : denyReason_(std::move(reason)) {}
    std::optional<std::string> denyReason_;
};

} // namespace ovra
