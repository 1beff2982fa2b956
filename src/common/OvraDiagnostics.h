#pragma once
#include <filesystem>

namespace ovra {

// Writes this process's own "com.ovra.app" log entries of the last `hours` to a text file.
// Synchronous; returns true when the file was written.
namespace OvraDiagnostics {
bool exportTo(const std::filesystem::path& file, double hours);
}

} // namespace ovra
