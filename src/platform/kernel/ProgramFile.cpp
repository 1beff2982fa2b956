/*
 * Resolves the kernel's link to the running executable; a failure to resolve gives an empty path.
 */
#include "platform/kernel/ProgramFile.h"

#include <system_error>

namespace ovra {

std::filesystem::path runningProgramFile() {
    std::error_code ec;
    auto file = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : file;
}

} // namespace ovra
