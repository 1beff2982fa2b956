#pragma once
// The app's choosers of files and folders: Qt's own dialog, in the interface language, opened
// in the folder the caller names (an XDG folder of the user's, mostly).
#include <QFileDialog>

#include <filesystem>
#include <optional>
#include <vector>

namespace ovra {

class FileChooser : public QFileDialog {
    Q_OBJECT
public:
    enum class Pick { filesAndFolders, folder };
    FileChooser(QWidget* parent, const QString& title, const std::filesystem::path& start, Pick pick);

    // What the user chose, in the order shown; empty when the dialog was cancelled.
    std::vector<std::filesystem::path> chosen() const { return chosen_; }

    // Modal; empty when cancelled.
    static std::vector<std::filesystem::path> filesAndFolders(QWidget* parent, const QString& title,
                                                              const std::filesystem::path& start);
    static std::optional<std::filesystem::path> folder(QWidget* parent, const QString& title, const std::filesystem::path& start);

public slots:
    // A folder among the selected rows is taken as chosen, not opened, when files and folders
    // are picked together.
    void accept() override;

private:
    Pick pick_;
    std::vector<std::filesystem::path> chosen_;
};

} // namespace ovra
