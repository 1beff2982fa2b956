#pragma once
#include <filesystem>

#include "domain/DeleteIntent.h"
#include "domain/SafetyVerdict.h"

namespace ovra {

// Judges whether a location may be deleted in a given way. Synchronous, without side effects,
// callable from any thread at the same time.
class SafetyEngine {
public:
    virtual ~SafetyEngine() = default;
    virtual SafetyVerdict verify(const std::filesystem::path& url, DeleteIntent intent) const = 0;
};

} // namespace ovra
