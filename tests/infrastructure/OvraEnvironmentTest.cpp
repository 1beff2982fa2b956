/*
 * Checks how an OvraEnvironment is put together: which parts it shares, which it builds anew at
 * each call, and where its home, settings and definitions come from. Except for the live test, the
 * environments start from componentsIn, which puts settings, home and stores into a temporary
 * directory and leaves the other services for the environment to make. The live test goes through
 * OvraEnvironment::live and steers it by environment variables and two configuration files.
 * Sharing is tested by comparing pointers, and the kind of a scanner by a dynamic cast that gives
 * null for another type.
 */
#include "TestSigningKey.h"
#include "common/AtomicFile.h"
#include "common/Paths.h"
#include "domain/CleaningEngine.h"
#include "domain/DefaultSafetyEngine.h"
#include "domain/FileSystemService.h"
#include "domain/SafetyEngine.h"
#include "domain/ScanCoordinator.h"
#include "domain/ScannerModule.h"
#include "infrastructure/OvraEnvironment.h"
#include "infrastructure/cleaning/HistoryStore.h"
#include "infrastructure/cleaning/IgnoreListStore.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/hardware/HardwareProfileService.h"
#include "infrastructure/monitoring/AlertRuleStore.h"
#include "infrastructure/monitoring/LiveMetricsSampler.h"
#include "infrastructure/monitoring/LiveMonitor.h"
#include "infrastructure/monitoring/MetricsHistoryStore.h"
#include "infrastructure/monitoring/SensorReader.h"
#include "infrastructure/network/NetworkInfoService.h"
#include "infrastructure/scanning/DiskTreeScanner.h"
#include "infrastructure/scanning/DuplicatesScanner.h"
#include "infrastructure/scanning/LargeFilesScanner.h"
#include "infrastructure/scanning/PrivacyScanner.h"
#include "infrastructure/scanning/SimilarImagesScanner.h"
#include "infrastructure/scanning/SystemJunkScanner.h"
#include "infrastructure/scanning/TrashScanner.h"
#include "infrastructure/system/HelperProxy.h"
#include "infrastructure/system/MaintenanceRunner.h"
#include "infrastructure/system/OptimizationService.h"
#include "infrastructure/system/ShredderService.h"
#include "infrastructure/system/UninstallerService.h"
#include "infrastructure/updates/AppBundleInfo.h"
#include "infrastructure/updates/AppUpdateService.h"
#include "infrastructure/updates/DefinitionsUpdateEnvelope.h"
#include "infrastructure/updates/DefinitionsUpdateService.h"
#include "infrastructure/updates/UpdateChecker.h"
#include "platform/desktop/PermissionsManager.h"
#include "platform/settings/Defaults.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ovra;

namespace {

// Settings, home and stores all inside `dir`.
OvraEnvironment::Components componentsIn(const test::TempDir& dir) {
    // fs, safety, scanners and definitionsUpdater stay unset here; a test that needs its own sets
    // them on the returned value before building the environment.
    OvraEnvironment::Components components;
    components.defaults = std::make_shared<Defaults>(QString::fromStdString((dir / "Ovra.conf").string()));
    components.home = dir.path();
    components.definitions = DefinitionsLibrary::bundled();
    components.historyDirectory = dir / "data";
    components.metricsHistoryFile = dir / "data/metrics-history.json";
    return components;
}

// The environment keeps paths inside dir, so dir has to be declared before it and outlive it.
std::shared_ptr<OvraEnvironment> makeEnvironment(const test::TempDir& dir) {
    return std::make_shared<OvraEnvironment>(componentsIn(dir));
}

} // namespace

