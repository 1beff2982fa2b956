/*
 * Exercises finding apps that announce an update feed and checking those feeds for newer versions.
 * The discovery tests write bundles or desktop launchers into a temporary home, then compare the
 * list that candidates() builds from them. The checking test skips the disk: it hands ready-made
 * candidates to checkForUpdatesNow and answers their feed requests from an in-memory table. A test
 * must put its files and feed answers in place before it calls the service, since both are read
 * during the call.
 */
#include "FakeSafetyEngine.h"
#include "infrastructure/cleaning/LocalFileSystemService.h"
#include "infrastructure/updates/AppUpdateService.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <mutex>

namespace ovra {
namespace {

// Answers from a map keyed by the exact URL; an address that was not served fails like an
// unreachable host, with status 0 and an error text. The count rises before the lookup, so failed
// requests are counted too. get() takes the lock so that overlapping fetches cannot lose a count,
// but serve() does not, so fill the map before a check starts.
struct FeedServer : HttpFetcher {
    std::map<std::string, HttpFetchResult> answers;
    std::mutex mutex;
    int calls = 0;
    HttpFetchResult get(const std::string& url) override {
        std::lock_guard lock(mutex);
        ++calls;
        const auto it = answers.find(url);
        if (it == answers.end()) return HttpFetchResult{false, 0, {}, "could not connect"};
        return it->second;
    }
    void serve(const std::string& url, int status, const std::string& body) { answers[url] = {true, status, body, {}}; }
};

std::string appcast(const std::string& version) {
    return "<rss xmlns:sparkle=\"x\"><channel><item><enclosure url=\"https://dl.example/" + version +
           ".zip\" sparkle:version=\"" + version + "\"/></item></channel></rss>";
}

// The body is pasted in unescaped, so callers must pass complete key and value elements.
std::string infoPlist(const std::string& body) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>";
}

class AppUpdateServiceTest : public ::testing::Test {
protected:
    test::TempDir home;
    std::shared_ptr<FeedServer> feeds = std::make_shared<FeedServer>();

    void app(const std::string& name, const std::string& info) {
        home.write("Applications/" + name + ".app/Contents/Info.plist", infoPlist(info));
    }
    // Builds a new service on each call, while home and feeds are shared by the whole test, so a
    // later call still sees the same files and answers. The two roots differ only in the case of
    // the first letter and need a case-sensitive file system to stay apart.
    AppUpdateService service() {
        UninstallerService::Roots roots;
        roots.bundleFolders = {home / "Applications"};
        roots.desktopEntries = home / "applications";
        auto uninstaller = std::make_shared<UninstallerService>(std::make_shared<LocalFileSystemService>(),
                                                                std::make_shared<test::FakeSafetyEngine>(), home.path(), roots);
        return AppUpdateService(uninstaller, feeds);
    }
    // The path is only composed, not created on disk. The last two members start empty, meaning
    // that no update has been found yet.
    AppUpdateCandidate candidate(const std::string& name, const std::string& version, std::optional<std::string> feed) {
        return {name, "org." + name, home / (name + ".app"), version, std::move(feed), std::nullopt, std::nullopt};
    }
};

// Of eight bundles only Bare, Build and Short survive, in name order. A bundle needs an https feed
// address to be listed, but it does not need a version.
TEST_F(AppUpdateServiceTest, CandidatesFromBundleInformation) {
    // Both version keys are present; the short one must win, so 2.0 is expected and not 200.
    app("Short", "<key>CFBundleShortVersionString</key><string>2.0</string><key>CFBundleVersion</key><string>200</string>"
                 "<key>SUFeedURL</key><string>https://feeds.example/short.xml</string>");
    app("Build",
        "<key>CFBundleVersion</key><string>1234</string><key>SUFeedURL</key><string>https://feeds.example/b.xml</string>");
    app("Bare", "<key>SUFeedURL</key><string>https://feeds.example/bare.xml</string>");
    // From here on each bundle must be dropped: a feed value of the wrong type, an empty one, text
    // that is no address, a plain http address, and finally a bundle folder without an Info.plist.
    app("Number", "<key>SUFeedURL</key><integer>3</integer>");
    app("Empty", "<key>SUFeedURL</key><string></string>");
    app("Junk", "<key>SUFeedURL</key><string>not a location</string>");
    app("Plain", "<key>SUFeedURL</key><string>http://feeds.example/plain.xml</string>");
    home.mkdir("Applications/NoInfo.app");

    const auto list = service().candidates();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, "Bare");
    // The dash stands in when neither version key exists. A check later treats it as lower than a
    // real version such as 1.0.
    EXPECT_EQ(list[0].currentVersion, "—");
    EXPECT_EQ(list[1].currentVersion, "1234");
    EXPECT_EQ(list[2].currentVersion, "2.0");
    EXPECT_EQ(list[2].feedURL, std::optional<std::string>("https://feeds.example/short.xml"));
    // Listing alone never contacts a feed, so there is no latest version to compare with yet.
    EXPECT_FALSE(list[2].hasUpdate());
}

