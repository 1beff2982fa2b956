/*
 * Checks where AppModel takes its state from at start, what it writes back to the settings, and
 * how later changes reach both the settings and the shared theme, locale and appearance state.
 * Each test presets an AppModelFixture first and then calls makeModel, because the model reads
 * settings, arguments and disk access while it is built. Expectations look at the model and at the
 * stored keys separately, since the two may differ for values the app does not know. The fixture
 * is declared before the model and so outlives it, which the model's callbacks into the fixture
 * require.
 */
#include "AppModelFixture.h"
#include "design/tokens/OTheme.h"
#include "features/model/AppEvents.h"

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

// Set before makeModel, the access flag is already visible in the new model. Everything else comes
// from the fallbacks: smart scan page, system appearance and language, aurora theme, default alert
// rules, and the welcome shown.
TEST(AppModelStartUp, FirstStartWithEmptySettings) {
    AppModelFixture f;
    f.fullDiskAccess = true;
    auto model = f.makeModel();

    EXPECT_EQ(model->selection(), ModuleID::smartScan);
    EXPECT_EQ(model->appearance(), AppAppearance::system);
    EXPECT_EQ(model->themeID(), "aurora");
    EXPECT_EQ(OThemeStore::current().id, "aurora");
    EXPECT_EQ(model->language(), OLang::system);
    EXPECT_EQ(model->alertRules(), AlertRule::defaults());
    EXPECT_TRUE(model->showOnboarding());
    EXPECT_FALSE(model->permissionBannerDismissed());
    EXPECT_TRUE(model->hasFullDiskAccess());

    // Nothing is written before the first frame; then the language and the banner's state are.
    EXPECT_FALSE(f.has("ovra.fdaDismissed"));
    EXPECT_FALSE(f.has("ovra.lang"));
    model->storeRestoredSettings();
    EXPECT_TRUE(f.has("ovra.fdaDismissed"));
    // Reading with a default of true proves that false was really stored; a missing key would come
    // back as true.
    EXPECT_FALSE(f.defaults->boolValue("ovra.fdaDismissed", true));
    EXPECT_EQ(f.stored("ovra.lang"), "system");
    EXPECT_FALSE(f.has("ovra.appearance"));
    EXPECT_FALSE(f.has("ovra.themeID"));

    // One tick at once, no timer yet, and that tick queued the first detail refresh.
    EXPECT_EQ(f.machine->samples, 1);
    EXPECT_EQ(model->cpuHistory().size(), 1u);
    EXPECT_EQ(model->metricsTimer(), nullptr);
    EXPECT_EQ(f.detailJobs.size(), 1u);
}

TEST(AppModelStartUp, StoredSettingsAreAdoptedAndInvalidOnesLeftAlone) {
    struct Case {
        const char* appearance;
        const char* theme;
        const char* lang;
        AppAppearance wantAppearance;
        const char* wantCurrentTheme;
        OLang wantLang;
    };
    // The second row holds near misses: "Dark" and "EN" differ only in case from valid values and
    // still fall back to system, so matching is case-sensitive.
    const Case cases[] = {
        {"dark", "ocean", "en", AppAppearance::dark, "ocean", OLang::en},
        {"Dark", "no-such-theme", "EN", AppAppearance::system, "aurora", OLang::system},
        {"light", "sunset", "zh-Hant", AppAppearance::light, "sunset", OLang::zhHant},
    };
    for (const auto& c : cases) {
        // A new fixture per row gives each its own settings file, so nothing stored by one row
        // leaks into the next.
        AppModelFixture f;
        f.defaults->setValue("ovra.appearance", QString::fromUtf8(c.appearance));
        f.defaults->setValue("ovra.themeID", QString::fromUtf8(c.theme));
        f.defaults->setValue("ovra.lang", QString::fromUtf8(c.lang));
        f.defaults->setValue("ovra.fdaDismissed", true);
        f.defaults->setValue("ovra.onboarded", true);
        auto model = f.makeModel();
        model->storeRestoredSettings();
        SCOPED_TRACE(c.appearance);
        EXPECT_EQ(model->appearance(), c.wantAppearance);
        EXPECT_EQ(f.stored("ovra.appearance"), QString::fromUtf8(c.appearance)); // invalid text is not rewritten
        // An unknown theme keeps its ID in the model while the theme in use falls back:
        // "no-such-theme" here goes with a current theme of "aurora".
        EXPECT_EQ(model->themeID(), c.theme);
        EXPECT_EQ(OThemeStore::current().id, c.wantCurrentTheme);
        EXPECT_EQ(model->language(), c.wantLang);
        // Unlike the appearance, the language is written back in its adopted form, so a stored
        // "EN" ends up as "system".
        EXPECT_EQ(f.stored("ovra.lang"), QString::fromUtf8(OLang(c.wantLang).rawValue().data()));
        EXPECT_TRUE(model->permissionBannerDismissed());
        EXPECT_FALSE(model->showOnboarding());
    }
}

