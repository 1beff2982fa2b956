/*
 * Runs the updater page against feeds served on the loopback interface. Launcher entries in a
 * temporary home name the feeds; the model finds the apps through the uninstaller service, and the
 * check button fetches the feeds and turns the answers into cards or the up-to-date panel. Answers
 * and launchers are in place before the page is built. Results arrive through the event loop, so
 * the tests wait on the model before they read the page.
 */
#include "design/controls/OButton.h"
#include "features/apps/AppUpdaterModel.h"
#include "features/apps/AppUpdaterPage.h"
#include "features/hardware/HardwareShots.h"
#include "features/kit/TaskCompletionView.h"
#include "infrastructure/FakeSafetyEngine.h"
#include "infrastructure/LoopbackHttpServer.h"
#include "infrastructure/SourceLanguage.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "testkit/TempDir.h"
#include "testkit/Wait.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace ovra {
namespace {

// Round trips to the loopback server on a busy machine: up to 15 s.
template <class Pred>
bool waitForServer(Pred&& pred) {
    return test::waitUntil(pred, 15000);
}

// The version goes into both the file name of the download and the sparkle:version attribute:
// appcast("3.1") offers 3.1 as app-3.1.tar.gz, which the download click is checked for.
QByteArray appcast(const std::string& version) {
    return QByteArray::fromStdString("<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                                     "<enclosure url=\"https://dl.example/app-" +
                                     version + ".tar.gz\" sparkle:version=\"" + version + "\"/></item></channel></rss>");
}

class AppUpdaterPageTest : public ::testing::Test {
protected:
    test::SourceLanguage language;
    test::TempDir home;
    // One server per feed: two offer a newer version, one answers with junk, one with the same version.
    test::LoopbackHttpServer zeta, alpha, broken, same;
    std::vector<std::string> opened;

    // Makes an app a candidate: X-Ovra-Version is the installed version the feed's is compared
    // with, X-Ovra-AppcastURL the feed to ask. Call it before the page loads its list.
    void launcher(const std::string& id, const std::string& name, const std::string& version, const std::string& feed) {
        home.write("applications/" + id + ".desktop", "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + id +
                                                          "\nX-Ovra-Version=" + version + "\nX-Ovra-AppcastURL=" + feed + "\n");
    }

    // The inner lambda holds its shared pointers by value, so the uninstaller and the fetcher live
    // on after this function returns. The home folder, a fixture member, is destroyed after a
    // test's own page and model.
    std::shared_ptr<AppUpdaterModel> model() {
        UninstallerService::Roots roots;
        roots.desktopEntries = home / "applications";
        auto uninstaller = std::make_shared<UninstallerService>(std::make_shared<LocalFileSystemService>(),
                                                                std::make_shared<test::FakeSafetyEngine>(), home.path(), roots);
        auto session = std::make_shared<QtHttpFetcher>(std::chrono::seconds(10));
        return std::make_shared<AppUpdaterModel>([uninstaller, session] {
            return std::make_shared<AppUpdateService>(uninstaller, session, FeedLocationPolicy{.allowLoopbackHttp = true});
        });
    }
};

TEST_F(AppUpdaterPageTest, ChecksEveryFeedAndListsTheNewerVersionsByName) {
    zeta.answer(200, appcast("3.1"));
    // 1.10 is newer than 1.9 only when the parts are compared as numbers; as text it would sort
    // below, and alpha would be missing from the results.
    alpha.answer(200, appcast("1.10"));
    broken.answer(200, "<html>this is no feed</html>");
    same.answer(200, appcast("2.0"));
    launcher("org.example.Zeta", "Zeta", "3.0", zeta.url());
    launcher("org.example.alpha", "alpha", "1.9", alpha.url());
    launcher("org.example.Broken", "Broken", "1.0", broken.url());
    launcher("org.example.Same", "Same", "2.0", same.url());

    AppUpdaterPage page(model(), [this](const std::string& location) { opened.push_back(location); });
    page.resize(760, 560);
    EXPECT_EQ(page.content(), AppUpdaterPage::Content::idle);
    EXPECT_EQ(page.subtitle(), QStringLiteral("0 个应用支持自更新"));
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("app-updates-idle"));
    page.show();
    ASSERT_TRUE(waitForServer([&] { return page.model().candidates().size() == 4; }));
    EXPECT_EQ(page.subtitle(), QStringLiteral("4 个应用支持自更新"));

    page.checkButton()->click();
    // Read straight after the click, before the event loop runs again: the page must enter the
    // checking state without waiting for an answer.
    EXPECT_TRUE(page.spinning());
    EXPECT_EQ(page.content(), AppUpdaterPage::Content::checking);
    ASSERT_TRUE(waitForServer([&] { return page.model().checked(); }));
    // The junk feed counts as checked too, so the text still reaches 4/4.
    EXPECT_EQ(page.model().progress(), QStringLiteral("检查中 4/4"));
    EXPECT_FALSE(page.spinning());
    ASSERT_EQ(page.content(), AppUpdaterPage::Content::results);
    // Same has equal versions and Broken no readable one, so two cards remain. alpha comes first,
    // although a byte-wise sort would put the capital Z (90) before the small a (97).
    EXPECT_EQ(page.cardTexts(), (QStringList{QStringLiteral("alpha|1.9 → 1.10"), QStringLiteral("Zeta|3.0 → 3.1")}));
    EXPECT_EQ(zeta.requests() + alpha.requests() + broken.requests() + same.requests(), 4);
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("app-updates-results"));
    page.show();

    const auto downloads = page.downloadButtons();
    ASSERT_EQ(downloads.size(), 2);
    // The buttons follow the order of the cards, so index 1 is Zeta, whose feed offers 3.1.
    downloads[1]->click();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://dl.example/app-3.1.tar.gz"}));
    EXPECT_EQ(page.cardTexts().size(), 2); // the list stays as it was
}

TEST_F(AppUpdaterPageTest, NothingNewerEndsInTheUpToDatePanel) {
    same.answer(200, appcast("2.0"));
    broken.answer(200, "junk");
    launcher("org.example.Same", "Same", "2.0", same.url());
    launcher("org.example.Broken", "Broken", "1.0", broken.url());
    AppUpdaterPage page(model(), [](const std::string&) {});
    page.resize(760, 560);
    page.show();
    ASSERT_TRUE(waitForServer([&] { return page.model().candidates().size() == 2; }));
    page.checkButton()->click();
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("app-updates-checking"));
    page.show(); // the shots leave the page hidden
    ASSERT_TRUE(waitForServer([&] { return page.model().checked(); }));
    EXPECT_EQ(page.content(), AppUpdaterPage::Content::upToDate);
    EXPECT_TRUE(page.model().updates().empty());
    auto* done = qobject_cast<TaskCompletionView*>(page.contentWidget());
    ASSERT_TRUE(done);
    // Polled, because the number need not stand at 2 when the panel first appears. It counts
    // checked apps, the one with the broken feed included.
    ASSERT_TRUE(waitForServer([&] { return done->shown() == 2; }));
    EXPECT_EQ(done->headline(), QStringLiteral("已检查 2 个应用"));
    test::shootLightAndDark(&page, {760, 560}, QStringLiteral("app-updates-uptodate"));

    // A second check keeps the last progress text until its own first report.
    page.checkButton()->click();
    EXPECT_EQ(page.model().progress(), QStringLiteral("检查中 2/2"));
    ASSERT_TRUE(waitForServer([&] { return page.model().checked(); }));
}

} // namespace
} // namespace ovra