TEST(OvraEnvironment, BuildsItsStoresOverTheGivenSettingsAndHome) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    EXPECT_EQ(env->home(), dir.path());
    EXPECT_GT(env->definitions().version, 0);
    ASSERT_TRUE(env->alertRuleStore());
    // The settings file is new, so nothing is stored yet and the store answers with the default
    // rules.
    EXPECT_EQ(env->alertRuleStore()->load(), AlertRule::defaults());
    ASSERT_TRUE(env->ignoreList());
    // Adding through the store has to show up under its key in env->defaults(), which proves that
    // both work on the same settings.
    env->ignoreList()->add(dir / "Downloads");
    EXPECT_TRUE(env->defaults()->contains(IgnoreListStore::key));
    ASSERT_TRUE(env->permissions());
    EXPECT_TRUE(env->permissions()->hasFullDiskAccess());
    ASSERT_TRUE(env->network());
}

TEST(OvraEnvironment, PagesWithoutScannersAreImplementedWhileDiskSpeedDeepScanAndSettingsAreNot) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    for (const auto* id :
         {&ModuleID::smartScan, &ModuleID::spaceMap, &ModuleID::monitor, &ModuleID::hardware, &ModuleID::shredder})
        EXPECT_TRUE(env->isImplemented(*id)) << id->rawValue;
    for (const auto* id : {&ModuleID::diskSpeed, &ModuleID::deepScan, &ModuleID::settings})
        EXPECT_FALSE(env->isImplemented(*id)) << id->rawValue;
    EXPECT_FALSE(env->isImplemented(ModuleID("no-such-module")));
    // Having no scanner and being implemented are separate answers: spaceMap gives null here but
    // true above, while diskSpeed and settings give null and false.
    for (const auto* id : {&ModuleID::spaceMap, &ModuleID::diskSpeed, &ModuleID::settings})
        EXPECT_EQ(env->scanner(*id), nullptr) << id->rawValue;
}

TEST(OvraEnvironment, ThreatScannerIsNewPerCallWhileFactoriesGiveIndependentTools) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    auto a = env->scanner(ModuleID::malware);
    auto b = env->scanner(ModuleID::malware);
    ASSERT_TRUE(a && b);
    // Both pointers are still held, so the second scanner cannot reuse the address of the first
    // and the comparison is reliable.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->metadata().title, "威胁防护");
    EXPECT_TRUE(env->isImplemented(ModuleID::malware));
    // The two temporaries live until the end of the whole expression, so they too are compared
    // while both exist.
    EXPECT_NE(env->duplicatesScanner(dir.path()), env->duplicatesScanner(dir.path()));
    EXPECT_EQ(env->shredderService()->passes(), 3);
    ASSERT_TRUE(env->cleaningEngine());
    ASSERT_TRUE(env->fs());
    ASSERT_TRUE(env->safety());
}

TEST(OvraEnvironment, LiveMonitorIsMadeOnFirstReadOnly) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    // Has to be asked before liveMonitor(), because that call creates the monitor and turns the
    // answer to true for good in this test.
    EXPECT_FALSE(env->hasLiveMonitor());
    auto& engine = env->liveMonitor();
    EXPECT_TRUE(env->hasLiveMonitor());
    EXPECT_EQ(&env->liveMonitor(), &engine);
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
    // Walks the library on the outside and the categories on the inside, so the ids come out in
    // library order, whatever the order of the categories. The comparisons below therefore check
    // the order of the definitions as well as their selection.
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
    OvraEnvironment::Components components = componentsIn(dir);
    components.fs = std::make_shared<LocalFileSystemService>();
    components.safety = std::make_shared<DefaultSafetyEngine>(dir.path());
    // Reads fs and safety out of components, so both must be set by now, and the move into the
    // environment must come after it.
    components.scanners = OvraEnvironment::fixedScanners(components.fs, components.safety, components.home);
    auto env = std::make_shared<OvraEnvironment>(std::move(components));
    auto large = env->scanner(ModuleID::largeFiles);
    ASSERT_TRUE(std::dynamic_pointer_cast<LargeFilesScanner>(large));
    // The same pointer on a second call means one scanner is kept, in contrast to the definition
    // scanners, which are made anew.
    EXPECT_EQ(env->scanner(ModuleID::largeFiles), large);
    EXPECT_EQ(large->metadata().title, "大文件与旧文件");
    auto trash = env->scanner(ModuleID::trash);
    ASSERT_TRUE(std::dynamic_pointer_cast<TrashScanner>(trash));
    EXPECT_EQ(env->scanner(ModuleID::trash), trash);
    EXPECT_TRUE(env->isImplemented(ModuleID::largeFiles));
    EXPECT_TRUE(env->isImplemented(ModuleID::trash));
}

