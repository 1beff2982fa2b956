/*
 * Runs a modal Qt file dialog and hands back the picks as standard paths. Each static call builds
 * a dialog on its own stack, runs it and reads the list that accept() has filled by the time
 * exec() returns.
 */
#include "features/kit/FileChooser.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileSystemModel>

namespace ovra {

namespace {

QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

// An empty, missing or non-folder start falls back to the home folder; the error code keeps a path
// that can't be examined from throwing.
std::filesystem::path startFolder(const std::filesystem::path& start) {
    std::error_code ec;
    if (!start.empty() && std::filesystem::is_directory(start, ec)) return start;
    return QDir::homePath().toStdString();
}

} // namespace

FileChooser::FileChooser(QWidget* parent, const QString& title, const std::filesystem::path& start, Pick pick)
    : QFileDialog(parent, title, q(startFolder(start))), pick_(pick) {
    // Qt's own dialog: the same on every desktop, translated with the interface language, and
    // able to take folders and files in one selection.
    setOption(QFileDialog::DontUseNativeDialog);
    if (pick == Pick::folder) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::ShowDirsOnly);
    } else {
        setFileMode(QFileDialog::ExistingFiles);
    }
}

void FileChooser::accept() {
    if (pick_ == Pick::filesAndFolders) {
        // The rows selected in the view that shows now (list or details).
        for (auto* view : findChildren<QAbstractItemView*>()) {
            // Views over other models, such as the sidebar's list of places, fail this cast and
            // are skipped.
            auto* model = qobject_cast<QFileSystemModel*>(view->model());
            if (!model || !view->isVisible() || !view->selectionModel()) continue;
            std::vector<std::filesystem::path> rows;
            // selectedRows() gives one index per row, so a file in the details view isn't listed
            // once for each column.
            for (const QModelIndex& index : view->selectionModel()->selectedRows())
                rows.emplace_back(model->filePath(index).toStdString());
            if (rows.empty()) continue;
            chosen_ = std::move(rows);
            // Goes past QFileDialog::accept(), which would enter a selected folder instead of
            // closing.
            QDialog::accept();
            return;
        }
    }
    // Reached in folder mode or when no row is selected, as with a typed name. The base class may
    // refuse and stay open, so the result is checked before the files are taken.
    QFileDialog::accept();
    if (result() == QDialog::Accepted && chosen_.empty())
        for (const QString& file : selectedFiles()) chosen_.emplace_back(file.toStdString());
}

std::vector<std::filesystem::path> FileChooser::filesAndFolders(QWidget* parent, const QString& title,
                                                                const std::filesystem::path& start) {
    FileChooser dialog(parent, title, start, Pick::filesAndFolders);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.chosen();
}

std::optional<std::filesystem::path> FileChooser::folder(QWidget* parent, const QString& title,
                                                         const std::filesystem::path& start) {
    FileChooser dialog(parent, title, start, Pick::folder);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().empty()) return std::nullopt;
    return dialog.chosen().front();
}

} // namespace ovra
