#pragma once
#include "domain/DeleteIntent.h"
#include "domain/SafetyVerdict.h"

#include <filesystem>
#include <optional>

namespace ovra {

// Judges whether a location may be deleted in a given way. Synchronous, without side effects,
// callable from any thread at the same time.
class SafetyEngine {
public:
    virtual ~SafetyEngine() = default;
    virtual SafetyVerdict verify(const std::filesystem::path& url, DeleteIntent intent) const = 0;

    // The location that removing `url` must act on: the one verify() judges. Nothing when the
    // path cannot be acted on exactly as judged: it is not absolute and standardized (a ".."
    // or a trailing "/" that the disk would read otherwise), or one of its folders is a link.
    // The default accepts any exact path as it stands.
    virtual std::optional<std::filesystem::path> judgedLocation(const std::filesystem::path& url) const;
};

} // namespace ovra
