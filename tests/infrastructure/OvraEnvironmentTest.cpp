#include "infrastructure/OvraEnvironment.h"

#include "domain/DefaultSafetyEngine.h"
#include "infrastructure/LargeFilesScanner.h"
#include "infrastructure/LocalFileSystemService.h"
#include "infrastructure/PrivacyScanner.h"
#include "infrastructure/SystemJunkScanner.h"
#include "infrastructure/TrashScanner.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

using namespace ovra;

namespace {

std::shared_ptr<OvraEnvironment> makeEnvironment(const test::TempDir& dir) {
    OvraEnvironment::Parts parts;
    parts.defaults = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    parts.home = dir.path();
    parts.definitions = DefinitionsLibrary::bundled();
    parts.historyDirectory = dir / "data";
    parts.metricsHistoryFile = dir / "data/metrics-history.json";
    return std::make_shared<OvraEnvironment>(std::move(parts));
}

} // namespace

TEST(OvraEnvironment, BuildsItsStoresOverTheGivenSettingsAndHome) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    EXPECT_EQ(env->home(), dir.path());
    EXPECT_GT(env->definitions().version, 0);
    ASSERT_TRUE(env->alertRuleStore());
    EXPECT_EQ(env->alertRuleStore()->load(), AlertRule::defaults());
    ASSERT_TRUE(env->ignoreList());
    env->ignoreList()->add(dir / "Downloads");
    EXPECT_TRUE(env->defaults()->contains(IgnoreListStore::key));
    ASSERT_TRUE(env->permissions());
    EXPECT_TRUE(env->permissions()->hasFullDiskAccess());
    ASSERT_TRUE(env->network());
}

TEST(OvraEnvironment, PagesWithoutScannersAreImplementedWhileDiskSpeedDeepScanAndSettingsAreNot) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    for (const auto* id : {&ModuleID::smartScan, &ModuleID::spaceMap, &ModuleID::monitor, &ModuleID::hardware,
                           &ModuleID::shredder})
        EXPECT_TRUE(env->isImplemented(*id)) << id->rawValue;
    for (const auto* id : {&ModuleID::diskSpeed, &ModuleID::deepScan, &ModuleID::settings})
        EXPECT_FALSE(env->isImplemented(*id)) << id->rawValue;
    EXPECT_FALSE(env->isImplemented(ModuleID("no-such-module")));
    for (const auto* id : {&ModuleID::spaceMap, &ModuleID::diskSpeed, &ModuleID::settings})
        EXPECT_EQ(env->scanner(*id), nullptr) << id->rawValue;
}

TEST(OvraEnvironment, ThreatScannerIsNewPerCallWhileFactoriesGiveIndependentTools) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    auto a = env->scanner(ModuleID::malware);
    auto b = env->scanner(ModuleID::malware);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->metadata().title, "威胁防护");
    EXPECT_TRUE(env->isImplemented(ModuleID::malware));
    EXPECT_NE(env->duplicatesScanner(dir.path()), env->duplicatesScanner(dir.path()));
    EXPECT_EQ(env->shredderService()->passes(), 3);
    ASSERT_TRUE(env->cleaningEngine());
    ASSERT_TRUE(env->fs());
    ASSERT_TRUE(env->safety());
}

TEST(OvraEnvironment, MetricsEngineIsMadeOnFirstReadOnly) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    EXPECT_FALSE(env->hasMetricsEngine());
    auto& engine = env->metricsEngine();
    EXPECT_TRUE(env->hasMetricsEngine());
    EXPECT_EQ(&env->metricsEngine(), &engine);
}

TEST(OvraEnvironment, EverySmartScanGetsANewCoordinator) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    auto a = env->smartScanCoordinator();
    auto b = env->smartScanCoordinator();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
}

TEST(OvraEnvironment, DefinitionScannersTakeTheirCategoriesOfTheBuiltInLibraryAnewPerCall) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    const auto library = env->definitionsUpdater()->currentLibrary();
    auto expected = [&](std::initializer_list<const char*> categories) {
        std::vector<std::string> ids;
        for (const auto& d : library.definitions)
            for (const auto* c : categories)
                if (d.category == c) ids.push_back(d.id);
        return ids;
    };
    auto ids = [](const std::vector<CleanupDefinition>& defs) {
        std::vector<std::string> out;
        for (const auto& d : defs) out.push_back(d.id);
        return out;
    };
    auto junk = std::dynamic_pointer_cast<SystemJunkScanner>(env->scanner(ModuleID::systemJunk));
    ASSERT_TRUE(junk);
    EXPECT_FALSE(junk->definitions().empty());
    EXPECT_EQ(ids(junk->definitions()), expected({"system-junk", "developer-junk", "ios"}));
    EXPECT_EQ(junk->metadata().title, "系统垃圾");
    auto privacy = std::dynamic_pointer_cast<PrivacyScanner>(env->scanner(ModuleID::privacy));
    ASSERT_TRUE(privacy);
    EXPECT_EQ(ids(privacy->definitions()), expected({"privacy"}));
    EXPECT_NE(env->scanner(ModuleID::systemJunk), env->scanner(ModuleID::systemJunk));
    EXPECT_TRUE(env->isImplemented(ModuleID::systemJunk));
    EXPECT_TRUE(env->isImplemented(ModuleID::privacy));
}

TEST(OvraEnvironment, LargeFilesAndTrashScannersAreSharedForTheLifeOfTheEnvironment) {
    test::TempDir dir;
    OvraEnvironment::Parts parts;
    parts.defaults = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    parts.home = dir.path();
    parts.definitions = DefinitionsLibrary::bundled();
    parts.historyDirectory = dir / "data";
    parts.metricsHistoryFile = dir / "data/metrics-history.json";
    parts.fs = std::make_shared<LocalFileSystemService>();
    parts.safety = std::make_shared<DefaultSafetyEngine>(dir.path());
    parts.scanners = OvraEnvironment::fixedScanners(parts.fs, parts.safety, parts.home);
    auto env = std::make_shared<OvraEnvironment>(std::move(parts));
    auto large = env->scanner(ModuleID::largeFiles);
    ASSERT_TRUE(std::dynamic_pointer_cast<LargeFilesScanner>(large));
    EXPECT_EQ(env->scanner(ModuleID::largeFiles), large);
    EXPECT_EQ(large->metadata().title, "大文件与旧文件");
    auto trash = env->scanner(ModuleID::trash);
    ASSERT_TRUE(std::dynamic_pointer_cast<TrashScanner>(trash));
    EXPECT_EQ(env->scanner(ModuleID::trash), trash);
    EXPECT_TRUE(env->isImplemented(ModuleID::largeFiles));
    EXPECT_TRUE(env->isImplemented(ModuleID::trash));
}