TEST(AppModelStartUp, SwitchPrecedence) {
    struct Case {
        QStringList arguments;
        bool onboarded;
        const char* storedAppearance; // nullptr: none stored
        std::string wantSelection;
        bool wantOnboarding;
        AppAppearance wantAppearance;
    };
    // A page given by --open hides the welcome, even beside --onboarding or before the first
    // onboarding. The first occurrence of a switch decides: space-map beats monitor, and an
    // invalid "Dark" is not rescued by the later "dark", so the stored light stays. An empty
    // --open= selects an empty ID instead of the smart scan, and names that merely begin like a
    // switch are ignored.
    const Case cases[] = {
        {{"ovra", "--open=settings", "--onboarding"}, false, nullptr, "settings", false, AppAppearance::system},
        {{"ovra", "--onboarding"}, true, nullptr, "smart-scan", true, AppAppearance::system},
        {{"ovra", "--open="}, false, nullptr, "", false, AppAppearance::system},
        {{"ovra", "--open=space-map", "--open=monitor"}, false, nullptr, "space-map", false, AppAppearance::system},
        {{"ovra", "--appearance=Dark", "--appearance=dark"}, true, "light", "smart-scan", false, AppAppearance::light},
        {{"ovra", "--appearance=dark"}, true, "light", "smart-scan", false, AppAppearance::dark},
        {{"ovra", "--openx", "--onboardingx"}, true, nullptr, "smart-scan", false, AppAppearance::system},
    };
    for (const auto& c : cases) {
        AppModelFixture f;
        f.defaults->setValue("ovra.onboarded", c.onboarded);
        // A null entry leaves the key absent, which is a different case from storing an empty
        // text.
        if (c.storedAppearance) f.defaults->setValue("ovra.appearance", QString::fromUtf8(c.storedAppearance));
        auto model = f.makeModel(c.arguments);
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The selection is optional, and the row with --open= needs a value that is present but
        // empty, so presence is checked before the text.
        ASSERT_TRUE(model->selection());
        EXPECT_EQ(model->selection()->rawValue, c.wantSelection);
        EXPECT_EQ(model->showOnboarding(), c.wantOnboarding);
        EXPECT_EQ(model->appearance(), c.wantAppearance);
    }
}

TEST(AppModelStartUp, AppearanceSwitchIsStoredForTheNextStart) {
    AppModelFixture f;
    { auto model = f.makeModel({"ovra", "--appearance=dark"}); }
    // The first model is already destroyed here. The next one gets no switch, so its dark
    // appearance can come only from the settings.
    EXPECT_EQ(f.stored("ovra.appearance"), "dark");
    auto next = f.makeModel({"ovra"});
    EXPECT_EQ(next->appearance(), AppAppearance::dark);
}

// A second start's options reach the running app as they reach a starting one: the page named
// (hiding the welcome), the welcome, the appearance kept in the settings, and the language.
TEST(AppModelStartUp, ASecondStartsOptionsAreFollowedByTheRunningModel) {
    AppModelFixture f;
    f.defaults->setValue("ovra.onboarded", true);
    auto model = f.makeModel({"ovra", "--open=monitor"});
    // These options come without a program name in front. The welcome appears although onboarding
    // is stored as done.
    model->followOptions({"--onboarding"});
    EXPECT_TRUE(model->showOnboarding());
    model->followOptions({"--onboarding", "--open=trash", "--appearance=dark", "--lang=en"});
    ASSERT_TRUE(model->selection());
    EXPECT_EQ(model->selection()->rawValue, "trash");
    // The page wins over --onboarding here too, though it comes later in the list, and it closes
    // the welcome opened by the previous call.
    EXPECT_FALSE(model->showOnboarding());
    EXPECT_EQ(model->appearance(), AppAppearance::dark);
    EXPECT_EQ(f.stored("ovra.appearance"), "dark");
    EXPECT_EQ(model->language(), OLang::en);
    EXPECT_EQ(f.stored("ovra.lang"), "en");
    model->followOptions({"--lang=ja"});
    // Options that name no page leave the current one alone.
    EXPECT_EQ(model->selection()->rawValue, "trash");
    EXPECT_EQ(model->language(), OLang::ja);
}