namespace {

// A home with every per-user folder below it, as a fresh account has.
struct TempHome {
    // Declared first because the guards below take their values from it. Members are destroyed in
    // reverse order, so the folder also outlasts the guards.
    test::TempDir dir;
    test::EnvGuard home{"HOME", dir.path().string()};
    test::EnvGuard config{"XDG_CONFIG_HOME", (dir / ".config").string()};
    test::EnvGuard data{"XDG_DATA_HOME", (dir / ".local/share").string()};
    test::EnvGuard cache{"XDG_CACHE_HOME", (dir / ".cache").string()};
    test::EnvGuard state{"XDG_STATE_HOME", (dir / ".local/state").string()};
};

// Writes a minimal application bundle with a name, a version and an update feed. The texts go into
// the XML unescaped, so name and feed must not contain characters such as & or <.
void installApp(const test::TempDir& home, const std::string& name, const std::string& feed) {
    home.write("Applications/" + name + ".app/Contents/Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>org.example." + name +
                   "</string><key>CFBundleShortVersionString</key><string>1.0</string><key>SUFeedURL</key><string>" + feed +
                   "</string></dict></plist>");
}

} // namespace

TEST(OvraEnvironment, LiveWiresEveryServiceOverTheUsersHomeAndTheDeploymentSettings) {
    // Must exist before live() is called, which takes the home from the environment variables set
    // here rather than from an argument.
    TempHome home;
    OvraEnvironment::LiveOptions options;
    options.definitionsConfig = home.dir.write("etc/definitions.conf", "OvraDefinitionsURL = https://defs.example/d.json\n");
    options.appConfig = home.dir.write("etc/app.conf", "# deployment\nSUFeedURL = https://updates.example/appcast.xml\n");
    installApp(home.dir, "Feedy", "https://feeds.example/feedy.xml");

    const auto env = OvraEnvironment::live(options);
    EXPECT_EQ(env->home(), homeFolder());
    // The expected path is normalised too, so that a temporary directory spelled differently does
    // not fail the comparison.
    EXPECT_EQ(env->home(), standardized(home.dir.path()));
    EXPECT_EQ(env->definitions().version, DefinitionsLibrary::bundled().version);
    EXPECT_TRUE(env->definitionsUpdater()->status().endpointConfigured);

    // These chains check presence alone, and a failure does not tell which member was null; what
    // some of the services do is tested further down.
    EXPECT_TRUE(env->fs() && env->safety() && env->cleaningEngine() && env->permissions());
    EXPECT_TRUE(env->diskTreeScanner() && env->uninstaller() && env->optimization() && env->maintenanceRunner());
    EXPECT_TRUE(env->liveMetrics() && env->helper() && env->history() && env->ignoreList() && env->hardware());
    EXPECT_TRUE(env->sensors() && env->network() && env->metricsHistory() && env->alertRuleStore());
    // Even a fully wired environment leaves the live monitor unmade until it is first asked for.
    EXPECT_FALSE(env->hasLiveMonitor());
    ASSERT_EQ(env->scanners().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<LargeFilesScanner>(env->scanners().at(ModuleID::largeFiles)));
    EXPECT_TRUE(std::dynamic_pointer_cast<TrashScanner>(env->scanners().at(ModuleID::trash)));

    // The uninstaller looks in this home (beside the machine's own apps, whatever they are);
    // the app update service lists its apps through it.
    std::vector<InstalledApp> apps;
    for (const auto& app : env->uninstaller()->listApps())
        if (!app.isSystem()) apps.push_back(app);
    // Stops the test here if the count is wrong, since the next line reads apps[0].
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].name, "Feedy");
    const auto candidates = env->appUpdateService()->candidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].feedURL, "https://feeds.example/feedy.xml");

    // The app's own update check takes its feed and version from the app's information.
    const UpdateChecker own(std::nullopt, std::nullopt, nullptr, env->bundleInfo());
    EXPECT_EQ(own.feedURL(), "https://updates.example/appcast.xml");
    EXPECT_NE(own.currentVersion(), "0.0.0");
    EXPECT_FALSE(own.currentVersion().empty());
}

