#pragma once
// The file of the program this process runs, resolved to its real path, as the toolkit's own
// application file path gives it, but readable before the application object exists and from
// any thread. Empty when the system does not say.
#include <filesystem>

namespace ovra {

std::filesystem::path runningProgramFile();

} // namespace ovra
