#include "UninstallerFakes.h"
#include "design/locale/Localization.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ovra;
using namespace ovra::test;

namespace {

struct UninstallerModelTest : ::testing::Test {
    std::shared_ptr<FakeUninstaller> fake = std::make_shared<FakeUninstaller>();
    InstalledApp editor = app("editor", "org.example.Editor");
    InstalledApp firefox = app("firefox", "org.mozilla.firefox");
    InstalledApp mail = app("Mail Client", "org.example.Mail");

    void SetUp() override {
        fake->apps = {editor, firefox, mail}; // name order, as the service lists them
        fake->sizes = {{editor.id, 100}, {firefox.id, 900}, {mail.id, 100}};
        fake->targets[editor.id] = {target(editor.id, 40, SafetyLevel::safe, true),
                                    target("/home/u/.config/org.example.Editor", 10, SafetyLevel::caution, true),
                                    target("/home/u/.config/editor", 5, SafetyLevel::caution, false)};
        fake->targets[firefox.id] = {target(firefox.id, 700, SafetyLevel::safe, true)};
    }

    std::unique_ptr<UninstallerModel> loaded() {
        auto m = std::make_unique<UninstallerModel>(fake->services());
        m->load();
        EXPECT_TRUE(waitUntil([&] { return !m->apps().empty() && m->apps().front().size > 0; }));
        return m;
    }

