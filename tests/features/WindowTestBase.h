#pragma once
// The ground of the main-window tests: an app model over the fixture, by default past the
// onboarding, and a few turns of the event loop to let queued work land.
#include "AppModelFixture.h"
#include "features/shell/RootView.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace ovra::test {

class WindowTestBase : public ::testing::Test {
protected:
    AppModelFixture f;

    std::unique_ptr<AppModel> model(bool onboarded = true, QStringList args = {"ovra"}) {
        if (onboarded) f.defaults->setValue(QString::fromUtf8(AppModel::onboardedKey), true);
        return f.makeModel(std::move(args));
    }

    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // Shows the window at its smallest size and lets it settle.
    static void showAtMinimum(QWidget& window) {
        window.resize(RootView::windowMinWidth, RootView::windowMinHeight);
        window.show();
        settle();
    }
};

} // namespace ovra::test