TEST_F(AppUpdateServiceTest, DesktopLaunchersNameTheirFeedAndVersion) {
    // The standard Version key must not be taken for the app's version: 2.1 is expected here, not
    // 1.5.
    home.write("applications/tool.desktop", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tool\nVersion=1.5\n"
                                            "X-AppImage-Version=2.1\nX-Ovra-AppcastURL=https://feeds.example/tool.xml\n");
    // With both keys present X-Ovra-Version wins, giving 7 and not 2.1.
    home.write("applications/own.desktop", "[Desktop Entry]\nType=Application\nName=Own\nExec=own\nX-Ovra-Version=7\n"
                                           "X-AppImage-Version=2.1\nX-Ovra-AppcastURL=https://feeds.example/own.xml\n");
    home.write("applications/bare.desktop", "[Desktop Entry]\nType=Application\nName=Bare\nExec=bare\n"
                                            "X-Ovra-AppcastURL=https://feeds.example/bare.xml\n");
    // No feed key at all, and below it a plain http feed: neither launcher may appear in the list.
    home.write("applications/plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\nExec=plain\n");
    home.write("applications/http.desktop", "[Desktop Entry]\nType=Application\nName=Http\nExec=http\n"
                                            "X-Ovra-AppcastURL=http://feeds.example/http.xml\n");

    std::vector<std::string> seen;
    for (const auto& c : service().candidates()) seen.push_back(c.name + " " + c.currentVersion + " " + c.feedURL.value_or("-"));
    EXPECT_EQ(seen, (std::vector<std::string>{"Bare — https://feeds.example/bare.xml", "Own 7 https://feeds.example/own.xml",
                                              "Tool 2.1 https://feeds.example/tool.xml"}));
}

TEST_F(AppUpdateServiceTest, ChecksAllFeedsAndSortsByName) {
    feeds->serve("https://f/beta", 200, appcast("2.0"));
    feeds->serve("https://f/alpha", 200, appcast("1.0"));
    feeds->serve("https://f/gamma", 500, appcast("0.0.1")); // a readable feed counts whatever the status
    feeds->serve("https://f/build", 200, appcast("1.5"));
    feeds->serve("https://f/same", 200, appcast("3.0"));
    feeds->serve("https://f/html", 404, "<html><body>Not found</body></html>");
    feeds->serve("https://f/zero", 200, appcast("0.0"));

    // The feed offers 3.0, which equals the installed version, but the candidate already carries
    // 3.1 from before. A check that finds nothing newer must keep that earlier result, so delta
    // stays in the list with 3.1.
    auto already = candidate("delta", "3.0", "https://f/same");
    already.latestVersion = "3.1";
    already.downloadURL = "https://dl.example/3.1.zip";
    const std::vector<AppUpdateCandidate> input{
        candidate("beta", "1.0", "https://f/beta"),
        candidate("Alpha", "—", "https://f/alpha"),
        candidate("gamma", "—", "https://f/gamma"),
        candidate("build", "1234", "https://f/build"),
        candidate("html", "1.0", "https://f/html"),
        candidate("zero", "—", "https://f/zero"),
        candidate("nofeed", "1.0", std::nullopt),
        candidate("offline", "1.0", "https://f/offline"),
        already,
    };
    std::vector<std::pair<int, int>> progress;
    // The callback appends without a lock, so the service has to report progress one call at a
    // time.
    const auto result = service().checkForUpdatesNow(input, [&](int done, int total) { progress.emplace_back(done, total); });

    std::vector<std::string> names;
    for (const auto& c : result) names.push_back(c.name + " " + c.latestVersion.value_or("?"));
    // Five of the nine are dropped: build because 1.5 is below 1234, zero because 0.0 is not above
    // the dash, html and offline for want of a readable feed, and nofeed because it has nothing to
    // ask.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha 1.0", "beta 2.0", "delta 3.1", "gamma 0.0.1"}));
    EXPECT_EQ(result[1].downloadURL, std::optional<std::string>("https://dl.example/2.0.zip"));
    // Progress covers candidates without a feed as well, running from (1, 9) to (9, 9) without
    // gaps or repeats. The size is asserted first because the loop below relies on it.
    ASSERT_EQ(progress.size(), input.size());
    for (std::size_t i = 0; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], (std::pair<int, int>{static_cast<int>(i) + 1, static_cast<int>(input.size())}));
    // Nine candidates less nofeed; offline still counts as a request.
    EXPECT_EQ(feeds->calls, 8);

    progress.clear();
    // Empty input returns at once with no result, and the callback must not report a (0, 0) step.
    EXPECT_TRUE(service().checkForUpdatesNow({}, [&](int d, int t) { progress.emplace_back(d, t); }).empty());
    EXPECT_TRUE(progress.empty());
}

} // namespace
} // namespace ovra
