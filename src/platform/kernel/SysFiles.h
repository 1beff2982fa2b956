#pragma once
// Small tolerant readers for procfs/sysfs text files. Every reader parses into optionals:
// odd text is "unreadable", never an exception.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::sysfiles {

// A small pseudo file read in one go (procfs files report size 0, so no stat-based sizing).
std::optional<std::string> readSmall(const std::filesystem::path& path, std::size_t cap = 1u << 20);
// The first line, trimmed of ASCII white space.
std::optional<std::string> readLine(const std::filesystem::path& path);
std::optional<std::int64_t> readInt(const std::filesystem::path& path);
std::optional<std::uint64_t> readUInt(const std::filesystem::path& path);

// The size up to which readLine, readInt and readUInt take a file whole.
inline constexpr std::size_t smallFileCap = 64u << 10;

// The first line of a file's text, trimmed of ASCII white space: what readLine gives for it.
std::string_view firstLineOf(std::string_view text);
// The integer on the first line of a file's text, as readInt gives it; none without a text.
std::optional<std::int64_t> firstIntOf(std::optional<std::string_view> text);

std::optional<std::int64_t> parseInt(std::string_view text);
std::optional<std::uint64_t> parseUInt(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

// Splits on runs of ASCII white space.
std::vector<std::string_view> fields(std::string_view line);
std::vector<std::string_view> lines(std::string_view text);

// Entries of a folder by name, sorted by "natural" order (hwmon2 before hwmon10); empty when
// the folder cannot be read.
std::vector<std::string> listNames(const std::filesystem::path& folder);

// A CPU list such as "0-3,8,10-11".
std::vector<int> parseCpuList(std::string_view text);

// Every reader of /proc, /sys, /run or /dev takes one injectable root: the folder that stands
// for "/" (a constructor parameter or option named `root`, defaulting to "/", kept as `root_`).
// Readers join the absolute system path below it ("<root>/proc/net/dev") with `under`, never
// take a /proc or /sys folder of their own, so one fixture tree with proc/ and sys/ serves them
// all.
std::filesystem::path under(const std::filesystem::path& root, std::string_view absolute);

} // namespace ovra::sysfiles
