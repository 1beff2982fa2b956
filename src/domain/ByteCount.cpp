/*
 * Turns byte counts into short display texts by picking a unit, rounding to that unit's number of
 * decimals and dropping trailing zeros. The two public functions differ only in their base and
 * unit table; both answer counts below 1 themselves and pass the rest to one shared routine. That
 * routine relies on each table being non-empty and sorted from the smallest unit to the largest.
 */
#include "domain/ByteCount.h"

#include "common/ByteCountWording.h"
#include "common/Format.h"

#include <cmath>
#include <vector>

namespace ovra {
namespace {

// One row of a unit table. A unit is worth base raised to power, so the same MB row means
// 1,000,000 bytes with base 1000 and 1,048,576 with base 1024.
struct Unit {
    const char* name;
    int power;    // of the base
    int decimals; // adaptive: none up to KB, one for MB, two from GB on
};

std::string trimZeros(std::string text) {
    // Whole numbers leave here untouched; without this check "100" would lose its zeros and read
    // "1".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    // When all decimals were zeros the point is left over: "1.00" becomes "1." and then "1", while
    // "1.50" stops at "1.5".
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

std::string format(std::int64_t bytes, double base, const std::vector<Unit>& units) {
    const double value = static_cast<double>(bytes);
    // Ends at the last unit that is not larger than the value. If even the first one is larger,
    // index stays 0 and the value is shown as a fraction of that unit.
    size_t index = 0;
    for (size_t i = 0; i < units.size(); ++i)
        if (value >= std::pow(base, units[i].power)) index = i;
    // Rounding may carry a value up to the next unit ("1000 KB" reads "1 MB").
    for (;;) {
        const Unit& unit = units[index];
        const double scaled = value / std::pow(base, unit.power);
        const double factor = std::pow(10.0, unit.decimals);
        const double rounded = std::round(scaled * factor) / factor;
        // Take 999,500 bytes with base 1000: 999.5 KB rounds to 1000, so the loop moves on to MB,
        // where 0.9995 rounds to 1.0 and the text is "1 MB". The last unit has nowhere to carry
        // to, so large counts stay in it, as in "1000 TB"; this bound also ends the loop.
        if (rounded >= base && index + 1 < units.size()) {
            ++index;
            continue;
        }
        std::string number = trimZeros(formatFixed(rounded, unit.decimals));
        // Plain bytes are worded from the exact integer, so the rounded number and the table's
        // unit name are not used for them.
        if (unit.power == 0) return byteCountWords(bytes);
        return number + " " + unit.name;
    }
}

} // namespace

std::string formattedBytes(std::int64_t bytes) {
    if (bytes < 1) return "0 B";
    // Built once on the first call and only read afterwards; C++ makes that initialization
    // thread-safe.
    static const std::vector<Unit> units{{"bytes", 0, 0}, {"KB", 1, 0}, {"MB", 2, 1}, {"GB", 3, 2}, {"TB", 4, 2}};
    return format(bytes, 1000.0, units);
}

std::string formattedMemory(std::int64_t bytes) {
    if (bytes < 1) return "0 B";
    // With MB as the smallest unit, half a mebibyte (524,288 bytes) reads "0.5 MB" rather than
    // switching to KB.
    static const std::vector<Unit> units{{"MB", 2, 1}, {"GB", 3, 2}};
    return format(bytes, 1024.0, units);
}

} // namespace ovra
