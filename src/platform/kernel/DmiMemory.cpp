/*
 * Lists memory modules by decoding the raw firmware records that sysfs exposes. modules() finds
 * the type 17 entries and hands the bytes of each to parseType17(), which needs no file access and
 * can be used on its own. A record is a formatted area of fixed offsets followed by its strings,
 * which the fields refer to by number.
 */
#include "platform/kernel/DmiMemory.h"

#include "common/Format.h"
#include "common/Text.h"
#include "platform/kernel/SysFiles.h"

namespace ovra {

using namespace sysfiles;

DmiMemory::DmiMemory(std::filesystem::path root) : root_(std::move(root)) {}

namespace {
// Least significant byte first: 00 40 gives 0x4000. There is no bounds check, so callers must know
// that at + 1 lies within the bytes.
std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }
std::uint32_t dword(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(word(b, at)) | static_cast<std::uint32_t>(word(b, at + 2)) << 16;
}

std::string memoryTypeName(std::uint8_t t) {
    switch (t) {
    case 0x12: return "DDR";
    case 0x13: return "DDR2";
    case 0x18: return "DDR3";
    case 0x1A: return "DDR4";
    case 0x1B: return "LPDDR";
    case 0x1C: return "LPDDR2";
    case 0x1D: return "LPDDR3";
    case 0x1E: return "LPDDR4";
    case 0x22: return "DDR5";
    case 0x23: return "LPDDR5";
    default: return {};
    }
}
} // namespace

std::optional<MemoryModule> DmiMemory::parseType17(std::span<const std::uint8_t> raw) {
    // 0x1B bytes cover the fields read without a further check; those at higher offsets are read
    // only after a test of the record's own length.
    if (raw.size() < 0x1B || raw[0] != 17) return std::nullopt;
    const std::size_t length = raw[1];
    if (length < 0x1B || length > raw.size()) return std::nullopt;
    // The strings follow the formatted area, each zero-terminated, numbered from 1.
    std::vector<std::string> strings;
    std::size_t i = length;
    // An empty string, seen as a second zero byte in a row, ends the list.
    while (i < raw.size() && raw[i] != 0) {
        std::size_t end = i;
        while (end < raw.size() && raw[end] != 0) ++end;
        strings.emplace_back(reinterpret_cast<const char*>(raw.data() + i), end - i);
        i = end + 1;
    }
    auto str = [&](std::size_t at) -> std::string {
        // Number 0 means that the field has no string; a number past the list gives an empty text
        // too.
        const std::uint8_t n = raw[at];
        return n >= 1 && n <= strings.size() ? std::string(trimAscii(sanitizeUtf8(strings[n - 1]))) : std::string();
    };
    MemoryModule m;
    std::uint64_t sizeMB = 0;
    const std::uint16_t size = word(raw, 0x0C);
    // 0x7FFF says that the size is in the wider field at 0x1C, whose four bytes need a length of
    // 0x20. Otherwise the top bit marks kilobytes: 0x4000 is 16384 MB, shown as "16 GB", while
    // 0xA000 is 8192 KB, shown as "8 MB".
    if (size == 0x7FFF && length >= 0x20)
        sizeMB = dword(raw, 0x1C) & 0x7FFFFFFF;
    else if (size != 0xFFFF)
        sizeMB = (size & 0x8000) ? (size & 0x7FFF) / 1024 : size;
    // Tests the raw field, because an unknown size (0xFFFF) also leaves sizeMB at 0 but must not
    // be reported as an empty slot.
    if (size == 0)
        m.size = "Empty";
    else if (sizeMB >= 1024)
        m.size = formatInt(static_cast<std::int64_t>(sizeMB / 1024)) + " GB";
    else if (sizeMB > 0)
        m.size = formatInt(static_cast<std::int64_t>(sizeMB)) + " MB";
    m.type = memoryTypeName(raw[0x12]);
    std::uint32_t speed = word(raw, 0x15);
    if (speed == 0xFFFF && length >= 0x58) speed = dword(raw, 0x54);
    if (speed > 0 && speed != 0xFFFF) m.speed = formatInt(speed) + " MT/s";
    m.manufacturer = str(0x17);
    return m;
}

std::optional<std::vector<MemoryModule>> DmiMemory::modules() const {
    const auto base = under(root_, "/sys/firmware/dmi/entries");
    std::vector<MemoryModule> out;
    // Tells entries that could not be read (nothing returned) from entries that were read but did
    // not parse (an empty list).
    bool readable = false;
    for (const auto& name : listNames(base)) {
        if (!startsWith(name, "17-")) continue;
        auto raw = readSmall(base / name / "raw", 64u << 10);
        if (!raw) continue;
        readable = true;
        auto m = parseType17(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw->data()), raw->size()));
        if (m) out.push_back(std::move(*m));
    }
    if (!readable) return std::nullopt;
    return out;
}

} // namespace ovra
