#pragma once
// Moves a damaged file out of the way, under "<name>.damaged-<UTC date and time>" beside it
// (with "-2", "-3"... when that name is taken), so that its bytes survive the fresh file
// written after it. The new path, or nothing when it could not be moved (errno says why).
#include <filesystem>
#include <optional>

namespace ovra {

std::optional<std::filesystem::path> setAsideDamaged(const std::filesystem::path& file);

} // namespace ovra
