#pragma once
// Absolute "file://" URL texts of paths, as stored files keep locations.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

// "file://" followed by the path with every byte outside the URL path set percent-encoded.
std::string fileUrlText(const std::filesystem::path& path);
// The path of a "file:" URL with an empty or "localhost" host; nothing for any other text,
// a relative path or a malformed escape.
std::optional<std::filesystem::path> pathFromFileUrlText(std::string_view text);

} // namespace ovra