TEST(OvraEnvironment, AppInformationFeedComesFromTheConfigurationWhenItNamesOne) {
    test::TempDir dir;
    // Gives an empty string for a missing key as well as for a value that is not a string, which
    // is why the compiled version is first checked to be non-empty: two empty results would
    // compare equal.
    const auto version = [](const PlistValue& info) {
        const auto* v = info.find("CFBundleShortVersionString");
        return v && v->string() ? *v->string() : std::string();
    };
    // Keeps "no feed" apart from a feed with an empty text, so the switched-off case below can be
    // compared with nullopt.
    const auto feed = [](const PlistValue& info) -> std::optional<std::string> {
        const auto* v = info.find("SUFeedURL");
        if (!v || !v->string()) return std::nullopt;
        return *v->string();
    };
    const auto compiled = AppBundleInfo::compiled();
    EXPECT_FALSE(version(compiled).empty());
    // A missing file and one without the key keep the compiled-in information.
    EXPECT_EQ(feed(AppBundleInfo::load(dir / "missing.conf")), feed(compiled));
    EXPECT_EQ(feed(AppBundleInfo::load(dir.write("other.conf", "Something = else\n"))), feed(compiled));
    // The blanks around the line and the missing ones around the equals sign must make no
    // difference to the value.
    EXPECT_EQ(feed(AppBundleInfo::load(dir.write("a.conf", "  SUFeedURL=https://a.example/x.xml  \n"))),
              "https://a.example/x.xml");
    // An empty value turns the feed off; the version is always the program's.
    const auto off = AppBundleInfo::load(dir.write("off.conf", "SUFeedURL =\n"));
    EXPECT_EQ(feed(off), std::nullopt);
    EXPECT_EQ(version(off), version(compiled));
    // An environment built without the information gets the compiled-in one.
    EXPECT_EQ(version(makeEnvironment(dir)->bundleInfo()), version(compiled));
}

TEST(OvraEnvironment, PerUseToolsAreNewOnEveryCallWhileServicesAreShared) {
    test::TempDir dir;
    auto env = makeEnvironment(dir);
    // Held in a variable so that the next call has to return a different address if it really
    // builds a new scanner.
    auto images = env->similarImagesScanner();
    ASSERT_TRUE(images);
    EXPECT_NE(env->similarImagesScanner(), images);
    const auto home = homeFolder();
    // The roots follow the home of the process, not the dir given to the environment. The test
    // compares the paths and scans nothing, so the folders need not exist.
    EXPECT_EQ(images->roots(), (std::vector<std::filesystem::path>{home / "Pictures", home / "Desktop", home / "Downloads"}));
    auto updates = env->appUpdateService();
    ASSERT_TRUE(updates);
    EXPECT_NE(env->appUpdateService(), updates);
    EXPECT_NE(env->shredderService(), env->shredderService());
    EXPECT_EQ(env->uninstaller(), env->uninstaller());
    EXPECT_EQ(env->optimization(), env->optimization());
    EXPECT_EQ(env->maintenanceRunner(), env->maintenanceRunner());
}

