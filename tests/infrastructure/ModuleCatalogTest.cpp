/*
 * Pins down the module catalog as the sidebar shows it: the flat list with its order, titles and
 * left-out modules, and the same sixteen rows split into four category sections.
 */
#include "infrastructure/ModuleCatalog.h"

#include <gtest/gtest.h>
#include <set>

using namespace ovra;

TEST(ModuleCatalog, SixteenRowsInSidebarOrderWithoutPrivacyDeepScanOrSettings) {
    const auto& all = ModuleCatalog::all();
    ASSERT_EQ(all.size(), 16u);
    EXPECT_EQ(all.front().id, ModuleID::smartScan);
    EXPECT_EQ(all.front().title, "智能扫描");
    EXPECT_EQ(all.back().id, ModuleID::monitor);
    EXPECT_EQ(all.back().subtitle, "CPU / 内存 / 网络 / GPU 实时");
    // The tenth row agrees with the sections tested below: 3 + 2 + 5 rows end with the shredder.
    EXPECT_EQ(all[9].id, ModuleID::shredder);
    EXPECT_EQ(all[9].category, ModuleCategory::filesSpace);
    for (const auto* missing : {&ModuleID::privacy, &ModuleID::deepScan, &ModuleID::settings})
        EXPECT_FALSE(ModuleCatalog::find(*missing)) << missing->rawValue;
    EXPECT_EQ(&ModuleCatalog::all(), &all); // made once
}

TEST(ModuleCatalog, GroupedKeepsCategoryOrderAndPlacesTheShredderLastInFilesSpace) {
    const auto sections = ModuleCatalog::grouped();
    ASSERT_EQ(sections.size(), 4u);
    const std::vector<std::vector<ModuleID>> expected{
        {ModuleID::smartScan, ModuleID::systemJunk, ModuleID::trash},
        {ModuleID::uninstaller, ModuleID::appUpdater},
        {ModuleID::spaceMap, ModuleID::largeFiles, ModuleID::duplicates, ModuleID::similarImages, ModuleID::shredder},
        {ModuleID::optimization, ModuleID::maintenance, ModuleID::malware, ModuleID::diskSpeed, ModuleID::hardware,
         ModuleID::monitor},
    };
    // insert reports false for an id already seen, so a module listed in two sections fails by
    // name. With the final size of 16 = 3 + 2 + 5 + 6, the sections hold sixteen different
    // modules.
    std::set<std::string> seen;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].first, kAllModuleCategories[i]);
        std::vector<ModuleID> ids;
        for (const auto& m : sections[i].second) {
            ids.push_back(m.id);
            EXPECT_TRUE(seen.insert(m.id.rawValue).second) << m.id.rawValue;
        }
        EXPECT_EQ(ids, expected[i]) << "section " << i;
    }
    EXPECT_EQ(seen.size(), 16u);
}
