#pragma once
// Asks the user for one folder. The page holds it behind this interface so tests can answer.
#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

namespace ovra {

class FolderChooser {
public:
    virtual ~FolderChooser() = default;
    // Nothing when the user cancels. Folders only, a single one.
    virtual std::optional<std::filesystem::path> chooseFolder(QWidget* parent, const std::filesystem::path& start) = 0;
};

// The desktop's folder dialog.
std::shared_ptr<FolderChooser> makeDialogFolderChooser();

} // namespace ovra