    void selectAndWait(UninstallerModel& m, const InstalledApp& a) {
        m.select(a);
        EXPECT_TRUE(waitUntil([&] { return !m.targets().empty() && m.targets().front().url == a.url; }));
    }
};

std::vector<std::string> names(const std::vector<InstalledApp>& apps) {
    std::vector<std::string> out;
    for (const auto& a : apps) out.push_back(a.name);
    return out;
}

TEST_F(UninstallerModelTest, ListsInNameOrderAtOnceThenLargestFirstKeepingTies) {
    UninstallerModel m(fake->services());
    std::vector<std::vector<InstalledApp>> published;
    QObject::connect(&m, &UninstallerModel::appsChanged, [&] { published.push_back(m.apps()); });
    m.load();
    EXPECT_TRUE(m.loading());
    ASSERT_TRUE(waitUntil([&] { return published.size() == 2; }));
    EXPECT_FALSE(m.loading());
    EXPECT_EQ(names(published[0]), (std::vector<std::string>{"editor", "firefox", "Mail Client"}));
    for (const auto& a : published[0]) EXPECT_EQ(a.size, 0);
    // Equal sizes keep the name order.
    EXPECT_EQ(names(published[1]), (std::vector<std::string>{"firefox", "editor", "Mail Client"}));
    EXPECT_EQ(m.apps()[0].size, 900);
}

TEST_F(UninstallerModelTest, SearchMatchesNamesOnlyIgnoringCase) {
    auto m = loaded();
    const struct {
        QString query;
        std::vector<std::string> expected;
    } cases[] = {
        {"", {"firefox", "editor", "Mail Client"}},
        {" ", {"Mail Client"}}, // not trimmed: a blank is a character like any other
        {"FIRE", {"firefox"}},  // case-insensitive
        {"mozilla", {}},        // the identifier is not searched
        {"client", {"Mail Client"}},
    };
    for (const auto& c : cases) {
        m->setQuery(c.query);
        EXPECT_EQ(names(m->filteredApps()), c.expected) << c.query.toStdString();
        EXPECT_EQ(m->apps().size(), 3u);
    }
}

TEST_F(UninstallerModelTest, SelectionChecksAndTotals) {
    auto m = loaded();
    EXPECT_FALSE(m->allTargetsSelected());
    m->toggleAllTargets(true); // no targets: nothing to do
    EXPECT_EQ(m->selectedCount(), 0);

    selectAndWait(*m, editor);
    ASSERT_EQ(m->targets().size(), 3u);
    EXPECT_FALSE(m->allTargetsSelected()); // the name-matched folder starts unchecked
    EXPECT_EQ(m->selectedCount(), 2);
    EXPECT_EQ(m->selectedSize(), 50);

    m->toggle(m->targets()[2].id);
    EXPECT_TRUE(m->allTargetsSelected());
    EXPECT_EQ(m->selectedSize(), 55);
    m->toggle(Uuid::random()); // unknown: nothing
    EXPECT_EQ(m->selectedCount(), 3);

    m->toggleAllTargets(false);
    EXPECT_EQ(m->selectedCount(), 0);
    EXPECT_EQ(m->selectedSize(), 0);

    // Picking the same app again asks again, with the service's own checks.
    m->select(editor);
    ASSERT_TRUE(waitUntil([&] { return m->selectedCount() == 2; }));
}

TEST_F(UninstallerModelTest, AnswerForAnAppNoLongerPickedIsDropped) {
    std::promise<void> release;
    fake->lookupGates[editor.id] = release.get_future().share();
    auto m = loaded();

    selectAndWait(*m, firefox);
    m->select(editor); // held back: the firefox files stay shown but cannot be removed as the editor's
    EXPECT_FALSE(m->targetsMatchSelection());
    m->uninstall();
    EXPECT_FALSE(m->working());
    EXPECT_TRUE(fake->plans.empty());
    selectAndWait(*m, firefox);
    EXPECT_TRUE(m->targetsMatchSelection());
    release.set_value();
    // The late answer for the editor arrives and must not replace the shown app's files.
    ASSERT_TRUE(waitUntil([&] { return fake->lookupsDone.load() == 3; }));
    settle();
    ASSERT_EQ(m->selected()->id, firefox.id);
    ASSERT_EQ(m->targets().size(), 1u);
    EXPECT_EQ(m->targets()[0].url, firefox.url);
}

TEST_F(UninstallerModelTest, UninstallSendsCheckedItemsToTheTrashAndRecordsThemAsRestorable) {
    auto m = loaded();
    selectAndWait(*m, editor);
    m->toggle(m->targets()[0].id); // keep the app itself: only leftovers go
    const auto expectedPath = m->targets()[1].url;
    QSignalSpy appsSpy(m.get(), &UninstallerModel::appsChanged);

    bool reloaded = false;
    QObject::connect(m.get(), &UninstallerModel::stateChanged, [&] { reloaded = reloaded || (!m->working() && m->loading()); });
    m->uninstall();
    EXPECT_TRUE(m->working());
    ASSERT_TRUE(waitUntil([&] { return !m->working(); }));

    ASSERT_EQ(fake->plans.size(), 1u);
    EXPECT_EQ(fake->plans[0].intent, DeleteIntent::trash);
    ASSERT_EQ(fake->plans[0].items.size(), 1u);
    EXPECT_EQ(fake->plans[0].items[0].url, expectedPath);
    ASSERT_EQ(fake->records.size(), 1u);
    EXPECT_EQ(fake->records[0].module, oLocF("卸载 · %@", std::string("editor")));
    EXPECT_EQ(fake->records[0].bytes, 10);
    EXPECT_EQ(fake->records[0].count, 1);
    // What went to the Trash is recorded as such: the history offers it back like a clean.
    EXPECT_EQ(fake->records[0].restorable,
              (std::vector<RestorableItem>{{expectedPath, std::filesystem::path("/trash/files") / expectedPath.filename()}}));
    EXPECT_EQ(fake->didClean.load(), 1);

    EXPECT_FALSE(m->selected());
    EXPECT_TRUE(m->targets().empty());
    EXPECT_EQ(m->lastFreed(), 10);
    EXPECT_EQ(m->lastRemovedCount(), 1);
    // The list is read again.
    ASSERT_TRUE(waitUntil([&] { return reloaded && !m->loading(); }));
    EXPECT_EQ(fake->listCalls.load(), 2);

    // The next pick ends the completion display.
    m->select(firefox);
    EXPECT_FALSE(m->lastFreed());
}

TEST_F(UninstallerModelTest, NothingCheckedOrNothingMovedChangesNothingOrRecordsZero) {
    auto m = loaded();
    m->uninstall(); // nothing picked
    selectAndWait(*m, editor);
    m->toggleAllTargets(false);
    m->uninstall();
    EXPECT_FALSE(m->working());
    EXPECT_TRUE(fake->plans.empty());
    EXPECT_TRUE(fake->records.empty());
    EXPECT_EQ(fake->didClean.load(), 0);

    // Everything refused: zero freed, the store is asked (and keeps nothing), still announced.
    fake->engine = [](const CleaningPlan&) { return CleaningReport{}; };
    m->toggleAllTargets(true);
    m->uninstall();
    ASSERT_TRUE(waitUntil([&] { return !m->working(); }));
    EXPECT_EQ(m->lastFreed(), 0);
    EXPECT_EQ(m->lastRemovedCount(), 0);
    ASSERT_EQ(fake->records.size(), 1u);
    EXPECT_EQ(fake->records[0].bytes, 0);
    EXPECT_EQ(fake->didClean.load(), 1);
    EXPECT_EQ(m->displayName(), oLoc("应用"));
}

// A system app: its service removes it first, and only then do its checked leftovers go to
// the Trash; a refusal moves nothing and is shown; without a service it cannot be started.
TEST_F(UninstallerModelTest, ASystemAppIsRemovedByItsServiceBeforeItsLeftoversGo) {
    InstalledApp gimp = app("GIMP", "gimp");
    gimp.id = gimp.url = "/usr/share/applications/gimp.desktop";
    gimp.origin = InstalledApp::Origin::systemPackage;
    InstalledApp vlc = app("VLC", "org.videolan.VLC");
    vlc.id = vlc.url = "/var/lib/flatpak/app/org.videolan.VLC";
    vlc.origin = InstalledApp::Origin::systemFlatpak;
    fake->apps.push_back(gimp);
    fake->apps.push_back(vlc);
    fake->targets[gimp.id] = {target("/home/u/.config/gimp", 30, SafetyLevel::caution, true),
                              target("/home/u/.cache/gimp", 20, SafetyLevel::caution, true)};
    fake->advice[vlc.id] = "可在终端运行「flatpak uninstall --system org.videolan.VLC」删除";

    struct Case {
        const char* what;
        bool refuse;
        bool uncheckAll;
        std::vector<std::string> steps;
        std::optional<std::string> failure;
        std::int64_t recordedCount; // -1: nothing recorded
    };
    const Case cases[] = {
        {"removed, then both leftovers trashed", false, false, {"remove " + gimp.id, "trash 2"}, std::nullopt, 3},
        {"removed with nothing checked: nothing trashed", false, true, {"remove " + gimp.id}, std::nullopt, 1},
        {"declined: nothing trashed, nothing recorded", true, false, {"remove " + gimp.id}, "Not authorized", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fake->steps.clear();
        fake->records.clear();
        fake->systemRemoval = [refuse = c.refuse](const InstalledApp&) {
            return refuse ? Expected<void>(DomainError{"Not authorized"}) : Expected<void>();
        };
        auto m = loaded();
        m->select(gimp);
        ASSERT_TRUE(waitUntil([&] { return m->targetsMatchSelection(); }));
        EXPECT_FALSE(m->removalAdvice());
        if (c.uncheckAll) m->toggleAllTargets(false);
        EXPECT_TRUE(m->canUninstall());
        m->uninstall();
        ASSERT_TRUE(waitUntil([&] { return !m->working(); }));
        EXPECT_EQ(fake->steps, c.steps);
        EXPECT_EQ(m->lastFailure(), c.failure);
        if (c.recordedCount < 0) {
            EXPECT_TRUE(fake->records.empty());
            // Still installed and still shown, with its items as they were.
            ASSERT_TRUE(m->selected());
            EXPECT_EQ(m->selected()->id, gimp.id);
            EXPECT_EQ(m->targets().size(), 2u);
            EXPECT_FALSE(m->lastFreed());
            EXPECT_EQ(fake->didClean.load(), 0);
        } else {
            ASSERT_EQ(fake->records.size(), 1u);
            EXPECT_EQ(fake->records[0].count, c.recordedCount);
            EXPECT_EQ(fake->records[0].module, oLocF("卸载 · %@", std::string("GIMP")));
            EXPECT_EQ(m->lastRemovedCount(), c.recordedCount);
            EXPECT_FALSE(m->selected());
        }
        fake->didClean = 0;
        // A new pick clears the failure.
        m->select(editor);
        EXPECT_FALSE(m->lastFailure());
    }

    // No service for it: the model says how instead, and removes nothing.
    fake->steps.clear();
    auto m = loaded();
    m->select(vlc);
    ASSERT_TRUE(waitUntil([&] { return m->targetsMatchSelection(); }));
    EXPECT_EQ(m->removalAdvice(), fake->advice[vlc.id]);
    EXPECT_FALSE(m->canUninstall());
    m->uninstall();
    EXPECT_FALSE(m->working());
    EXPECT_TRUE(fake->steps.empty());
}

// A system app its service removed while the Trash refused one of its items stays listed with
// that item. Pressed again once the item can go, only what is left moves: the service is not
// asked again (it no longer knows the app), and the app leaves the list.
TEST_F(UninstallerModelTest, ARetryAfterARefusedItemMovesWhatIsLeftWithoutTheService) {
    InstalledApp sketchpad = app("Sketchpad", "sketchpad");
    sketchpad.id = sketchpad.url = "/usr/share/applications/sketchpad.desktop";
    sketchpad.origin = InstalledApp::Origin::systemPackage;
    const auto config = target("/home/u/.config/sketchpad", 30, SafetyLevel::caution, true);
    const auto cache = target("/home/u/.cache/sketchpad", 20, SafetyLevel::caution, true);
    fake->apps.push_back(sketchpad);
    fake->targets[sketchpad.id] = {config, cache};
    // The package goes with its entry: the list no longer names it.
    fake->systemRemoval = [this, sketchpad](const InstalledApp&) {
        std::lock_guard g(fake->lock);
        std::erase(fake->apps, sketchpad);
        return Expected<void>();
    };
    bool refuseConfig = true;
    fake->engine = [&](const CleaningPlan& plan) {
        CleaningReport r;
        std::vector<CleanableItem> left;
        for (const auto& i : plan.items) {
            if (refuseConfig && i.url == config.url) {
                r.failures.push_back({i.url, "权限不足"});
                left.push_back(i);
                continue;
            }
            ++r.removedCount;
            r.reclaimedBytes += i.size;
        }
        std::lock_guard g(fake->lock);
        fake->targets[sketchpad.id] = left;
        return r;
    };
    auto listed = [](const UninstallerModel& m, const InstalledApp& a) {
        return std::any_of(m.apps().begin(), m.apps().end(), [&](const InstalledApp& x) { return x.id == a.id; });
    };

    auto m = loaded();
    m->select(sketchpad);
    ASSERT_TRUE(waitUntil([&] { return m->targetsMatchSelection(); }));
    EXPECT_TRUE(m->asksService());
    m->uninstall();
    // The app's items are looked up again after the removal: only the refused one is left.
    ASSERT_TRUE(waitUntil([&] { return !m->working() && !m->loading() && m->targets().size() == 1; }));
    EXPECT_EQ(fake->steps, (std::vector<std::string>{"remove " + sketchpad.id, "trash 2"}));
    ASSERT_EQ(m->lastRefused().size(), 1u);
    EXPECT_EQ(m->targets()[0].url, config.url);
    EXPECT_TRUE(listed(*m, sketchpad)) << "listed while some of it is left";

    // The user mends the permission and presses again.
    refuseConfig = false;
    fake->steps.clear();
    EXPECT_FALSE(m->asksService());
    ASSERT_TRUE(m->canUninstall());
    m->uninstall();
    ASSERT_TRUE(waitUntil([&] { return !m->working() && !m->loading(); }));
    EXPECT_EQ(fake->steps, (std::vector<std::string>{"trash 1"}));
    EXPECT_FALSE(m->lastFailure());
    EXPECT_FALSE(m->selected());
    EXPECT_EQ(m->lastRemovedCount(), 1);
    EXPECT_FALSE(listed(*m, sketchpad));
    ASSERT_EQ(fake->records.size(), 2u);
    EXPECT_EQ(fake->records[1].count, 1) << "the app itself was counted by the first removal";
}

TEST_F(UninstallerModelTest, ALookupStillOnItsWayWhenARemovalEndsIsDropped) {
    auto m = loaded();
    selectAndWait(*m, editor);
    std::promise<void> release;
    fake->lookupGates[firefox.id] = release.get_future().share();
    m->uninstall();
    m->select(firefox); // picked while the removal runs: cleared when it ends
    ASSERT_TRUE(waitUntil([&] { return !m->working(); }));
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !m->loading() && fake->lookupsDone.load() == 2; }));
    settle();
    EXPECT_FALSE(m->selected());
    EXPECT_TRUE(m->targets().empty());
}

} // namespace
