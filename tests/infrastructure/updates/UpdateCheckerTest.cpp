/*
 * Exercises the path from a feed's bytes to an update verdict: version comparison, feed parsing,
 * and the checker that fetches and judges. The parser tests assemble feeds from small string
 * helpers and need no network. The checker tests use a fake fetcher where no request may happen,
 * and a loopback server with the real fetch session where status codes and size limits matter.
 * Plain http is refused by default, so tests that do fetch from the loopback server pass a policy
 * that admits it.
 */
#include "LoopbackHttpServer.h"
#include "SourceLanguage.h"
#include "infrastructure/updates/AppcastParser.h"
#include "infrastructure/updates/UpdateChecker.h"

#include <gtest/gtest.h>

namespace ovra {
namespace {

// Versions are compared piece by piece as numbers, which puts 1.10 above 1.9. Missing pieces count
// as zero and empty pieces are skipped, so "1..2" equals "1.2". A piece that is not a whole
// number, or does not fit in 64 bits, counts as zero: "1.0b2" and "1.0b1" are therefore equal, and
// the twenty-digit number is not newer than 1.
TEST(UpdateCheckerTest, VersionComparison) {
    struct Case {
        const char* a;
        const char* b;
        // False covers both older and equal, so equality is shown by listing a pair in both
        // orders, as with "1.2" and "1.2.0".
        bool newer;
    };
    const Case cases[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"1.0.1", "1.0", true},
        {"1.0", "1.0.1", false},
        {"2.0b1", "1.9", true},
        {"1.0b2", "1.0b1", false},
        {"rc1", "1", false},
        {"", "0.0.0", false},
        {"1", "", true},
        {"1..2", "1.2", false},
        {"1.2", "1..2", false},
        {".1.2", "1.2.", false},
        {"+3", "2", true},
        {"-1", "0", false},
        {"99999999999999999999", "1", false},
        {"1 ", "0", false},
        {"-", "0", false},
        {"9223372036854775807", "9223372036854775806", true},
        {"-9223372036854775808", "-1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(UpdateChecker::isVersionNewerThan(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

std::string item(const std::string& inner) { return "<item>" + inner + "</item>"; }
// Both values go in unescaped and must not contain quotes or markup characters.
std::string enclosure(const std::string& version, const std::string& url = "https://dl.example/a.zip") {
    return "<enclosure url=\"" + url + "\" sparkle:version=\"" + version + "\"/>";
}
// The prefix changes only the namespace declaration, not the names inside the items. The channel's
// own link stands outside the items and must never be taken for release notes.
std::string feed(const std::string& items, const std::string& prefix = "sparkle") {
    return "<?xml version=\"1.0\"?><rss xmlns:" + prefix +
           "=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><link>https://channel.example/</link>" + items +
           "</channel></rss>";
}
// Uses a new parser for each feed, so no state carries over between calls.
std::optional<UpdateInfo> parse(const std::string& bytes) { return AppcastParser().parse(bytes); }

TEST(UpdateCheckerTest, ParserPicksNewestEarliestAmongEquals) {
    // The newest item sits in the middle, so neither taking the first nor taking the last gives
    // the right answer, and comparing as text would pick 1.9.
    auto info = parse(feed(item(enclosure("1.2", "https://dl.example/12")) + item(enclosure("1.10", "https://dl.example/110")) +
                           item(enclosure("1.9", "https://dl.example/19"))));
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (UpdateInfo{"1.10", "https://dl.example/110", std::nullopt}));

    // With equal versions the earlier item stays, because only a strictly newer one replaces it.
    info = parse(feed(item(enclosure("2.0", "https://dl.example/first")) + item(enclosure("2.0", "https://dl.example/second"))));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->downloadURL, "https://dl.example/first");
}

TEST(UpdateCheckerTest, ParserVersionSourcesAndNotes) {
    // The element wins over the attribute, before or after the enclosure.
    for (const auto& inner : {enclosure("100") + "<sparkle:shortVersionString> 1.5 </sparkle:shortVersionString>",
                              "<sparkle:shortVersionString>1.5</sparkle:shortVersionString>" + enclosure("100")}) {
        const auto info = parse(feed(item(inner)));
        ASSERT_TRUE(info);
        // The spaces around 1.5 are trimmed, and the attribute's 100 is ignored although it is the
        // higher number.
        EXPECT_EQ(info->version, "1.5");
    }
    // An attribute short version is taken before sparkle:version.
    auto info =
        parse(feed(item("<enclosure url=\"https://d.example/x\" sparkle:version=\"7\" sparkle:shortVersionString=\"1.7\"/>")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->version, "1.7");

    // An empty link does not use up the slot; the next one with an address is taken.
    info = parse(feed(item(enclosure("1") + "<link></link><link>https://notes.example/1</link>")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->releaseNotesURL, std::optional<std::string>("https://notes.example/1"));
    info = parse(feed(item(enclosure("1") + "<sparkle:releaseNotesLink>https://notes.example/a</sparkle:releaseNotesLink>"
                                            "<link>https://notes.example/b</link>")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->releaseNotesURL, std::optional<std::string>("https://notes.example/a"));
    // An unusable notes address drops only the notes; the update itself is still reported.
    info = parse(feed(item(enclosure("1") + "<link>not a location</link>")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->releaseNotesURL, std::nullopt);
    // Release notes and downloads are https only.
    info = parse(feed(item(enclosure("1") + "<link>http://notes.example/1</link>")));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->releaseNotesURL, std::nullopt);
}

// Each feed must give no result at all. The newest item is chosen before its address is examined,
// so version 2.0 without a url yields nothing and does not fall back to 1.0. Likewise a plain http
// download voids the result, unlike a plain http notes link. Names are matched by the literal
// prefix "sparkle", even where another prefix is bound to the same namespace.
TEST(UpdateCheckerTest, UnreadableFeeds) {
    const std::string cases[] = {
        "<html><body><p>Not found</body></html>",                                      // not well-formed
        "<rss><channel><item><enclosure url=\"https://d.example/x\"",                  // truncated
        feed(""),                                                                      // no item
        feed(item("<enclosure url=\"https://d.example/x\"/>")),                        // no version anywhere
        feed(item(enclosure("1.0")) + item("<enclosure sparkle:version=\"2.0\"/>")),   // newest without url
        feed(item(enclosure("1.0", "http://d.example/plain"))),                        // plain-http download
        feed(item("<enclosure url=\"https://d.example/x\" sv:version=\"2\"/>"), "sv"), // other prefix
        feed(item("<![CDATA[x]]><sparkle:shortVersionString><![CDATA[3.0]]></sparkle:shortVersionString>"
                  "<enclosure url=\"https://d.example/x\"/>")), // CDATA is not read
    };
    for (const auto& bytes : cases) EXPECT_FALSE(parse(bytes)) << bytes;
}

// A feed within the 2 MiB download cap whose elements nest deeply around a long text: the
// parser looks at each byte of text once, whatever the depth.
TEST(UpdateCheckerTest, DeeplyNestedFeedIsReadInOnePass) {
    const std::string text(1'000'000, 'w');
    struct Case {
        const char* open;
        const char* close;
        int depth;
    };
    // The depths keep each feed under 2 MiB: 100,000 pairs of 7 characters add 700,000 to the
    // million characters of text, 60,000 pairs of 13 add 780,000, and 12,000 pairs of 57 add
    // 684,000.
    const Case cases[] = {
        {"<x>", "</x>", 100'000},      // elements the parser ignores
        {"<link>", "</link>", 60'000}, // the notes element itself
        {"<sparkle:shortVersionString>", "</sparkle:shortVersionString>", 12'000},
    };
    for (const auto& c : cases) {
        std::string inner = enclosure("4.2");
        // 80 characters per level exceeds the longest tag pair, 57, so the string does not have to
        // grow while it is built.
        inner.reserve(inner.size() + text.size() + 80 * static_cast<std::size_t>(c.depth));
        for (int i = 0; i < c.depth; ++i) inner += c.open;
        inner += text;
        for (int i = 0; i < c.depth; ++i) inner += c.close;
        const std::string bytes = feed(item(inner));
        ASSERT_LT(bytes.size(), std::size_t{2} << 20) << c.open;
        // Kept as a named object, unlike in parse(), because its counter is read after parsing.
        AppcastParser parser;
        const auto info = parser.parse(bytes);
        ASSERT_TRUE(info) << c.open;
        EXPECT_EQ(info->downloadURL, "https://dl.example/a.zip");
        // Handling the text again at each enclosing level would push the count far beyond the size
        // of the feed.
        EXPECT_LE(parser.textBytesExamined(), bytes.size()) << c.open;
    }
}

// Shares its name with a class in the definitions test; the unnamed namespace keeps the two apart
// when both are linked into one program.
struct FakeFetcher : HttpFetcher {
    HttpFetchResult answer;
    int calls = 0;
    HttpFetchResult get(const std::string&) override {
        ++calls;
        return answer;
    }
};

TEST(UpdateCheckerTest, ConstructionFromBundleInformation) {
    auto fetcher = std::make_shared<FakeFetcher>();
    // With neither a feed nor a version given, the version falls back to "0.0.0" and the check
    // fails before any fetch.
    const UpdateChecker bare(std::nullopt, std::nullopt, fetcher);
    EXPECT_EQ(bare.currentVersion(), "0.0.0");
    EXPECT_EQ(bare.checkNow(), UpdateCheckResult::failed("未配置更新源"));
    EXPECT_EQ(fetcher->calls, 0);

    PlistDictionary info{{"SUFeedURL", PlistValue("https://feed.example/appcast.xml")},
                         {"CFBundleShortVersionString", PlistValue("2.1")}};
    const UpdateChecker fromBundle(std::nullopt, std::nullopt, fetcher, PlistValue(info));
    EXPECT_EQ(fromBundle.feedURL(), std::optional<std::string>("https://feed.example/appcast.xml"));
    EXPECT_EQ(fromBundle.currentVersion(), "2.1");
    // An empty string is a given version and is kept; only nullopt falls back to the bundle's 2.1.
    EXPECT_EQ(UpdateChecker(std::nullopt, std::string(), fetcher, PlistValue(info)).currentVersion(), "");

    // A number, an empty string, a plain http address and text that is no address all leave the
    // checker without a feed.
    for (const PlistValue& bad :
         {PlistValue(std::int64_t{3}), PlistValue(""), PlistValue("http://feed.example/a"), PlistValue("no location")}) {
        PlistDictionary badInfo{{"SUFeedURL", bad}};
        EXPECT_EQ(UpdateChecker(std::nullopt, "1", fetcher, PlistValue(badInfo)).feedURL(), std::nullopt);
    }
}

class UpdateCheckerServerTest : public ::testing::Test {
protected:
    test::SourceLanguage language;
    test::LoopbackHttpServer server;
    UpdateCheckResult run(const std::string& current) {
        // The empty dictionary keeps bundle information out of the result, and the policy flag
        // admits the server's plain http address.
        const UpdateChecker checker(server.url() + "appcast.xml", current, makeFeedSession(), PlistValue(PlistDictionary{}),
                                    FeedLocationPolicy{true});
        return test::waitFor([&] { return checker.checkNow(); });
    }
};

TEST_F(UpdateCheckerServerTest, Answers) {
    const std::string body = feed(item(enclosure("1.4", "https://dl.example/1.4.zip") + "<link>https://n.example/</link>"));
    server.answer(200, QByteArray::fromStdString(body));
    // 1.4 is offered to 1.3 but counts as up to date for 1.4 itself, since an update must be
    // strictly newer.
    EXPECT_EQ(run("1.3"), UpdateCheckResult::available({"1.4", "https://dl.example/1.4.zip", "https://n.example/"}));
    EXPECT_EQ(run("1.4"), UpdateCheckResult::upToDate());
    EXPECT_EQ(run("0.0.0").kind, UpdateCheckResult::Kind::available);

    // 299 is the upper edge of the success range; the statuses in the next loop lie outside it.
    for (int status : {299}) {
        server.answer(status, QByteArray::fromStdString(body));
        EXPECT_EQ(run("1.0").kind, UpdateCheckResult::Kind::available) << status;
    }
    // The body is still the readable feed, so the status alone causes the failure. The app update
    // check differs here: it accepts a readable feed even with status 500.
    for (int status : {304, 404, 199}) {
        server.answer(status, QByteArray::fromStdString(body));
        EXPECT_EQ(run("1.0"), UpdateCheckResult::failed("更新源返回 HTTP " + std::to_string(status)));
    }
    server.answer(200, "<!DOCTYPE html><html><body>Hello</body></html>");
    EXPECT_EQ(run("1.0"), UpdateCheckResult::failed("无法解析更新信息"));

    // Ten bytes over the 2 MiB cap. Blanks could not be parsed either, so the message has to
    // differ from the parse error to show that the size stopped the download.
    server.answer(200, QByteArray((2 << 20) + 10, ' '));
    const auto oversized = run("1.0");
    EXPECT_EQ(oversized.kind, UpdateCheckResult::Kind::failed);
    EXPECT_NE(oversized.message, "无法解析更新信息");
}

TEST_F(UpdateCheckerServerTest, PlainHttpFeedIsNeverFetchedInProduction) {
    server.answer(200, QByteArray::fromStdString(feed(item(enclosure("9")))));
    // No policy is passed, so the default applies. Version 9 would be reported as an update over 1
    // if the feed were fetched.
    const UpdateChecker checker(server.url(), "1", makeFeedSession());
    EXPECT_EQ(test::waitFor([&] { return checker.checkNow(); }), UpdateCheckResult::failed("未配置更新源"));
    // Gives a stray connection the chance to be counted before the check for zero requests.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests(), 0);
}

} // namespace
} // namespace ovra
