#pragma once
// A read-only preview window of one item of the space map: a picture, the start of a text file,
// or its name, size and type. Never opens the item with another program.
#include <filesystem>

class QWidget;

namespace ovra {

void showItemPreview(const std::filesystem::path& path, QWidget* parent);

} // namespace ovra
