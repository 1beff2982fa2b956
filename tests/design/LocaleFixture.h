#pragma once
#include "design/locale/OLocale.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace ovra::test {

// Puts the process-wide interface language back to its start-up state around each test and
// builds strings tables in a private folder.
class LocaleFixture : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        OLocale::setSettings(nullptr);
        OLocale::setBundle(nullptr);
        OLocale::setPreferredLanguages({});
        OLocale::setCurrent(OLang::system);
    }

    // Writes <folder>.lproj/Localizable.json and returns a bundle over all tables written.
    std::shared_ptr<StringsBundle> table(std::string_view folder, std::string_view json) {
        dir_.write(std::string(folder) + ".lproj/Localizable.json", json);
        return std::make_shared<StringsBundle>(QString::fromStdString(dir_.path().string()));
    }

    TempDir dir_;
};

} // namespace ovra::test
