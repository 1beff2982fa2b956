/*
 * Builds the placeholder window on a model opened at the large-files module and checks that its
 * title follows the selection and that the settings command changes that selection just once.
 */
#include "AppModelFixture.h"

#include "app/MainWindowPlaceholder.h"

#include <gtest/gtest.h>

#include <QAction>

using namespace ovra;
using namespace ovra::test;

TEST(MainWindowPlaceholder, ShowsTheSelectedModuleAndTheSettingsCommandSwitchesToSettings) {
    AppModelFixture f;
    auto model = f.makeModel({"ovra", "--open=large-files"});
    MainWindowPlaceholder window(*model);
    EXPECT_EQ(window.pageTitle(), QStringLiteral("大文件与旧文件"));

    QAction* settings = nullptr;
    // The action is found by its shortcut, so neither its position nor its text matters here.
    for (auto* a : window.actions())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Comma)) settings = a;
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->text(), QStringLiteral("设置…"));

    int changes = 0;
    QObject::connect(model.get(), &AppModel::selectionChanged, [&] { ++changes; });
    settings->trigger();
    EXPECT_EQ(model->selection(), ModuleID::settings);
    EXPECT_EQ(window.pageTitle(), QStringLiteral("设置"));
    settings->trigger();  // already on settings: the selection is left as it is
    EXPECT_EQ(changes, 1);
}
