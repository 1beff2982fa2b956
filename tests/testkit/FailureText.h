#pragma once
// An outcome reduced to what tests compare: its failure text, or nothing when it succeeded, so
// that one table column covers both.
#include "common/Expected.h"

#include <optional>
#include <string>

namespace ovra::test {

template <class T>
std::optional<std::string> failureText(const Expected<T>& outcome) {
    if (outcome) return std::nullopt;
    return outcome.error().localizedDescription;
}

} // namespace ovra::test
