#pragma once
#include <filesystem>

namespace ovra {

// Shows the file selected in the desktop's file manager (FileManager1 over the session bus),
// or opens its folder when no file manager answers on the bus.
void revealInFileManager(const std::filesystem::path& file);

} // namespace ovra