TEST(OvraEnvironment, HandedInScannersTakeThePlaceOfTheFixedOnesAndTheRestAreBuilt) {
    test::TempDir dir;
    OvraEnvironment::Components components = componentsIn(dir);
    auto trash = std::make_shared<TrashScanner>(std::make_shared<LocalFileSystemService>(), dir.path());
    // Names one of the two fixed scanners. The environment must keep this very object and add the
    // large files scanner itself, which gives the two entries counted at the end.
    components.scanners = {{ModuleID::trash, trash}};
    auto env = std::make_shared<OvraEnvironment>(std::move(components));
    EXPECT_EQ(env->scanner(ModuleID::trash), trash);
    EXPECT_TRUE(std::dynamic_pointer_cast<LargeFilesScanner>(env->scanner(ModuleID::largeFiles)));
    EXPECT_EQ(env->scanners().size(), 2u);
}

TEST(OvraEnvironment, DefinitionScannersFollowTheVerifiedCacheOnDiskWhileDefinitionsKeepsTheStartUpLibrary) {
    test::TempDir dir;
    const test::TestSigningKey key, stranger;
    const auto bundled = DefinitionsLibrary::bundled();
    OvraEnvironment::Components components = componentsIn(dir);
    // Accepts signatures of one key, known as k1, and looks for its cache in a folder of this
    // test.
    components.definitionsUpdater = std::make_shared<DefinitionsUpdateService>(
        bundled, std::nullopt, DefinitionsUpdateService::TrustedKeys{{"k1", key.publicKey()}}, dir / "cache");
    // Taken before any cache file is written, so this start-up library has the bundled version,
    // and the last check can tell it from the newer one.
    components.definitions = components.definitionsUpdater->currentLibrary();
    auto env = std::make_shared<OvraEnvironment>(std::move(components));

    // Asks for a new scanner each time, so each call shows the definitions that the cache file
    // yields at that moment.
    const auto junkIDs = [&] {
        std::vector<std::string> ids;
        const auto junk = std::dynamic_pointer_cast<SystemJunkScanner>(env->scanner(ModuleID::systemJunk));
        for (const auto& d : junk->definitions()) ids.push_back(d.id);
        return ids;
    };
    const auto builtInJunk = junkIDs();
    // One version above the bundled library and with one definition for each of two scanners, so a
    // mix-up of categories would show in either list.
    const std::string payload = nlohmann::json{
        {"version", bundled.version + 1},
        {"definitions", nlohmann::json::array({{{"id", "fresh-junk"},
                                                {"category", "system-junk"},
                                                {"title", "新规则"},
                                                {"description", "d"},
                                                {"paths", {"~/.cache/fresh"}}},
                                               {{"id", "fresh-privacy"},
                                                {"category", "privacy"},
                                                {"title", "新隐私"},
                                                {"description", "d"},
                                                {"paths", {"~/.cache/seen"}}}})},
        {"threatSignatures",
         {"evil"}}}.dump();
    // The envelope names k1 whoever signs, so a file by stranger differs from the good one in its
    // signature alone and has to fail on that, not on an unknown key name. The signature covers
    // the plain payload, not its base64 form.
    const auto write = [&](const test::TestSigningKey& signer) {
        ASSERT_TRUE(writeFileAtomically(
            env->definitionsUpdater()->cacheURL(),
            DefinitionsUpdateEnvelope{"k1", encodeBase64(payload), encodeBase64(signer.sign(payload))}.encode()));
    };

    // Signed by a key nobody trusts: the built-in library, silently.
    write(stranger);
    EXPECT_EQ(junkIDs(), builtInJunk);

    // Overwrites the same file with the same payload, now signed by the matching key, without
    // rebuilding the environment.
    write(key);
    // A single id means the cached library replaces the built-in definitions instead of being
    // added to them.
    EXPECT_EQ(junkIDs(), std::vector<std::string>{"fresh-junk"});
    const auto privacy = std::dynamic_pointer_cast<PrivacyScanner>(env->scanner(ModuleID::privacy));
    ASSERT_EQ(privacy->definitions().size(), 1u);
    EXPECT_EQ(privacy->definitions()[0].id, "fresh-privacy");
    // The scanners have moved on to version + 1 by now, while definitions() still gives the
    // library handed in at the start.
    EXPECT_EQ(env->definitions().version, bundled.version);
}
