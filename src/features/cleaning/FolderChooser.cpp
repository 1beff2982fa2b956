/*
 * Backs the FolderChooser interface with the FileChooser folder dialog; callers only get a shared
 * pointer to the interface, and the dialog class itself stays local to this source.
 */
#include "features/cleaning/FolderChooser.h"

#include "design/locale/Localization.h"
#include "features/kit/FileChooser.h"

namespace ovra {

namespace {

class DialogFolderChooser final : public FolderChooser {
public:
    std::optional<std::filesystem::path> chooseFolder(QWidget* parent, const std::filesystem::path& start) override {
        return FileChooser::folder(parent, oLoc(QStringLiteral("选择文件夹")), start);
    }
};

} // namespace

std::shared_ptr<FolderChooser> makeDialogFolderChooser() { return std::make_shared<DialogFolderChooser>(); }

} // namespace ovra