TEST(AppModelSettings, ChangeHandlersStoreTheirKeys) {
    AppModelFixture f;
    auto model = f.makeModel();

    model->setAppearance(AppAppearance::dark);
    EXPECT_EQ(f.stored("ovra.appearance"), "dark");
    EXPECT_EQ(OAppearance::choice(), AppAppearance::dark);
    model->setAppearance(AppAppearance::system);
    // Going back to system stores that word and does not remove the key.
    EXPECT_EQ(f.stored("ovra.appearance"), "system");

    model->setThemeID("ocean");
    EXPECT_EQ(f.stored("ovra.themeID"), "ocean");
    EXPECT_EQ(OThemeStore::current().id, "ocean");
    // The setter keeps an unknown ID just as start-up does: it is stored as given, and only the
    // theme in use falls back.
    model->setThemeID("unknown");
    EXPECT_EQ(f.stored("ovra.themeID"), "unknown");
    EXPECT_EQ(OThemeStore::current().id, "aurora");

    model->setLanguage(OLang::ja);
    EXPECT_EQ(f.stored("ovra.lang"), "ja");
    EXPECT_EQ(OLocale::current(), OLang::ja);

    int announced = 0;
    QObject::connect(model.get(), &AppModel::permissionBannerDismissedChanged, [&] { ++announced; });
    model->setPermissionBannerDismissed(false); // the same value still stores and announces
    EXPECT_EQ(announced, 1);
    model->setPermissionBannerDismissed(true);
    EXPECT_TRUE(f.defaults->boolValue("ovra.fdaDismissed"));

    // Changed after the model was built, so the access expected below shows that completing the
    // onboarding asks again.
    f.fullDiskAccess = true;
    model->completeOnboarding();
    EXPECT_TRUE(f.defaults->boolValue("ovra.onboarded"));
    EXPECT_FALSE(model->showOnboarding());
    EXPECT_TRUE(model->hasFullDiskAccess());

    model->setAlertRules({});
    model->saveAlertRules();
    // An empty rule list still leaves a key behind.
    EXPECT_TRUE(f.has("ovra.alertRules"));
}

// With no timer the interval is only stored, and applying it must not start one.
TEST(AppModelSettings, RefreshIntervalIsStoredAndRestartsOnlyARunningTimer) {
    AppModelFixture f;
    auto model = f.makeModel();
    model->applyRefreshInterval(5);
    EXPECT_EQ(f.defaults->doubleValue("ovra.mb.interval"), 5.0);
    EXPECT_EQ(model->metricsTimer(), nullptr);

    model->startMetricsTimer();
    const QTimer* timer = model->metricsTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // Stored in seconds, set in milliseconds: 5 becomes 5000.
    EXPECT_EQ(timer->interval(), 5000);

    model->applyRefreshInterval(0.5);
    EXPECT_EQ(model->metricsTimer(), timer); // still the one timer
    EXPECT_EQ(timer->interval(), 500);
    // The setting keeps the 0 as entered, while the timer runs with the effective interval of 2
    // seconds. A reader of the key therefore has to pass it through effectiveInterval.
    model->applyRefreshInterval(0);
    EXPECT_EQ(f.defaults->doubleValue("ovra.mb.interval"), 0.0);
    EXPECT_EQ(timer->interval(), 2000);
    // Starting repeatedly is harmless: the same timer object stays in use, so ticks do not double.
    model->startMetricsTimer();
    model->startMetricsTimer();
    EXPECT_EQ(model->metricsTimer(), timer);
    EXPECT_TRUE(timer->isActive());
}

// Both bounds are included: 0.5 and 60 pass unchanged. Values outside are not moved to the nearest
// bound but replaced by 2, so 61 gives 2 and not 60; infinity and NaN end there as well.
TEST(AppModelSettings, IntervalAcceptsFiniteValuesFromHalfASecondToAMinute) {
    const std::pair<double, double> cases[] = {
        {0, 2},
        {-1, 2},
        {0.49, 2},
        {0.5, 0.5},
        {5, 5},
        {60, 60},
        {61, 2},
        {std::numeric_limits<double>::infinity(), 2},
        {std::numeric_limits<double>::quiet_NaN(), 2},
    };
    for (const auto& [stored, want] : cases) EXPECT_EQ(AppModel::effectiveInterval(stored), want) << stored;
}

TEST(AppModelEvents, DidCleanRunsOneExtraTickAndActivationRechecksAccess) {
    AppModelFixture f;
    auto model = f.makeModel();
    // The start-up tick is the baseline, so the count of 2 below means exactly one more.
    ASSERT_EQ(f.machine->samples, 1);
    AppEvents::shared().postDidClean();
    // Runs the event loop once, so that a tick waiting there is done before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.machine->samples, 2);

    EXPECT_FALSE(model->hasFullDiskAccess());
    f.fullDiskAccess = true;
    // Called directly, without an activation event. The fixture's flag plays the system's answer,
    // and this call is what brings a change made while the app runs into the model.
    model->refreshPermissions();
    EXPECT_TRUE(model->hasFullDiskAccess());
}
