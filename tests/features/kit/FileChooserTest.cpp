#include "features/kit/FileChooser.h"
#include "testkit/TempDir.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

// The view of the dialog that shows now, with its model once the folder has been read.
QAbstractItemView* shownView(FileChooser& dialog) {
    for (auto* view : dialog.findChildren<QAbstractItemView*>())
        if (view->isVisible() && qobject_cast<QFileSystemModel*>(view->model())) return view;
    return nullptr;
}

// Selects the rows of `names` in the shown view; false while the folder is not listed yet.
bool select(FileChooser& dialog, const QStringList& names) {
    auto* view = shownView(dialog);
    if (!view) return false;
    auto* model = static_cast<QFileSystemModel*>(view->model());
    const QModelIndex folder = view->rootIndex();
    QItemSelection selection;
    for (const QString& name : names) {
        const QModelIndex index = model->index(dialog.directory().filePath(name));
        if (!index.isValid() || index.parent() != folder) return false;
        selection.select(index, index);
    }
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

} // namespace

TEST(FileChooser, TakesFilesAndFoldersTogetherAndOpensInTheFolderNamed) {
    TempDir dir;
    dir.write("start/notes.txt", "x");
    dir.mkdir("start/album");
    {
        FileChooser dialog(nullptr, QStringLiteral("t"), dir / "start", FileChooser::Pick::filesAndFolders);
        dialog.show();
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), (dir / "start").string());
        ASSERT_TRUE(QTest::qWaitFor([&] { return select(dialog, {"album", "notes.txt"}); }, 10000));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        auto chosen = dialog.chosen();
        std::sort(chosen.begin(), chosen.end());
        EXPECT_EQ(chosen, (std::vector<std::filesystem::path>{dir / "start/album", dir / "start/notes.txt"}));
    }
    // A start folder that is gone opens the home folder instead.
    FileChooser folder(nullptr, QStringLiteral("t"), dir / "gone", FileChooser::Pick::folder);
    EXPECT_EQ(folder.directory().absolutePath(), QDir::homePath());
    EXPECT_EQ(folder.fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(folder.testOption(QFileDialog::DontUseNativeDialog));
}
