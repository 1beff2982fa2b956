#pragma once
// A place as the user reads it: the home folder written "~".
#include <filesystem>
#include <string>

namespace ovra {

// "~" for the home folder, "~/..." below it, other paths as they are (standardized). Compares
// whole components, so "/home/user2" is not below "/home/user"; a home of "/" abbreviates nothing.
std::string tildeAbbreviated(const std::filesystem::path& p, const std::filesystem::path& home);

} // namespace ovra
