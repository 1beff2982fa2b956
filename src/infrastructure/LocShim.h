#pragma once
// TEMPORARY until the design system's lookups land in main.
#if __has_include("design/core/Localization.h")
#include "design/core/Localization.h"
#else
#include "common/Format.h"
#include <string>
#include <string_view>
#include <vector>
namespace ovra {
inline std::string oLoc(std::string_view key) { return std::string(key); }
inline std::string oLocF(std::string_view key, const std::vector<FormatArg>& args) { return cformat(key, args); }
} // namespace ovra
#endif
