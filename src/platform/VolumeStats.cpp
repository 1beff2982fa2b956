/*
 * Turns the kernel's block counts for a volume into bytes.
 */
#include "platform/VolumeStats.h"

#include <sys/statvfs.h>

namespace ovra {

std::optional<VolumeBytes> volumeBytes(const std::filesystem::path& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    // Block counts are in f_frsize units, with f_bsize used when that is zero: 1000 blocks of 4096
    // give 4096000 bytes.
    const auto unit = static_cast<std::int64_t>(st.f_frsize ? st.f_frsize : st.f_bsize);
    return VolumeBytes{static_cast<std::int64_t>(st.f_blocks) * unit, static_cast<std::int64_t>(st.f_bavail) * unit};
}

} // namespace ovra
