/*
 * Checks the length, then picks fields at fixed offsets into a local record, copied to the
 * caller's once all are read.
 */
#include "sensors/NvmeSmartLog.h"

namespace ovra::sensors {

namespace {
std::uint64_t le64(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint64_t v = 0;
    // Goes from the highest byte down, so b[at] ends lowest: 01 02 and six zeros give 513.
    for (int i = 7; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
    return v;
}
} // namespace

bool parseNvmeSmartLog(std::span<const std::uint8_t> log, OvraNVMeSmart& out) {
    if (log.size() < kNvmeSmartLogSize) return false;
    OvraNVMeSmart r;
    r.criticalWarning = log[0];
    const int kelvin = log[1] | log[2] << 8;
    r.temperature = kelvin == 0 ? 0 : kelvin - 273;
    r.availableSpare = log[3];
    r.percentUsed = log[5];
    r.dataUnitsWritten = le64(log, 48);
    r.powerOnHours = le64(log, 128);
    r.unsafeShutdowns = le64(log, 144);
    out = r;
    return true;
}

} // namespace ovra::sensors
