#pragma once
// The canonical form of one path component for comparisons that ignore letter case and
// Unicode form: NFC, then the full lower-case mapping of the root locale (never the
// process locale, so a Turkish "I" lowers like everywhere else). Bytes that are not UTF-8
// are kept as they are, so two different non-UTF-8 names never become equal.
#include <string>
#include <string_view>

namespace ovra {

std::string canonicalLowerComponent(std::string_view component);

} // namespace ovra
