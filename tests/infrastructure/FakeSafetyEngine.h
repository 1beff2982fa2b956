#pragma once
#include "domain/SafetyEngine.h"

#include <filesystem>
#include <set>

namespace ovra::test {

// Allows everything but the paths it is told to deny.
class FakeSafetyEngine : public SafetyEngine {
public:
    std::set<std::filesystem::path> denied;
    SafetyVerdict verify(const std::filesystem::path& url, DeleteIntent) const override {
        return denied.count(url) ? SafetyVerdict::deny("受保护") : SafetyVerdict::allow();
    }
};

} // namespace ovra::test
