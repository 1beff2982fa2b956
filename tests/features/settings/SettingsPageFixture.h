#pragma once
// A settings page over an app model on a fixture home.
#include "../AppModelFixture.h"
#include "features/settings/SettingsPage.h"

#include <gtest/gtest.h>
#include <memory>

namespace ovra::test {

class SettingsPageFixture : public ::testing::Test {
protected:
    AppModelFixture fx;
    std::unique_ptr<AppModel> model = fx.makeModel();

    // A page as tall as its whole content, so every card is laid out.
    std::unique_ptr<SettingsPage> makePage() {
        auto page = std::make_unique<SettingsPage>(PageContext{model->env(), fx.defaults, model.get()});
        page->resize(900, 1400);
        return page;
    }
};

} // namespace ovra::test
