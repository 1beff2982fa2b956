#include "features/cleaning/FolderChooser.h"

#include "design/core/Localization.h"

#include <QFileDialog>

namespace ovra {

namespace {

class DialogFolderChooser final : public FolderChooser {
public:
    std::optional<std::filesystem::path> chooseFolder(QWidget* parent, const std::filesystem::path& start) override {
        const QString dir = QFileDialog::getExistingDirectory(parent, oLoc(QStringLiteral("选择文件夹")),
                                                              QString::fromStdString(start.string()), QFileDialog::ShowDirsOnly);
        if (dir.isEmpty()) return std::nullopt;
        return std::filesystem::path(dir.toStdString());
    }
};

} // namespace

std::shared_ptr<FolderChooser> makeDialogFolderChooser() { return std::make_shared<DialogFolderChooser>(); }

} // namespace ovra
